// FTP client over POSIX sockets (RFC 959: USER/PASS/ACCT login, TYPE I,
// PORT, STOR, RNFR, CWD, MKD, QUIT). Active mode only: the server connects
// back to a port we listen on, announced with the control connection's own
// local address. Every socket is non-blocking and every wait goes through
// WaitFor, which pumps, honours the progress window's cancel and gives up
// after m_timeoutMs without progress.

#include "publish/FtpClient.h"

#include "common/UserPrompt.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using vesper::IUserPrompt;

namespace {

CFtpClient::PumpCallback& GlobalPump()
{
    static CFtpClient::PumpCallback pump;
    return pump;
}

constexpr int kPumpSliceMs = 50; // how often a wait pumps and looks for cancel

// Closes a descriptor when the scope ends.
struct FdGuard {
    int fd = -1;
    ~FdGuard() { Close(); }
    void Close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

struct FileGuard {
    std::FILE* file = nullptr;
    ~FileGuard() { Close(); }
    void Close()
    {
        if (file)
            std::fclose(file);
        file = nullptr;
    }
};

} // namespace

CFtpClient::CFtpClient() = default;

CFtpClient::~CFtpClient() { Disconnect(); }

void CFtpClient::SetPumpCallback(PumpCallback pump) { GlobalPump() = std::move(pump); }

void CFtpClient::SetState(State state)
{
    m_state = state;
    if (state == State::NotConnected)
        m_in = vesper::CReplyLineBuffer();
}

// ---- waiting ---------------------------------------------------------------

CFtpClient::Wait CFtpClient::WaitFor(int fd, short events)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_timeoutMs);
    // A cancel already pressed before this wait (a transfer the user
    // stopped) must not keep its final reply from being read.
    const bool cancelledBefore = m_progress && m_progress->ProgressCancelled();
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return Wait::TimedOut;
        pollfd p{fd, events, 0};
        int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), kPumpSliceMs)));
        if (n > 0)
            return (p.revents & (events | POLLHUP | POLLERR)) ? Wait::Ready : Wait::Failed;
        if (n < 0 && errno != EINTR)
            return Wait::Failed;
        if (GlobalPump())
            GlobalPump()();
        if (m_progress && !cancelledBefore && m_progress->ProgressCancelled())
            return Wait::Cancelled;
    }
}

bool CFtpClient::SendAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd, POLLOUT) == Wait::Ready)
            continue;
        return false;
    }
    return true;
}

// ---- connection ------------------------------------------------------------

bool CFtpClient::Connect(const std::string& host, int port)
{
    Disconnect(); // a second Connect starts afresh
    m_status = kCreateSocket;
    m_control = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_control < 0)
        return false;
    m_status = kConnectFailed;
    if (port <= 0 || port > 65535 || vesper::HasLineBreak(host))
        return false;
    addrinfo hints{};
    hints.ai_family = AF_INET; // PORT can only announce IPv4 addresses
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found)
        return false;
    bool connected = false;
    for (addrinfo* a = found; a && !connected; a = a->ai_next) {
        if (m_control < 0)
            m_control = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_control < 0)
            break;
        if (::connect(m_control, a->ai_addr, a->ai_addrlen) == 0) {
            connected = true;
        } else if (errno == EINPROGRESS && WaitFor(m_control, POLLOUT) == Wait::Ready) {
            int err = 0;
            socklen_t len = sizeof err;
            connected = ::getsockopt(m_control, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
        }
        if (!connected) {
            ::close(m_control);
            m_control = -1;
        }
    }
    ::freeaddrinfo(found);
    if (!connected)
        return false;
    m_status = kCreateSocket;
    SetState(State::Connected);
    return true;
}

void CFtpClient::Disconnect()
{
    if (m_control >= 0)
        ::close(m_control);
    m_control = -1;
    SetState(State::NotConnected);
}

// ---- commands and replies --------------------------------------------------

bool CFtpClient::SendLine(const std::string& line)
{
    m_status = kNetworkError;
    // A CR or LF inside would smuggle a second command onto the connection.
    if (m_control < 0 || vesper::HasLineBreak(line))
        return false;
    std::string out = line + "\r\n";
    return SendAll(m_control, out.data(), out.size());
}

bool CFtpClient::ReadLine()
{
    std::string line;
    while (!m_in.NextLine(line)) {
        if (m_control < 0 || WaitFor(m_control, POLLIN) != Wait::Ready) {
            m_status = kNetworkError;
            return false;
        }
        char buf[4096];
        ssize_t n = ::recv(m_control, buf, sizeof buf, 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        if (n <= 0) { // end of stream; a partial last line is no reply
            m_status = kNetworkError;
            return false;
        }
        m_in.Append(buf, static_cast<size_t>(n));
    }
    m_status = line;
    m_replyClass = vesper::ReplyClassOfLine(line, m_replyClass);
    return true;
}

bool CFtpClient::ReadReply()
{
    vesper::CReplyAssembler reply(m_replyClass);
    do {
        if (!ReadLine())
            return false;
    } while (!reply.Feed(m_status));
    return true;
}

bool CFtpClient::Execute(const std::string& command)
{
    if (!command.empty() && !SendLine(command))
        return false;
    if (!ReadReply())
        return false;
    return m_replyClass == 2 || m_replyClass == 3;
}

bool CFtpClient::LogOn(const std::string& host, int port, const std::string& user,
                       const std::string& password, const std::string& account)
{
    if (!Connect(host, port))
        return false;
    if (!Execute(""))
        return false;
    const std::string* arguments[] = {&user, &password, &account};
    int step = 0;
    for (;;) {
        if (!SendLine(vesper::kLoginTable[step].command + *arguments[step]) || !ReadReply())
            return false;
        step = vesper::NextLoginStep(step, m_replyClass);
        if (step == vesper::kLoginRefused)
            return false; // the server's own line stays in m_status
        if (step == vesper::kLoginFail) {
            m_status = kLogonFailed;
            return false;
        }
        if (step == vesper::kLoginDone) {
            SetState(State::LoggedOn);
            return true;
        }
    }
}

void CFtpClient::LogOff()
{
    SendLine("QUIT");
    Disconnect();
}

bool CFtpClient::ProbeFile(const std::string& serverName)
{
    return Execute("RNFR " + serverName);
}

// ---- uploads ---------------------------------------------------------------

// Listens on any local port and builds the PORT argument from the control
// connection's local address (the address the server already reaches us on).
bool CFtpClient::OpenDataListener(int& listener, std::string& portArgument)
{
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (::getsockname(m_control, reinterpret_cast<sockaddr*>(&local), &len) != 0 ||
        local.sin_family != AF_INET)
        return false;
    char dotted[INET_ADDRSTRLEN] = {};
    if (!::inet_ntop(AF_INET, &local.sin_addr, dotted, sizeof dotted))
        return false;

    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return false;
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    any.sin_port = 0;
    sockaddr_in bound{};
    len = sizeof bound;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0 ||
        ::listen(listener, 5) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &len) != 0)
        return false;
    portArgument = vesper::PortArgument(dotted, ntohs(bound.sin_port));
    return true;
}

