// FTP client over POSIX sockets (RFC 959: USER/PASS/ACCT login, TYPE I,
// PORT, STOR, RNFR, CWD, MKD, QUIT; RFC 2428: EPSV, EPRT; RFC 4217: AUTH
// TLS, PBSZ, PROT). In active mode the server connects back to a port we
// listen on, announced with the control connection's own local address, and
// only a connection from the control connection's peer is taken. In passive
// mode we connect to the port the server names, always at the control
// connection's peer (servers behind NAT name addresses we cannot reach).
// Every socket is non-blocking and every wait goes through WaitFor, which
// pumps, honours the progress window's cancel and gives up after
// m_timeoutMs without progress; TLS handshakes wait the same way.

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

// The address of a socket's peer or own end.
bool SocketAddress(int fd, bool peer, sockaddr_storage& address)
{
    socklen_t len = sizeof address;
    address = {};
    auto* a = reinterpret_cast<sockaddr*>(&address);
    return (peer ? ::getpeername(fd, a, &len) : ::getsockname(fd, a, &len)) == 0;
}

// The IP address alone (an IPv4-mapped IPv6 address as IPv4), for comparing.
std::string AddressBytes(const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(address);
        return std::string(reinterpret_cast<const char*>(&in.sin_addr), 4);
    }
    if (address.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
        const char* bytes = reinterpret_cast<const char*>(&in6.sin6_addr);
        if (IN6_IS_ADDR_V4MAPPED(&in6.sin6_addr))
            return std::string(bytes + 12, 4);
        return std::string(bytes, 16);
    }
    return {};
}

void SetPort(sockaddr_storage& address, int port)
{
    if (address.ss_family == AF_INET)
        reinterpret_cast<sockaddr_in&>(address).sin_port = htons(static_cast<uint16_t>(port));
    else
        reinterpret_cast<sockaddr_in6&>(address).sin6_port = htons(static_cast<uint16_t>(port));
}

socklen_t AddressLength(const sockaddr_storage& address)
{
    return address.ss_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
}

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

CFtpClient::Wait CFtpClient::WaitFor(int fd, short events, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? m_timeoutMs : timeoutMs);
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

void CFtpClient::Link::Close()
{
    tls.Free();
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

CFtpClient::Wait CFtpClient::SendAll(Link& link, const char* data, size_t size, int flags)
{
    using Io = vesper::CTlsStream::Io;
    while (size > 0) {
        if (link.tls.Active()) {
            size_t written = 0;
            const Io io = link.tls.Write(data, size, written);
            if (io == Io::Done) {
                data += written;
                size -= written;
                continue;
            }
            if (io != Io::WantRead && io != Io::WantWrite)
                return Wait::Failed;
            const Wait w = WaitFor(link.fd, io == Io::WantRead ? POLLIN : POLLOUT);
            if (w != Wait::Ready)
                return w;
            continue;
        }
        ssize_t n = ::send(link.fd, data, size, MSG_NOSIGNAL | flags);
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const Wait w = WaitFor(link.fd, POLLOUT);
            if (w != Wait::Ready)
                return w;
            continue;
        }
        return Wait::Failed;
    }
    return Wait::Ready;
}

