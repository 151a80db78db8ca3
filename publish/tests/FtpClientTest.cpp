// The FTP client against a scripted server (exact transcripts and results)
// and against pyftpdlib (real uploads).

#include "publish/FtpClient.h"

#include "TestServers.h"
#include "common/RecordingPrompt.h"

#include <gtest/gtest.h>
#include <filesystem>

using vesper::RecordingPrompt;
using V = std::vector<std::string>;

namespace {

// Records every progress position, and cancels after `cancelAfter` pumps.
struct ProgressRecorder : RecordingPrompt {
    // One entry per ProgressPos call, in call order; the upload test compares it with positions
    // worked out from the attached range and the bytes sent.
    std::vector<long long> positions;
    // Number of the pump at which cancelProgress is set; the pump count starts at 1, so the
    // default -1 never cancels.
    int cancelAfter = -1;
    void ProgressPos(long long pos) override { positions.push_back(pos); }
    // Counts pumps in the inherited counter and sets the inherited cancel flag on exactly the
    // cancelAfter-th one; with cancelAfter 3 the third pump cancels, which is why the wait tests
    // expect the count to stop at 3.
    void Pump() override
    {
        if (++pumps == cancelAfter)
            cancelProgress = true;
    }
};

// One scripted session: the result and m_status seen by the client, and what the server received,
// with commands holding each control line and data one entry per data connection (an empty file
// gives one empty entry).
struct Outcome {
    bool result = false;
    std::string status;
    V commands;
    V data;
};

// Logs on as bob/secret, runs `work`, logs off; gives work's result (or
// the login's when it failed) with the server's transcript.
template <typename Work>
Outcome Scripted(const V& script, Work work, int timeoutMs = 2000)
{
    // A fresh server per session, so each transcript starts at the greeting and no reply of an
    // earlier row is left over.
    ScriptedFtpServer server(script);
    EXPECT_TRUE(server.Started());
    CFtpClient ftp;
    // Bounds each wait; the upload rows pass 1000 so the row whose data connection never comes
    // fails within a second.
    ftp.SetTimeout(timeoutMs);
    Outcome run;
    run.result = ftp.LogOn("127.0.0.1", server.Port(), "bob", "secret", "");
    // The work runs only after a successful log-on, so a refused login reports the login's own
    // result and status.
    if (run.result)
        run.result = work(ftp);
    // Taken before LogOff, so the status is that of the login or the work and not of the QUIT
    // exchange.
    run.status = ftp.m_status;
    ftp.LogOff();
    // Finish is awaited before the transcript is copied, so the QUIT sent by LogOff is in commands
    // whenever the connection was still open.
    server.Finish();
    run.commands = server.commands;
    run.data = server.data;
    return run;
}

// No work runs, so the outcome is the login's alone.
Outcome LogOnOnly(const V& script)
{
    return Scripted(script, [](CFtpClient&) { return true; });
}

} // namespace

