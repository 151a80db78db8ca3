#pragma once
// FTP control-connection replies (RFC 959, section 4.2): line splitting and
// the reply shapes, as small pure functions the client and the tests share.
//
// A line ends at LF; a CR before the LF is dropped. A reply is one line, or
// a first line "NNN-..." followed by any lines up to one that starts with
// the same number and a space ("NNN ..."). Lines in between may start with
// other numbers (servers quote help texts and banners that way).
// Everything here treats the server's bytes as hostile: a line is cut at
// kMaxReplyLine bytes, and nothing is indexed before its length is checked.

#include <cstddef>
#include <string>
#include <vector>

namespace vesper {

// Longest reply line kept; the rest of a longer line is dropped, never
// taken for a line of its own.
constexpr size_t kMaxReplyLine = 4096;

// Collects bytes from the control connection and hands out whole lines.
class CReplyLineBuffer {
public:
    void Append(const char* data, size_t size);
    // Takes the next complete line (without LF and the CR before it).
    bool NextLine(std::string& line);
    bool Empty() const { return m_pending.empty() && m_line.empty() && !m_cut; }

private:
    std::string m_pending; // bytes received, not yet split
    std::string m_line;    // the line being assembled
    bool m_cut = false;    // the line overflowed: drop bytes up to its LF
};

// The reply class a line gives: its first character minus '0'; an empty
// line leaves `previous` unchanged. Lines that do not start with a digit
// give a value outside 1..5, which no caller takes for success.
int ReplyClassOfLine(const std::string& line, int previous);

// The number at the start of a line, as strtol reads it (0 when none).
long ReplyCodeOfLine(const std::string& line);

// True when `line` opens a multi-line reply: at least 4 characters, the
// fourth a '-'. `code` receives its leading number.
bool OpensMultiLineReply(const std::string& line, long& code);

// True when `line` closes the multi-line reply opened with `code`: at least
// 4 characters, a space as the fourth, and the same leading number.
bool ClosesMultiLineReply(const std::string& line, long code);

// Assembles one reply from lines. Feed lines in order; Feed gives true when
// the reply is complete. `replyClass` follows every line fed.
class CReplyAssembler {
public:
    explicit CReplyAssembler(int replyClass = 0) : m_replyClass(replyClass) {}
    bool Feed(const std::string& line);
    int ReplyClass() const { return m_replyClass; }

private:
    int m_replyClass;
    bool m_multiLine = false;
    long m_code = 0;
};

// Login table: each step's command word and the step that follows a 2xx or
// a 3xx reply.
constexpr int kLoginDone = -1;    // logged on
constexpr int kLoginFail = -2;    // refused by the table ("Logon failed")
constexpr int kLoginRefused = -3; // a reply of another class than 2 or 3
struct LoginStep {
    const char* command;
    int after2xx;
    int after3xx;
};
constexpr LoginStep kLoginTable[] = {
    {"USER ", kLoginDone, 1},
    {"PASS ", kLoginDone, 2},
    {"ACCT ", kLoginDone, kLoginFail},
};
int NextLoginStep(int step, int replyClass);

// The PORT argument: "192.168.1.5" and 5001 give "192,168,1,5,19,137".
std::string PortArgument(const std::string& dottedAddress, int port);

// The EPRT argument: "|1|192.168.1.5|5001|" or "|2|::1|5001|".
std::string EprtArgument(bool ipv6, const std::string& address, int port);

// The port of an EPSV reply line ("229 ... (|||6446|)"): the text in the
// first parentheses is four equal delimiters around a decimal port.
// False when the line holds no such port (1..65535).
bool ParseEpsvPort(const std::string& line, int& port);

// The port of a PASV reply line ("227 ... (h1,h2,h3,h4,p1,p2)"): the first
// six comma-separated numbers after the code, each 0..255. The address the
// reply names is not kept: the data connection goes to the control
// connection's peer. False when the line holds no such numbers.
bool ParsePasvPort(const std::string& line, int& port);

// Progress position after `sent` of `length` bytes, within [low, high],
// truncated towards zero.
long long ProgressPosition(int low, int high, long long sent, long long length);

// `text` with one leading and one trailing '/' removed.
std::string TrimOneSlash(const std::string& text);

// The folder levels of a server path: one leading and one trailing '/'
// removed, then every text before a '/' ("a/b" gives a, b; "a//b" gives
// a, "", b).
std::vector<std::string> RemotePathLevels(const std::string& path);

// True when the text holds a CR or an LF: sent on the control connection,
// it would end the command early and start another.
bool HasLineBreak(const std::string& text);

} // namespace vesper