// Ready with `got` > 0 bytes; Failed at the end of the stream or an error.
CFtpClient::Wait CFtpClient::Receive(Link& link, char* data, size_t size, size_t& got)
{
    using Io = vesper::CTlsStream::Io;
    got = 0;
    for (;;) {
        short wanted = POLLIN;
        if (link.tls.Active()) {
            const Io io = link.tls.Read(data, size, got);
            if (io == Io::Done)
                return Wait::Ready;
            if (io != Io::WantRead && io != Io::WantWrite)
                return Wait::Failed;
            wanted = io == Io::WantRead ? POLLIN : POLLOUT;
        } else {
            ssize_t n = ::recv(link.fd, data, size, 0);
            if (n > 0) {
                got = static_cast<size_t>(n);
                return Wait::Ready;
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                return Wait::Failed;
            if (errno == EINTR)
                continue;
        }
        const Wait w = WaitFor(link.fd, wanted);
        if (w != Wait::Ready)
            return w;
    }
}

// ---- TLS -------------------------------------------------------------------

// The connection cannot be trusted or used: it is dropped at once, so that
// nothing at all (no USER, no QUIT) goes to the server after the handshake.
bool CFtpClient::FailSecurity(const std::string& message)
{
    m_securityFailure = message;
    m_status = kNetworkError;
    Disconnect();
    return false;
}

bool CFtpClient::StartTls(Link& link, bool control)
{
    using Io = vesper::CTlsStream::Io;
    if (!m_tlsContext)
        m_tlsContext = std::make_unique<vesper::CTlsContext>();
    ssl_session_st* session = control ? nullptr : m_control.tls.TakeSession();
    const bool begun = link.tls.Begin(*m_tlsContext, link.fd, m_host, session);
    vesper::CTlsStream::FreeSession(session);
    if (!begun)
        return control ? FailSecurity(std::string(kTlsFailed) + "\n" + link.tls.LastError()) : false;
    for (;;) {
        const Io io = link.tls.Handshake();
        if (io == Io::Done)
            break;
        if (io == Io::WantRead || io == Io::WantWrite) {
            if (WaitFor(link.fd, io == Io::WantRead ? POLLIN : POLLOUT) == Wait::Ready)
                continue;
            m_status = kNetworkError;
            if (control)
                Disconnect();
            return false;
        }
        if (!control) {
            m_status = kNetworkError;
            return false;
        }
        return FailSecurity(std::string(kTlsFailed) + "\n" + link.tls.LastError());
    }
    if (!control) {
        // The data connection must end at the server we already trust.
        if (link.tls.PeerSha256() == m_peerCertSha256)
            return true;
        m_status = kNetworkError;
        return false;
    }
    m_peerCertSha256 = link.tls.PeerSha256();
    std::string reason;
    if (link.tls.PeerTrusted(m_options.pinnedSha256, reason))
        return true;
    return FailSecurity(std::string(kCertNotTrusted) + "\n" + reason + "\nSHA-256: " +
                        vesper::ColonHex(m_peerCertSha256));
}

// Ends a data connection. Over TLS the close is announced and whatever the
// server still sends (session tickets) is read up to its end, so that the
// close does not turn into a reset that could cost the server the file's
// last bytes.
void CFtpClient::FinishData(Link& data)
{
    using Io = vesper::CTlsStream::Io;
    if (data.tls.Active() && data.fd >= 0) {
        Io io;
        while ((io = data.tls.SendCloseNotify()) == Io::WantWrite || io == Io::WantRead)
            if (WaitFor(data.fd, io == Io::WantRead ? POLLIN : POLLOUT) != Wait::Ready)
                break;
        data.tls.Free();
        ::shutdown(data.fd, SHUT_WR);
        char sink[4096];
        for (;;) {
            ssize_t n = ::recv(data.fd, sink, sizeof sink, 0);
            if (n > 0 || (n < 0 && errno == EINTR))
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(data.fd, POLLIN) == Wait::Ready)
                continue;
            break;
        }
    }
    data.Close();
}

// ---- connection ------------------------------------------------------------