// The server plays the script in order: the greeting on connect, then one reply per command
// received; each row checks the result, the final status and the exact commands.
TEST(FtpClientLogin, ScriptedLoginTable)
{
    struct Row {
        const char* name;
        V script;
        bool result;
        // The full text of the reply that decided the login, or the client's own text ("Logon
        // failed", "Network error") when no reply decided it.
        const char* status;
        // Every row whose connection stays open ends with QUIT; "dropped connection" has none
        // because the server closed first.
        V commands;
    } rows[] = {
        {"USER PASS", {"greeting 220 hi", "reply 331 pw", "reply 230 in"}, true, "230 in",
         {"USER bob", "PASS secret", "QUIT"}},
        {"230 to USER skips PASS", {"greeting 220 hi", "reply 230 in"}, true, "230 in", {"USER bob", "QUIT"}},
        {"332 to PASS sends ACCT", {"greeting 220 hi", "reply 331 pw", "reply 332 acct", "reply 230 in"},
         true, "230 in", {"USER bob", "PASS secret", "ACCT ", "QUIT"}},
        {"3xx to ACCT fails", {"greeting 220 hi", "reply 331 pw", "reply 332 acct", "reply 331 more"},
         false, "Logon failed", {"USER bob", "PASS secret", "ACCT ", "QUIT"}},
        {"greeting 421", {"greeting 421 busy"}, false, "421 busy", {"QUIT"}},
        {"greeting 120", {"greeting 120 soon"}, false, "120 soon", {"QUIT"}},
        {"USER 530", {"greeting 220 hi", "reply 530 no"}, false, "530 no", {"USER bob", "QUIT"}},
        {"USER 150", {"greeting 220 hi", "reply 150 odd"}, false, "150 odd", {"USER bob", "QUIT"}},
        {"PASS 430", {"greeting 220 hi", "reply 331 pw", "reply 430 bad"}, false, "430 bad",
         {"USER bob", "PASS secret", "QUIT"}},
        {"ACCT 532", {"greeting 220 hi", "reply 331 pw", "reply 332 a", "reply 532 no"}, false, "532 no",
         {"USER bob", "PASS secret", "ACCT ", "QUIT"}},
        {"multi-line greeting with other numbers inside",
         {"greeting 220-Welcome\\r\\n220-more\\r\\n221 not the end\\r\\n230 nor this\\r\\n220 ready",
          "reply 331 pw", "reply 230 in"},
         true, "230 in", {"USER bob", "PASS secret", "QUIT"}},
        {"multi-line USER reply", {"greeting 220 hi", "reply 230-first\\r\\n331 inside\\r\\n230 done"},
         true, "230 done", {"USER bob", "QUIT"}},
        {"bare LF line ends", {"greeting 220 hi\\n", "reply 331 pw\\n", "reply 230 in\\n"}, true, "230 in",
         {"USER bob", "PASS secret", "QUIT"}},
        {"short reply is complete", {"greeting 220 hi", "reply 33", "reply 2"}, true, "2",
         {"USER bob", "PASS secret", "QUIT"}},
        {"empty reply keeps the class", {"greeting 220 hi", "reply "}, true, "", {"USER bob", "QUIT"}},
        {"dropped connection", {"greeting 220 hi", "close"}, false, "Network error", {"USER bob"}},
        {"server never answers", {"greeting 220 hi", "silent"}, false, "Network error", {"USER bob", "QUIT"}},
        {"server never greets", {"greeting @silent"}, false, "Network error", {"QUIT"}},
    };
    // "short reply is complete": "33" is class 3, so PASS follows, and "2" is class 2, which ends
    // the login with status "2"; "empty reply keeps the class": the empty reply to USER keeps the
    // greeting's class 2, which ends the login.
    for (const Row& r : rows) {
        Outcome run = LogOnOnly(r.script);
        EXPECT_EQ(run.result, r.result) << r.name;
        EXPECT_EQ(run.status, r.status) << r.name;
        EXPECT_EQ(run.commands, r.commands) << r.name;
    }
}

TEST(FtpClientLogin, StatusTextsOfConnectingAndStates)
{
    CFtpClient ftp;
    // Before any reply the class is 0, which NextLoginStep treats as a refusal.
    EXPECT_EQ(ftp.m_replyClass, 0);
    EXPECT_EQ(ftp.GetState(), CFtpClient::State::NotConnected);
    // Nothing listens on port 1 of loopback.
    EXPECT_FALSE(ftp.LogOn("127.0.0.1", 1, "bob", "secret", ""));
    // A failed connect has its own text, distinct from the "Network error" of a failed exchange.
    EXPECT_EQ(ftp.m_status, "Unable to connect to server");
    // A command on an unconnected client fails with "Network error" rather than keeping the
    // earlier status.
    EXPECT_FALSE(ftp.Execute("NOOP"));
    EXPECT_EQ(ftp.m_status, "Network error");

    // The server only has to accept; Connect sends no command, so the script is never reached.
    ScriptedFtpServer server({"greeting 220 hi", "reply 230 in"});
    ASSERT_TRUE(ftp.Connect("127.0.0.1", server.Port()));
    // A successful Connect leaves m_status at this text; only the return value and GetState show
    // that it worked.
    EXPECT_EQ(ftp.m_status, "Unable to create socket");
    EXPECT_EQ(ftp.GetState(), CFtpClient::State::Connected);
    ftp.Disconnect();
    EXPECT_EQ(ftp.GetState(), CFtpClient::State::NotConnected);
}

