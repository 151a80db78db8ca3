// The reply shapes, without a socket.

#include "publish/FtpReply.h"

#include <gtest/gtest.h>

using namespace vesper;

namespace {

// Drains every complete line after each chunk, as a reader would after each socket read; an
// unfinished last line is never returned.
std::vector<std::string> Lines(const std::vector<std::string>& chunks)
{
    CReplyLineBuffer buffer;
    std::vector<std::string> lines;
    std::string line;
    for (const std::string& c : chunks) {
        buffer.Append(c.data(), c.size());
        while (buffer.NextLine(line))
            lines.push_back(line);
    }
    return lines;
}

} // namespace

TEST(FtpReply, LinesEndAtLfAndDropOneCr)
{
    using V = std::vector<std::string>;
    // CRLF and bare LF both end a line.
    EXPECT_EQ(Lines({"220 a\r\n331 b\n"}), (V{"220 a", "331 b"}));
    // A line split over four chunks, with CR and LF in different chunks, still comes out once and
    // without the CR.
    EXPECT_EQ(Lines({"22", "0 sp", "lit\r", "\n"}), (V{"220 split"}));
    // Only the one CR right before LF is dropped: "a\r\r\n" keeps one CR, and the lone "\n" gives
    // an empty line.
    EXPECT_EQ(Lines({"a\r\r\n\n"}), (V{"a\r", ""}));
    EXPECT_EQ(Lines({"no end yet"}), V{});
    // An endless line is cut, and its tail never becomes a line of its own.
    std::string huge = "500 " + std::string(kMaxReplyLine * 3, 'x');
    // The x's and "230 tail" form one overlong line; its first kMaxReplyLine characters are
    // returned and the rest is dropped up to its LF.
    V lines = Lines({huge, "230 tail\r\n", "200 next\r\n"});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), kMaxReplyLine);
    EXPECT_EQ(lines[1], "200 next");
}

TEST(FtpReply, AssemblerEndsRepliesByTheirShape)
{
    struct Row {
        const char* name;
        std::vector<std::string> lines;
        size_t completeAfter; // lines fed when the reply is complete
        int replyClass;
    } rows[] = {
        {"one line", {"220 ready"}, 1, 2},
        {"1 char", {"2"}, 1, 2},
        {"3 chars", {"331"}, 1, 3},
        {"empty keeps class", {""}, 1, 9},
        {"multi", {"220-a", "220-b", "221 other", "220x", "220 end"}, 5, 2},
        {"other code inside", {"230-hi", "331 fake", "230 done"}, 3, 2},
        {"shorter end", {"220-a", "220"}, 0, 2},
        {"leading blanks read as strtol does", {"220-a", " 220 end"}, 0, -16},
    };
    // A multi-line reply ends only at a line with its opening code followed by a space, so "221
    // other", "220x", "331 fake" and a bare "220" don't end it; the expected -16 is the blank (32)
    // minus '0' (48).
    for (const Row& r : rows) {
        // Starting at class 9 shows which lines keep the earlier class: the empty line does.
        CReplyAssembler reply(9);
        size_t done = 0;
        // Feeding stops at the line that completes the reply; done stays 0 if none does.
        for (size_t i = 0; i < r.lines.size() && !done; ++i)
            if (reply.Feed(r.lines[i]))
                done = i + 1;
        EXPECT_EQ(done, r.completeAfter) << r.name;
        EXPECT_EQ(reply.ReplyClass(), r.replyClass) << r.name;
    }
}

TEST(FtpReply, LoginTable)
{
    // Steps 0, 1 and 2 answer USER, PASS and ACCT: class 2 ends the login, class 3 moves on except
    // after ACCT where it fails, and every other class, 0 included, is a refusal.
    struct Row { int step, replyClass, next; } rows[] = {
        {0, 2, kLoginDone}, {0, 3, 1}, {1, 2, kLoginDone}, {1, 3, 2},
        {2, 2, kLoginDone}, {2, 3, kLoginFail},
        {0, 1, kLoginRefused}, {1, 4, kLoginRefused}, {2, 5, kLoginRefused}, {0, 0, kLoginRefused},
    };
    for (const Row& r : rows)
        EXPECT_EQ(NextLoginStep(r.step, r.replyClass), r.next) << r.step << "/" << r.replyClass;
}