bool CFtpClient::AcceptData(int listener, int& data)
{
    for (;;) {
        if (WaitFor(listener, POLLIN) != Wait::Ready)
            return false;
        data = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (data >= 0)
            return true;
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
            return false;
    }
}

// Copies the file in kBlockSize blocks, updating the progress window after
// each. Gives 1 when the copy ended (end of file, a failed send, a cancel),
// 0 when the network stalled, -1 on a local read error.
int CFtpClient::SendFileData(int data, std::FILE* file, long long length)
{
    char block[kBlockSize];
    long long total = 0;
    for (;;) {
        size_t got = std::fread(block, 1, sizeof block, file);
        if (got == 0)
            return std::ferror(file) ? -1 : 1;
        const char* p = block;
        size_t left = got;
        while (left > 0) {
            // MSG_MORE lets the kernel fill whole segments from our small
            // blocks; closing the socket pushes out the rest.
            ssize_t n = ::send(data, p, left, MSG_NOSIGNAL | MSG_MORE);
            if (n > 0) {
                p += n;
                left -= static_cast<size_t>(n);
                total += n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                Wait w = WaitFor(data, POLLOUT);
                if (w == Wait::Ready)
                    continue;
                if (w == Wait::TimedOut)
                    return 0;
            }
            return 1; // send failed or cancelled: stop, the server's reply decides
        }
        if (m_progress) {
            m_progress->ProgressPos(vesper::ProgressPosition(m_progressLow, m_progressHigh, total, length));
            m_progress->ProgressBytes(total, length);
            m_progress->Pump();
            if (m_progress->ProgressCancelled())
                return 1;
        }
    }
}

bool CFtpClient::PutFile(const std::string& serverName, const std::string& localPath)
{
    FileGuard file;
    struct stat st{};
    file.file = std::fopen(localPath.c_str(), "rb");
    if (!file.file || ::fstat(::fileno(file.file), &st) != 0 || !S_ISREG(st.st_mode)) {
        m_status = kOpenLocalFile;
        return false;
    }
    const long long length = st.st_size;
    // Blocks stay 4096 bytes (one progress step each); reading ahead in
    // larger pieces halves the system calls of a big file.
    std::setvbuf(file.file, nullptr, _IOFBF, 64 * 1024);
    if (vesper::HasLineBreak(serverName)) {
        m_status = kNetworkError;
        return false;
    }
    if (!Execute("TYPE I"))
        return false;

    m_status = kNetworkError;
    FdGuard listener, data;
    std::string portArgument;
    if (!OpenDataListener(listener.fd, portArgument))
        return false;
    if (!Execute("PORT " + portArgument))
        return false;
    if (!SendLine("STOR " + serverName) || !ReadReply())
        return false;
    if (m_replyClass < 1 || m_replyClass > 3)
        return false;
    if (!AcceptData(listener.fd, data.fd)) {
        m_status = kNetworkError;
        return false;
    }
    listener.Close();

    int copied = SendFileData(data.fd, file.file, length);
    if (copied < 0) {
        m_status = kFileError;
        return false;
    }
    data.Close(); // end of data: the server now sends its final reply
    file.Close();
    bool ok = Execute("");
    if (copied == 0) { // stalled: whatever the server says, the file is incomplete
        m_status = kNetworkError;
        return false;
    }
    return ok;
}

// ---- progress --------------------------------------------------------------

void CFtpClient::AttachProgress(IUserPrompt* progress, int low, int high)
{
    m_progress = progress;
    SetProgressRange(low, high);
}

void CFtpClient::SetProgressRange(int low, int high)
{
    m_progressLow = low;
    m_progressHigh = high;
}

void CFtpClient::HideProgress()
{
    if (m_progress)
        m_progress->ProgressEnd();
}

// ---- server folders --------------------------------------------------------

void CFtpClient::EnsureRemotePath(CFtpClient& client, const std::string& root,
                                  const std::string& path)
{
    std::string current = vesper::TrimOneSlash(root);
    for (const std::string& level : vesper::RemotePathLevels(path)) {
        std::string next = current + "/" + level;
        if (!client.Execute("CWD /" + next) && !client.Execute("MKD /" + next)) {
            std::string shown = !next.empty() && next.front() == '/' ? next.substr(1) : next;
            vesper::ShowMessage("Can not make the path!\n" + shown);
            return;
        }
        current = next;
    }
}