TEST(FtpClientWaits, WaitsPumpAndEndOnCancel)
{
    int pumps = 0;
    // The pump callback is set on the class and shared by every client, so it must be reset at the
    // end; otherwise later tests would call a lambda holding references to this test's locals.
    CFtpClient::SetPumpCallback([&pumps] { ++pumps; });
    // The silent server keeps the login waiting until the 2000 ms default of Scripted, pumping all
    // the while.
    Outcome silent = LogOnOnly({"greeting 220 hi", "silent"});
    EXPECT_FALSE(silent.result);
    EXPECT_GT(pumps, 0);

    // The progress window's cancel ends a wait at the next pump, long
    // before the time-out.
    ProgressRecorder progress;
    progress.cancelAfter = 3;
    CFtpClient::SetPumpCallback([&progress] { progress.Pump(); });
    ScriptedFtpServer server({"greeting 220 hi", "silent"});
    CFtpClient ftp;
    // 30 s is far beyond the test's run, so only the cancel at the third pump can end the wait in
    // time.
    ftp.SetTimeout(30000);
    // Attached before LogOn, so the cancel flag applies to the login's waits and not only to
    // uploads.
    ftp.AttachProgress(&progress, 0, 100);
    EXPECT_FALSE(ftp.LogOn("127.0.0.1", server.Port(), "bob", "secret", ""));
    // A cancelled wait reports the same status as a timed-out one.
    EXPECT_EQ(ftp.m_status, "Network error");
    // Exactly three: the wait ends at the pump that sets the flag and pumps no more.
    EXPECT_EQ(progress.pumps, 3);
    // Reset while progress is still alive, since the callback refers to it.
    CFtpClient::SetPumpCallback(nullptr);
    ftp.LogOff();
    server.Finish();
}

TEST(FtpClientCommands, LineBreaksInNamesAreNeverSent)
{
    ScratchFolder folder;
    std::string file = folder.Write("a.gif", "GIF89a");
    Outcome run = Scripted({"greeting 220 hi", "reply 230 in", "reply 250 ok"}, [&](CFtpClient& ftp) {
        // Each argument carries CR or LF; each call must fail without sending anything, which the
        // transcript shows by holding no CWD /a, RNFR or TYPE I.
        bool smuggled = ftp.Execute("CWD /a\r\nDELE b") || ftp.ProbeFile("x\nDELE y") ||
                        ftp.PutFile("a.gif\r\nDELE index.html", file);
        // The one clean command uses the scripted 250 and shows the connection still works after
        // the refusals.
        return !smuggled && ftp.Execute("CWD /ok");
    });
    EXPECT_TRUE(run.result);
    EXPECT_EQ(run.commands, (V{"USER bob", "CWD /ok", "QUIT"}));
}

TEST(FtpClientCommands, ProbeFileSendsRnfrOnly)
{
    // 550 to the first RNFR means missing, 350 to the second means present; no RNTO follows, so
    // the probe renames nothing.
    Outcome run = Scripted({"greeting 220 hi", "reply 230 in", "reply 550 no such file", "reply 350 ready"},
                       [](CFtpClient& ftp) { return !ftp.ProbeFile("a.jpg") && ftp.ProbeFile("b.jpg"); });
    EXPECT_TRUE(run.result);
    EXPECT_EQ(run.commands, (V{"USER bob", "RNFR a.jpg", "RNFR b.jpg", "QUIT"}));
}