TEST(FtpReply, PortProgressAndPathLevels)
{
    // 5001 = 19*256 + 137: the four address parts, then the port's high and low byte.
    EXPECT_EQ(PortArgument("192.168.1.5", 5001), "192,168,1,5,19,137");
    EXPECT_EQ(PortArgument("127.0.0.1", 65535), "127,0,0,1,255,255");

    // low + (high - low) * sent / total, truncated: 100*4096/10000 = 40.96 gives 40; 10 +
    // 80*8192/10000 = 75.54 gives 75.
    EXPECT_EQ(ProgressPosition(0, 100, 4096, 10000), 40);
    EXPECT_EQ(ProgressPosition(10, 90, 8192, 10000), 75);
    EXPECT_EQ(ProgressPosition(10, 90, 10000, 10000), 90);

    using V = std::vector<std::string>;
    // One leading and one trailing slash are dropped before splitting on '/'; an empty part
    // between two slashes is kept, and "" gives one empty level.
    EXPECT_EQ(RemotePathLevels("/a/b/"), (V{"a", "b"}));
    EXPECT_EQ(RemotePathLevels("a//b"), (V{"a", "", "b"}));
    EXPECT_EQ(RemotePathLevels("vespernet"), (V{"vespernet"}));
    EXPECT_EQ(RemotePathLevels(""), (V{""}));
    // At most one slash goes from each end.
    EXPECT_EQ(TrimOneSlash("//www//"), "/www/");

    EXPECT_TRUE(HasLineBreak("a\rb"));
    EXPECT_TRUE(HasLineBreak("a\n"));
    EXPECT_FALSE(HasLineBreak("a b"));
}

TEST(FtpReply, PassiveRepliesGiveOnlyAPort)
{
    // EPSV takes any delimiter but needs three before the port and the same one after it, with a
    // port of 1 to 65535; PASV takes six numbers each at most 255, ignores the first four, gives
    // high*256+low, needs no parentheses and rejects port 0.
    struct Row {
        const char* line;
        int epsv; // 0: no port
        int pasv;
    } rows[] = {
        {"229 Entering Extended Passive Mode (|||6446|)", 6446, 0},
        {"229 ok (!!!65535!)", 65535, 0},
        {"229 ok (|||65536|)", 0, 0},
        {"229 ok (|||0|)", 0, 0},
        {"229 ok (|||123456|)", 0, 0},
        {"229 ok (|||6446)", 0, 0},
        {"229 ok (||6446|)", 0, 0},
        {"229 ok (1116446|)", 0, 0},
        {"229 ok (|||", 0, 0},
        {"229 ok", 0, 0},
        {"227 Entering Passive Mode (127,0,0,1,19,137)", 0, 5001},
        {"227 Entering Passive Mode (10,9,8,7,255,255).", 0, 65535},
        {"227 =192,168,1,5,0,21", 0, 21},
        {"227 Entering Passive Mode (127,0,0,1,0,0)", 0, 0},
        {"227 Entering Passive Mode (127,0,0,1,256,1)", 0, 0},
        {"227 Entering Passive Mode (127,0,0,1,19)", 0, 0},
        {"227 Entering Passive Mode (127,0,0,1,19,)", 0, 0},
        {"227", 0, 0},
        {"", 0, 0},
    };
    // Every line goes to both parsers, so a 229 line gives no PASV port and a 227 line no EPSV
    // port.
    for (const Row& r : rows) {
        int port = -1;
        EXPECT_EQ(ParseEpsvPort(r.line, port), r.epsv != 0) << r.line;
        if (r.epsv) {
            EXPECT_EQ(port, r.epsv) << r.line;
        }
        port = -1;
        EXPECT_EQ(ParsePasvPort(r.line, port), r.pasv != 0) << r.line;
        if (r.pasv) {
            EXPECT_EQ(port, r.pasv) << r.line;
        }
    }
    // The protocol field is 2 for IPv6 and 1 for IPv4.
    EXPECT_EQ(EprtArgument(true, "::1", 5001), "|2|::1|5001|");
    EXPECT_EQ(EprtArgument(false, "127.0.0.1", 21), "|1|127.0.0.1|21|");
}