bool CFtpClient::Connect(const std::string& host, int port)
{
    Disconnect(); // a second Connect starts afresh
    m_securityFailure.clear();
    m_peerCertSha256.clear();
    m_status = kConnectFailed;
    if (port <= 0 || port > 65535 || vesper::HasLineBreak(host))
        return false;
    // "[::1]" as in an address: the brackets are not part of the host.
    m_host = host.size() > 2 && host.front() == '[' && host.back() == ']' ? host.substr(1, host.size() - 2) : host;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(m_host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) {
        m_status = kConnectFailed;
        return false;
    }
    bool connected = false;
    bool socketMade = false;
    for (addrinfo* a = found; a && !connected; a = a->ai_next) {
        m_control.fd = ::socket(a->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_control.fd < 0)
            continue;
        socketMade = true;
        if (::connect(m_control.fd, a->ai_addr, a->ai_addrlen) == 0) {
            connected = true;
        } else if (errno == EINPROGRESS && WaitFor(m_control.fd, POLLOUT) == Wait::Ready) {
            int err = 0;
            socklen_t len = sizeof err;
            connected = ::getsockopt(m_control.fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
        }
        if (!connected)
            m_control.Close();
    }
    ::freeaddrinfo(found);
    if (!connected) {
        m_status = socketMade ? kConnectFailed : kCreateSocket;
        return false;
    }
    m_status = kCreateSocket;
    SetState(State::Connected);
    return true;
}

void CFtpClient::Disconnect()
{
    m_control.Close();
    SetState(State::NotConnected);
}

// ---- commands and replies --------------------------------------------------

bool CFtpClient::SendLine(const std::string& line)
{
    m_status = kNetworkError;
    // A CR or LF inside would smuggle a second command onto the connection.
    if (m_control.fd < 0 || vesper::HasLineBreak(line))
        return false;
    std::string out = line + "\r\n";
    return SendAll(m_control, out.data(), out.size()) == Wait::Ready;
}

bool CFtpClient::ReadLine()
{
    std::string line;
    while (!m_in.NextLine(line)) {
        char buf[4096];
        size_t got = 0;
        // At the end of the stream a partial last line is no reply.
        if (m_control.fd < 0 || Receive(m_control, buf, sizeof buf, got) != Wait::Ready) {
            m_status = kNetworkError;
            return false;
        }
        m_in.Append(buf, got);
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
    using vesper::FtpTls;
    if (!Connect(host, port))
        return false;
    if (m_options.tls == FtpTls::Implicit && !StartTls(m_control, true))
        return false;
    if (!Execute(""))
        return false;
    if (m_options.tls == FtpTls::Explicit) {
        if (!SendLine("AUTH TLS") || !ReadReply())
            return false;
        if (m_replyClass != 2)
            return FailSecurity(kAuthRefused);
        // Bytes the server sent before its TLS starts would be taken for
        // TLS records; none may follow a 234.
        if (!m_in.Empty())
            return FailSecurity(std::string(kTlsFailed) + "\nunexpected bytes after AUTH TLS");
        if (!StartTls(m_control, true))
            return false;
    }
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
        if (step == vesper::kLoginDone)
            break;
    }
    // Every data connection in TLS; a server that will not, gets no file.
    if (m_options.tls != FtpTls::None && (!Execute("PBSZ 0") || !Execute("PROT P")))
        return false;
    SetState(State::LoggedOn);
    return true;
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

// EPSV, or PASV when the server refuses EPSV with a 5xx reply; then connects
// to the port named at the control connection's peer.
bool CFtpClient::OpenPassiveData(int& data)
{
    sockaddr_storage peer{};
    if (!SocketAddress(m_control.fd, true, peer))
        return false;
    int port = 0;
    if (!SendLine("EPSV") || !ReadReply())
        return false;
    if (m_replyClass == 5) {
        if (!Execute("PASV") || !vesper::ParsePasvPort(m_status, port))
            return false;
    } else if (m_replyClass != 2 || !vesper::ParseEpsvPort(m_status, port)) {
        return false;
    }
    SetPort(peer, port);
    m_status = kNetworkError;
    data = ::socket(peer.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (data < 0)
        return false;
    if (::connect(data, reinterpret_cast<sockaddr*>(&peer), AddressLength(peer)) == 0)
        return true;
    if (errno != EINPROGRESS || WaitFor(data, POLLOUT) != Wait::Ready)
        return false;
    int err = 0;
    socklen_t len = sizeof err;
    return ::getsockopt(data, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
}

// Listens on any local port and builds the PORT command (EPRT over IPv6)
// from the control connection's local address (the address the server
// already reaches us on).
bool CFtpClient::OpenDataListener(int& listener, std::string& command)
{
    sockaddr_storage local{};
    if (!SocketAddress(m_control.fd, false, local) ||
        (local.ss_family != AF_INET && local.ss_family != AF_INET6))
        return false;
    const bool ipv6 = local.ss_family == AF_INET6;
    char text[INET6_ADDRSTRLEN] = {};
    const void* raw = ipv6 ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6&>(local).sin6_addr)
                           : static_cast<const void*>(&reinterpret_cast<sockaddr_in&>(local).sin_addr);
    if (!::inet_ntop(local.ss_family, raw, text, sizeof text))
        return false;

    listener = ::socket(local.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return false;
    sockaddr_storage any{};
    any.ss_family = local.ss_family;
    if (!ipv6)
        reinterpret_cast<sockaddr_in&>(any).sin_addr.s_addr = htonl(INADDR_ANY);
    else
        reinterpret_cast<sockaddr_in6&>(any).sin6_addr = in6addr_any;
    sockaddr_storage bound{};
    if (::bind(listener, reinterpret_cast<sockaddr*>(&any), AddressLength(any)) != 0 ||
        ::listen(listener, 5) != 0 || !SocketAddress(listener, false, bound))
        return false;
    const int port = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                : reinterpret_cast<sockaddr_in&>(bound).sin_port);
    command = ipv6 ? "EPRT " + vesper::EprtArgument(true, text, port)
                   : "PORT " + vesper::PortArgument(text, port);
    return true;
}

// Takes the server's data connection. Anyone can connect to the listening
// port: a connection from another address than the control connection's
// peer is closed unread, and the wait goes on within the same time limit.
bool CFtpClient::AcceptData(int listener, int& data)
{
    using Clock = std::chrono::steady_clock;
    sockaddr_storage peer{};
    if (!SocketAddress(m_control.fd, true, peer))
        return false;
    const std::string server = AddressBytes(peer);
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || WaitFor(listener, POLLIN, static_cast<int>(left.count())) != Wait::Ready)
            return false;
        sockaddr_storage from{};
        socklen_t len = sizeof from;
        data = ::accept4(listener, reinterpret_cast<sockaddr*>(&from), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (data >= 0) {
            if (AddressBytes(from) == server)
                return true;
            ::close(data);
            data = -1;
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
            return false;
    }
}

// Copies the file in kBlockSize blocks, updating the progress window after
// each. Gives 1 when the copy ended (end of file, a failed send, a cancel),
// 0 when the network stalled, -1 on a local read error.
int CFtpClient::SendFileData(Link& data, std::FILE* file, long long length)
{
    char block[kBlockSize];
    long long total = 0;
    for (;;) {
        size_t got = std::fread(block, 1, sizeof block, file);
        if (got == 0)
            return std::ferror(file) ? -1 : 1;
        // MSG_MORE lets the kernel fill whole segments from our small
        // blocks; closing the socket pushes out the rest.
        const Wait sent = SendAll(data, block, got, MSG_MORE);
        if (sent == Wait::TimedOut)
            return 0;
        if (sent != Wait::Ready)
            return 1; // send failed or cancelled: stop, the server's reply decides
        total += static_cast<long long>(got);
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
    FdGuard listener;
    Link data;
    if (m_options.passive) {
        if (!OpenPassiveData(data.fd))
            return false;
    } else {
        std::string command;
        if (!OpenDataListener(listener.fd, command) || !Execute(command))
            return false;
    }
    if (!SendLine("STOR " + serverName) || !ReadReply())
        return false;
    if (m_replyClass < 1 || m_replyClass > 3)
        return false;
    if (!m_options.passive && !AcceptData(listener.fd, data.fd)) {
        m_status = kNetworkError;
        return false;
    }
    listener.Close();
    if (m_options.tls != vesper::FtpTls::None && !StartTls(data, false)) {
        m_status = kNetworkError;
        return false;
    }

    int copied = SendFileData(data, file.file, length);
    if (copied < 0) {
        m_status = kFileError;
        return false;
    }
    // End of data: the server now sends its final reply. A stalled or
    // cancelled copy is cut off without waiting for the server.
    if (copied == 0 || (m_progress && m_progress->ProgressCancelled()))
        data.Close();
    else
        FinishData(data);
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

namespace vesper {

void EnsureRemotePath(IPublishTransport& link, const std::string& root, const std::string& path)
{
    std::string current = TrimOneSlash(root);
    for (const std::string& level : RemotePathLevels(path)) {
        std::string next = current + "/" + level;
        if (!link.ChangeDir("/" + next) && !link.MakeDir("/" + next)) {
            std::string shown = !next.empty() && next.front() == '/' ? next.substr(1) : next;
            ShowMessage("Can not make the path!\n" + shown);
            return;
        }
        current = next;
    }
}

void CallTransportPump()
{
    if (GlobalPump())
        GlobalPump()();
}

} // namespace vesper