TEST(FtpClientCommands, EnsureRemotePathMakesMissingLevels)
{
    // One prompt serves both sessions, so the message check after the second run also shows the
    // first run added none.
    RecordingPrompt prompt;
    vesper::ScopedUserPrompt scope(prompt);
    // 550 to CWD /www/a (missing), 257 to MKD /www/a, 250 to CWD /www/a/b.
    Outcome made = Scripted({"greeting 220 hi", "reply 230 in", "reply 550 no", "reply 257 made", "reply 250 ok"},
                        [](CFtpClient& ftp) {
                            CFtpClient::EnsureRemotePath(ftp, "/www/", "/a/b/");
                            return true;
                        });
    // After a successful MKD the walk goes straight to the next level's CWD without entering
    // /www/a again; base "/www/" and path "/a/b/" join with single slashes.
    EXPECT_EQ(made.commands, (V{"USER bob", "CWD /www/a", "MKD /www/a", "CWD /www/a/b", "QUIT"}));
    EXPECT_TRUE(prompt.messages.empty());

    Outcome refused = Scripted({"greeting 220 hi", "reply 230 in", "reply 550 no", "reply 550 denied"},
                           [](CFtpClient& ftp) {
                               CFtpClient::EnsureRemotePath(ftp, "/www/", "/a/b/");
                               return true;
                           });
    // The 550 to MKD ends the walk, so no CWD /www/a/b is sent.
    EXPECT_EQ(refused.commands, (V{"USER bob", "CWD /www/a", "MKD /www/a", "QUIT"}));
    // The message names the level without its leading slash.
    EXPECT_EQ(prompt.messages, V{"Can not make the path!\nwww/a"});
}

