/*
 * Splits control-connection bytes into capped lines, groups those lines into replies, and parses
 * or builds the small pieces of FTP traffic: login steps, PORT and EPRT arguments, EPSV and PASV
 * ports, progress positions and remote path levels. Bytes go into CReplyLineBuffer through Append,
 * NextLine is called until it gives false, and each line is fed to CReplyAssembler, which tracks
 * the reply class and the open multi-line code until the reply ends. The remaining functions keep
 * no state; they share only kLoginTable and ReadSmallNumber.
 */
#include "publish/FtpReply.h"

#include <cctype>
#include <cstdlib>

namespace vesper {

void CReplyLineBuffer::Append(const char* data, size_t size)
{
    m_pending.append(data, size);
}

// Scans m_pending from its start. An LF hands out m_line and erases the bytes used, LF included.
// Without an LF, every scanned byte has already moved into m_line or been dropped, so m_pending is
// emptied and false returned, and the partial line waits in m_line for the next Append.
bool CReplyLineBuffer::NextLine(std::string& line)
{
    size_t i = 0;
    for (; i < m_pending.size(); ++i) {
        char c = m_pending[i];
        if (c == '\n') {
            if (!m_line.empty() && m_line.back() == '\r')
                m_line.pop_back();
            // m_line can hold kMaxReplyLine + 1 bytes; when that extra byte was not a CR it is cut
            // here, so a line handed out never exceeds kMaxReplyLine.
            if (m_line.size() > kMaxReplyLine)
                m_line.resize(kMaxReplyLine);
            line.swap(m_line);
            m_line.clear();
            // Clearing the overflow flag lets the next line be kept again from its first byte.
            m_cut = false;
            m_pending.erase(0, i + 1);
            return true;
        }
        if (m_cut)
            continue;
        // One byte beyond the limit is kept for a CR that may precede LF.
        if (m_line.size() <= kMaxReplyLine)
            m_line.push_back(c);
        else
            m_cut = true;
    }
    m_pending.clear();
    return false;
}

int ReplyClassOfLine(const std::string& line, int previous)
{
    if (line.empty())
        return previous;
    // "331 Password required" gives 3; a line starting with 'A' gives 17, which is outside 1..5.
    return static_cast<unsigned char>(line[0]) - '0';
}

long ReplyCodeOfLine(const std::string& line)
{
    // c_str() stops at an embedded NUL, as the C conversion would.
    return std::strtol(line.c_str(), nullptr, 10);
}

bool OpensMultiLineReply(const std::string& line, long& code)
{
    if (line.size() < 4 || line[3] != '-')
        return false;
    code = ReplyCodeOfLine(line);
    return true;
}

bool ClosesMultiLineReply(const std::string& line, long code)
{
    return line.size() >= 4 && line[3] == ' ' && ReplyCodeOfLine(line) == code;
}

// A line without '-' as its fourth character completes the reply at once. An opener stores its
// code in m_code and gives false, and only a later line with that same code and a space as its
// fourth character ends the reply. Lines in between still update m_replyClass, so the class after
// a reply is that of its last non-empty line.
bool CReplyAssembler::Feed(const std::string& line)
{
    m_replyClass = ReplyClassOfLine(line, m_replyClass);
    if (!m_multiLine) {
        m_multiLine = OpensMultiLineReply(line, m_code);
        return !m_multiLine;
    }
    if (ClosesMultiLineReply(line, m_code)) {
        m_multiLine = false;
        return true;
    }
    return false;
}

// Step 0 (USER) with a 3xx reply gives step 1 (PASS), and step 2 (ACCT) with a 3xx reply gives
// kLoginFail. Out-of-range steps, the negative end codes among them, also give kLoginFail.
int NextLoginStep(int step, int replyClass)
{
    constexpr int steps = static_cast<int>(sizeof kLoginTable / sizeof kLoginTable[0]);
    if (step < 0 || step >= steps)
        return kLoginFail;
    if (replyClass == 2)
        return kLoginTable[step].after2xx;
    if (replyClass == 3)
        return kLoginTable[step].after3xx;
    return kLoginRefused;
}

std::string PortArgument(const std::string& dottedAddress, int port)
{
    std::string arg = dottedAddress;
    for (char& c : arg)
        if (c == '.')
            c = ',';
    // The port is split into its high and low bytes: 5001 gives 19 (5001 / 256) and 137 (5001 - 19
    // * 256).
    return arg + "," + std::to_string(port / 256) + "," + std::to_string(port % 256);
}

std::string EprtArgument(bool ipv6, const std::string& address, int port)
{
    return std::string(ipv6 ? "|2|" : "|1|") + address + "|" + std::to_string(port) + "|";
}

namespace {

// Reads 1..5 decimal digits at `at` into `value`; gives the position after.
size_t ReadSmallNumber(const std::string& text, size_t at, long& value)
{
    // Five digits at most keep the value below 100000, so it cannot overflow a long; a return
    // equal to `at` means no digit was read.
    size_t end = at;
    value = 0;
    while (end < text.size() && end - at < 5 && std::isdigit(static_cast<unsigned char>(text[end])))
        value = value * 10 + (text[end++] - '0');
    return end;
}

} // namespace

bool ParseEpsvPort(const std::string& line, int& port)
{
    const size_t open = line.find('(');
    // The shortest well-formed text, "(|||6|)", has seven characters counted from '(', so the
    // delimiter reads at open+1 to open+3 stay in range.
    if (open == std::string::npos || line.size() - open < 7)
        return false;
    const char d = line[open + 1];
    // Printable ASCII 33..126, and not a digit (it would run into the port).
    if (d < 33 || d > 126 || std::isdigit(static_cast<unsigned char>(d)) || line[open + 2] != d ||
        line[open + 3] != d)
        return false;
    long value = 0;
    const size_t end = ReadSmallNumber(line, open + 4, value);
    // The port needs at least one digit, the same delimiter right after it, and a value in
    // 1..65535. A sixth digit stops ReadSmallNumber and then fails the delimiter check.
    if (end == open + 4 || end >= line.size() || line[end] != d || value < 1 || value > 65535)
        return false;
    port = static_cast<int>(value);
    return true;
}

bool ParsePasvPort(const std::string& line, int& port)
{
    // Past the reply code, at the first digit of the six numbers.
    size_t at = line.size() < 4 ? line.size() : 4;
    // Skipping non-digits also passes the '(' and any text before the numbers.
    while (at < line.size() && !std::isdigit(static_cast<unsigned char>(line[at])))
        ++at;
    long numbers[6] = {};
    for (int i = 0; i < 6; ++i) {
        const size_t end = ReadSmallNumber(line, at, numbers[i]);
        if (end == at || numbers[i] > 255)
            return false;
        at = end;
        if (i < 5) {
            if (at >= line.size() || line[at] != ',')
                return false;
            ++at;
        }
    }
    // Only the last two numbers form the port: 19 and 137 give 19 * 256 + 137 = 5001. A port of 0
    // is rejected.
    const long value = numbers[4] * 256 + numbers[5];
    if (value < 1)
        return false;
    port = static_cast<int>(value);
    return true;
}

// With low 10, high 90 and 500 of 1000 bytes sent, the result is 10 + 0.5 * 80 = 50. A zero or
// negative length gives low.
long long ProgressPosition(int low, int high, long long sent, long long length)
{
    if (length <= 0)
        return low;
    double share = static_cast<double>(sent) / static_cast<double>(length);
    return static_cast<long long>(low + share * (high - low));
}

std::string TrimOneSlash(const std::string& text)
{
    std::string t = text;
    if (!t.empty() && t.front() == '/')
        t.erase(0, 1);
    if (!t.empty() && t.back() == '/')
        t.pop_back();
    return t;
}

std::vector<std::string> RemotePathLevels(const std::string& path)
{
    // The added '/' makes the last level end at a slash too, so "a/b" yields a and b. An empty
    // path or "/" yields a single empty level.
    std::string rest = TrimOneSlash(path) + "/";
    std::vector<std::string> levels;
    size_t start = 0;
    for (size_t slash; (slash = rest.find('/', start)) != std::string::npos; start = slash + 1)
        levels.push_back(rest.substr(start, slash - start));
    return levels;
}

bool HasLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

} // namespace vesper