TEST(FtpClientUpload, ScriptedStorReplies)
{
    ScratchFolder folder;
    // Bytes from i*7, so a lost, repeated or reordered block changes the content the server
    // records.
    std::string bytes(10000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    std::string file = folder.Write("a.bin", bytes);
    struct Row {
        const char* name;
        // "stor" gives a first reply, then after the data the final one, split at '|'; "reply"
        // answers STOR alone and takes no data connection.
        const char* stor; // the scripted answer to STOR
        bool result;
        const char* status;
        bool dataSent;
    } rows[] = {
        {"150 then 226", "stor 150 go|226 done", true, "226 done", true},
        {"125 then 250", "stor 125 open|250 done", true, "250 done", true},
        {"2xx starts the transfer", "stor 226 done early|226 done", true, "226 done", true},
        {"3xx starts the transfer", "stor 350 what|226 done", true, "226 done", true},
        {"final 451", "stor 150 go|451 disk full", false, "451 disk full", true},
        {"450 ends before data", "reply 450 busy", false, "450 busy", false},
        {"550 ends before data", "reply 550 denied", false, "550 denied", false},
        {"data connection never comes", "stor-never 150 go", false, "Network error", false},
    };
    for (const Row& r : rows) {
        Outcome run = Scripted({"greeting 220 hi", "reply 230 in", "reply 200 binary", "reply 200 port ok", r.stor},
                           [&](CFtpClient& ftp) { return ftp.PutFile("pics/a.bin", file); }, 1000);
        EXPECT_EQ(run.result, r.result) << r.name;
        EXPECT_EQ(run.status, r.status) << r.name;
        // Five in every row: USER, TYPE I, PORT, STOR, QUIT, since 230 to USER skips PASS.
        ASSERT_EQ(run.commands.size(), 5u) << r.name;
        EXPECT_EQ(run.commands[1], "TYPE I");
        // Only the prefix is fixed; the two port numbers depend on the port the client listens on
        // at run time.
        EXPECT_EQ(run.commands[2].rfind("PORT 127,0,0,1,", 0), 0u) << run.commands[2];
        EXPECT_EQ(run.commands[3], "STOR pics/a.bin");
        // A 4xx or 5xx first reply to STOR ends the upload with no data; a 1xx, 2xx or 3xx one
        // leads to the full file.
        EXPECT_EQ(run.data, r.dataSent ? V{bytes} : V{}) << r.name;
    }
}

TEST(FtpClientUpload, ProgressEmptyFilesAndLocalFailures)
{
    ScratchFolder folder;
    const V script = {"greeting 220 hi", "reply 230 in", "reply 200 binary", "reply 200 port ok",
                      "stor 150 go|226 done"};
    // One progress step per 4096-byte block, within the attached range.
    std::string file = folder.Write("a.bin", std::string(10000, 'x'));
    ProgressRecorder progress;
    Outcome blocks = Scripted(script, [&](CFtpClient& ftp) {
        // Range 10 to 90 over 10000 bytes in 4096-byte blocks: 10 + 80*4096/10000 = 42.77 gives
        // 42, 10 + 80*8192/10000 = 75.54 gives 75, and the last block reaches 90.
        ftp.AttachProgress(&progress, 10, 90);
        return ftp.PutFile("a.bin", file);
    });
    EXPECT_TRUE(blocks.result);
    EXPECT_EQ(progress.positions, (std::vector<long long>{42, 75, 90}));

    // Cancel after the first block: the rest is not sent, the server's
    // answer still decides the result.
    ProgressRecorder cancelling;
    // The pump after the first block cancels.
    cancelling.cancelAfter = 1;
    Outcome cancelled = Scripted(script, [&](CFtpClient& ftp) {
        ftp.AttachProgress(&cancelling, 0, 100);
        return ftp.PutFile("a.bin", file);
    });
    // Sending stops, but the server's final 226 is still read and alone sets the result.
    EXPECT_TRUE(cancelled.result);
    ASSERT_EQ(cancelled.data.size(), 1u);
    // Only the first whole block reached the server.
    EXPECT_EQ(cancelled.data[0].size(), CFtpClient::kBlockSize);

    std::string empty = folder.Write("empty.txt", "");
    Outcome none = Scripted(script, [&](CFtpClient& ftp) { return ftp.PutFile("empty.txt", empty); });
    EXPECT_TRUE(none.result);
    // An empty file still opens one data connection, which carries no bytes.
    EXPECT_EQ(none.data, V{""});

    // A missing file and a folder both fail to open.
    for (const std::string& bad : {folder.Path() + "missing.gif", folder.Path()}) {
        Outcome unopened = Scripted(script, [&](CFtpClient& ftp) { return ftp.PutFile("x.gif", bad); });
        EXPECT_FALSE(unopened.result);
        EXPECT_EQ(unopened.status, "Unable to open file on local machine");
        // The local file is opened before TYPE I, so a failure sends nothing after the login.
        EXPECT_EQ(unopened.commands, (V{"USER bob", "QUIT"}));
    }
}

TEST(FtpClientReal, UploadsToPyftpdlib)
{
    // Skipped rather than failed when the Python server is not available.
    if (PyftpdPython().empty())
        GTEST_SKIP() << "python3-pyftpdlib is not installed";
    ScratchFolder home, local;
    // site must exist; EnsureRemotePath below makes only the levels under it.
    std::filesystem::create_directory(home.Path() + "site");
    ChildServer server;
    ASSERT_TRUE(server.Start(PyftpdPython(), TestScript("pyftpd_server.py"), {home.Path()}));

    RecordingPrompt prompt;
    vesper::ScopedUserPrompt scope(prompt);
    CFtpClient ftp;
    ASSERT_TRUE(ftp.LogOn("127.0.0.1", server.Port(), "bob", "secret", ""));
    EXPECT_EQ(ftp.GetState(), CFtpClient::State::LoggedOn);
    // Makes images and images/big under /site; the prompt stays empty because every level is made.
    CFtpClient::EnsureRemotePath(ftp, "/site/", "/images/big/");
    ASSERT_TRUE(ftp.Execute("CWD /site/images"));
    // Around the 4096-byte block: empty, one byte, exactly one block, one byte over, and 300001 =
    // 73 full blocks (299008) plus 993.
    const size_t sizes[] = {0, 1, 4096, 4097, 300001};
    for (size_t size : sizes) {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 131) >> 3);
        std::string name = "f" + std::to_string(size) + ".bin";
        std::string path = local.Write(name, bytes);
        EXPECT_TRUE(ftp.PutFile(name, path)) << size << ": " << ftp.m_status;
        // The whole content is read back from the server's folder, so truncation or reordering
        // fails the check.
        EXPECT_EQ(home.Read("site/images/" + name), bytes) << size;
    }
    // A name with a folder part is stored under the current directory, here big inside
    // /site/images.
    EXPECT_TRUE(ftp.PutFile("big/last.bin", local.Path() + "f4097.bin"));
    EXPECT_EQ(home.Read("site/images/big/last.bin").size(), 4097u);
    // The probe finds the file just uploaded and fails on a name never stored.
    EXPECT_TRUE(ftp.ProbeFile("f1.bin"));
    EXPECT_FALSE(ftp.ProbeFile("nothing.bin"));
    ftp.LogOff();
    EXPECT_TRUE(prompt.messages.empty());
}
