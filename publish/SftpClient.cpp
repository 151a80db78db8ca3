#include "publish/SftpClient.h"

#include "common/UserPrompt.h"
#include "publish/FtpClient.h"
#include "publish/FtpReply.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <libssh/libssh.h>
#include <libssh/sftp.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vesper {

namespace {

constexpr int kPumpSliceMs = 50;

long long NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Standard base64, padding optional; "" on any other character.
std::string DecodeBase64(const std::string& text)
{
    std::string out;
    unsigned bits = 0;
    int count = 0;
    size_t end = text.size();
    while (end > 0 && text[end - 1] == '=')
        --end;
    for (size_t i = 0; i < end; ++i) {
        const int v = Base64Value(text[i]);
        if (v < 0)
            return {};
        bits = (bits << 6) | static_cast<unsigned>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xff);
        }
    }
    return out;
}

std::string ReadSmallFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool StillOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// Each SFTP request waits for its answer. A server that sends its answer
// behind unacknowledged bytes of its own (Nagle) would wait for our delayed
// acknowledgement, up to 40 ms per request: acknowledge at once. The kernel
// drops back to delayed acknowledgements by itself, so this is renewed
// before every request.
void AcknowledgeAtOnce(int fd)
{
    const int on = 1;
    if (fd >= 0)
        ::setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
}

} // namespace

std::string ParseSshFingerprint(const std::string& text)
{
    std::string t = text;
    if (t.size() == 64) {
        std::string raw;
        for (size_t i = 0; i < 64; i += 2) {
            char* end = nullptr;
            const std::string pair = t.substr(i, 2);
            const long v = std::strtol(pair.c_str(), &end, 16);
            if (end != pair.c_str() + 2)
                return {};
            raw += static_cast<char>(v);
        }
        return raw;
    }
    if (t.rfind("SHA256:", 0) == 0)
        t.erase(0, 7);
    const std::string raw = t.size() >= 43 && t.size() <= 44 ? DecodeBase64(t) : std::string();
    return raw.size() == 32 ? raw : std::string();
}

bool KeyTextIsEncrypted(const std::string& text)
{
    if (text.find("ENCRYPTED") != std::string::npos) // PEM forms
        return true;
    const std::string begin = "-----BEGIN OPENSSH PRIVATE KEY-----";
    const size_t at = text.find(begin);
    if (at == std::string::npos)
        return false;
    std::string body;
    for (size_t i = at + begin.size(); i < text.size() && text[i] != '-'; ++i)
        if (Base64Value(text[i]) >= 0 || text[i] == '=')
            body += text[i];
    // "openssh-key-v1\0", then the cipher's name as a 32-bit length and text.
    const std::string raw = DecodeBase64(body.substr(0, 64));
    const size_t magic = 15;
    if (raw.size() < magic + 4 || raw.compare(0, magic, std::string("openssh-key-v1\0", magic)) != 0)
        return false;
    const size_t length = (static_cast<unsigned char>(raw[magic]) << 24) |
                          (static_cast<unsigned char>(raw[magic + 1]) << 16) |
                          (static_cast<unsigned char>(raw[magic + 2]) << 8) |
                          static_cast<unsigned char>(raw[magic + 3]);
    return raw.compare(magic + 4, length, "none") != 0 || length != 4;
}

CSftpClient::CSftpClient(SftpOptions options)
    : m_options(std::move(options)), m_timeoutMs(CFtpClient::kNetworkTimeoutMs)
{
}

CSftpClient::~CSftpClient() { Free(); }

void CSftpClient::AttachProgress(IUserPrompt* progress, int low, int high)
{
    m_progress = progress;
    SetProgressRange(low, high);
}

void CSftpClient::SetProgressRange(int low, int high)
{
    m_progressLow = low;
    m_progressHigh = high;
}

// ---- waiting ---------------------------------------------------------------

// Runs `work` on a worker thread and waits for it. An upload (m_length >= 0)
// stops by itself after the write in flight when the user cancels; any other
// step is cut off at once. Without progress for the time limit, the socket
// is shut down, which ends any blocked call.
CSftpClient::Wait CSftpClient::RunBlocking(const std::function<void()>& work)
{
    m_done = false;
    m_lastProgress = NowMs();
    m_stopTransfer = false;
    m_aborted = false;
    const bool cancelledBefore = m_progress && m_progress->ProgressCancelled();
    std::thread worker([&] {
        AcknowledgeAtOnce(m_fd);
        work();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
        m_wake.notify_all();
    });
    Wait result = Wait::Done;
    long long shown = -1;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_wake.wait_for(lock, std::chrono::milliseconds(kPumpSliceMs),
                                [&] { return m_done || (m_length >= 0 && m_sent != shown); }) &&
                m_done)
                break;
        }
        // Each write shows its progress, as each block of the FTP client does.
        const long long sent = m_sent;
        if (m_progress && m_length >= 0 && sent != shown) {
            shown = sent;
            m_progress->ProgressPos(ProgressPosition(m_progressLow, m_progressHigh, sent, m_length));
            m_progress->Pump();
        }
        CallTransportPump();
        if (result == Wait::Done && m_progress && !cancelledBefore && m_progress->ProgressCancelled()) {
            result = Wait::Cancelled;
            m_stopTransfer = true;
            if (m_length < 0)
                Abort();
        }
        if (result != Wait::TimedOut && NowMs() - m_lastProgress > m_timeoutMs) {
            result = Wait::TimedOut;
            Abort();
        }
    }
    worker.join();
    if (m_progress && m_length >= 0 && m_sent != shown)
        m_progress->ProgressPos(ProgressPosition(m_progressLow, m_progressHigh, m_sent, m_length));
    return result;
}

void CSftpClient::Abort()
{
    m_aborted = true;
    const int fd = m_fd;
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
}

// Forgets the connection. After a failure nothing more is sent: no
// disconnect message, the socket is just closed.
void CSftpClient::Free()
{
    if (m_sftp)
        sftp_free(m_sftp);
    m_sftp = nullptr;
    if (m_session)
        ssh_free(m_session);
    m_session = nullptr;
    const int fd = m_fd.exchange(-1);
    if (fd >= 0 && StillOpen(fd))
        ::close(fd);
}

// ---- log-on ----------------------------------------------------------------

// Reads the key file before anything goes to the network; a key with a
// passphrase asks for it through the prompt.
bool CSftpClient::LoadKey(ssh_key_struct*& key)
{
    key = nullptr;
    if (m_options.keyFile.empty())
        return true;
    const std::string text = ReadSmallFile(m_options.keyFile);
    std::string passphrase;
    if (KeyTextIsEncrypted(text)) {
        if (!UserPrompt().AskPassphrase("Passphrase of the key file " + m_options.keyFile + ":", passphrase) ||
            passphrase.empty()) {
            m_securityFailure = kNeedsPassphrase;
            return false;
        }
    }
    if (ssh_pki_import_privkey_file(m_options.keyFile.c_str(), passphrase.empty() ? nullptr : passphrase.c_str(),
                                    nullptr, nullptr, &key) == SSH_OK)
        return true;
    key = nullptr;
    m_securityFailure = passphrase.empty() ? "The key file " + m_options.keyFile + " is not a private key."
                                           : std::string(kBadPassphrase);
    return false;
}

bool CSftpClient::CheckHostKey()
{
    ssh_key serverKey = nullptr;
    if (ssh_get_server_publickey(m_session, &serverKey) != SSH_OK)
        return false;
    unsigned char* hash = nullptr;
    size_t length = 0;
    const bool hashed = ssh_get_publickey_hash(serverKey, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) == 0;
    ssh_key_free(serverKey);
    if (!hashed)
        return false;
    const std::string raw(reinterpret_cast<const char*>(hash), length);
    char* printed = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
    m_hostKeyFingerprint = printed ? printed : "";
    ssh_string_free_char(printed);
    ssh_clean_pubkey_hash(&hash);

    const char* refusal = nullptr;
    if (!m_options.pinnedSha256.empty()) {
        if (raw != m_options.pinnedSha256)
            refusal = kHostKeyChanged;
    } else {
        switch (ssh_session_is_known_server(m_session)) {
        case SSH_KNOWN_HOSTS_OK:
            break;
        case SSH_KNOWN_HOSTS_CHANGED:
        case SSH_KNOWN_HOSTS_OTHER:
            refusal = kHostKeyChanged;
            break;
        default:
            refusal = kHostKeyUnknown;
            break;
        }
    }
    if (!refusal)
        return true;
    m_securityFailure = std::string(refusal) + "\n" + m_hostKeyFingerprint;
    return false;
}

bool CSftpClient::Authenticate(ssh_key_struct* key, const std::string& password)
{
    if (key)
        return ssh_userauth_publickey(m_session, nullptr, key) == SSH_AUTH_SUCCESS;
    const char* agent = std::getenv("SSH_AUTH_SOCK");
    if (agent && *agent && ssh_userauth_agent(m_session, nullptr) == SSH_AUTH_SUCCESS)
        return true;
    return !password.empty() && ssh_userauth_password(m_session, nullptr, password.c_str()) == SSH_AUTH_SUCCESS;
}

bool CSftpClient::LogOn(const std::string& host, int port, const std::string& user,
                        const std::string& password)
{
    Free();
    m_securityFailure.clear();
    m_hostKeyFingerprint.clear();
    m_cwd = "/";
    m_length = -1;
    m_status = CFtpClient::kConnectFailed;
    if (port <= 0 || port > 65535)
        return false;
    ssh_key key = nullptr;
    if (!LoadKey(key))
        return false;
    struct KeyGuard {
        ssh_key& key;
        ~KeyGuard() { ssh_key_free(key); }
    } keyGuard{key};

    const std::string name =
        host.size() > 2 && host.front() == '[' && host.back() == ']' ? host.substr(1, host.size() - 2) : host;
    // The connection: our own socket, so that a wait can always cut it off.
    bool connected = false;
    Wait w = RunBlocking([&] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (::getaddrinfo(name.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
            return;
        for (addrinfo* a = found; a && !connected && !m_aborted; a = a->ai_next) {
            const int fd = ::socket(a->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0)
                continue;
            m_fd = fd;
            connected = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0;
            // A connect in progress is watched in slices, so that Abort ends it.
            while (!connected && !m_aborted && (errno == EINPROGRESS || errno == EINTR)) {
                pollfd p{fd, POLLOUT, 0};
                if (::poll(&p, 1, kPumpSliceMs) <= 0) {
                    errno = EINPROGRESS;
                    continue;
                }
                int err = 0;
                socklen_t len = sizeof err;
                connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
                break;
            }
            if (connected) {
                ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
                // Each SFTP write waits for its answer: small packets must not
                // wait for acknowledgements.
                const int on = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            }
            else
                ::close(m_fd.exchange(-1));
        }
        ::freeaddrinfo(found);
    });
    if (w != Wait::Done || !connected) {
        Free();
        return false;
    }

    m_session = ssh_new();
    if (!m_session) {
        Free();
        return false;
    }
    const char* home = std::getenv("HOME");
    const std::string knownHosts = std::string(home ? home : "") + "/.ssh/known_hosts";
    const int fd = m_fd;
    const long timeoutSeconds = m_timeoutMs / 1000 + 1;
    const bool noConfig = false;
    const unsigned portNumber = static_cast<unsigned>(port);
    ssh_options_set(m_session, SSH_OPTIONS_FD, &fd);
    ssh_options_set(m_session, SSH_OPTIONS_HOST, name.c_str());
    ssh_options_set(m_session, SSH_OPTIONS_PORT, &portNumber);
    ssh_options_set(m_session, SSH_OPTIONS_USER, user.c_str());
    ssh_options_set(m_session, SSH_OPTIONS_KNOWNHOSTS, knownHosts.c_str());
    ssh_options_set(m_session, SSH_OPTIONS_TIMEOUT, &timeoutSeconds);
    ssh_options_set(m_session, SSH_OPTIONS_PROCESS_CONFIG, &noConfig);

    m_status = CFtpClient::kNetworkError;
    int handshake = SSH_ERROR;
    if (RunBlocking([&] { handshake = ssh_connect(m_session); }) != Wait::Done || handshake != SSH_OK) {
        Free();
        return false;
    }
    if (!CheckHostKey()) {
        Free();
        return false;
    }
    bool accepted = false;
    if (RunBlocking([&] { accepted = Authenticate(key, password); }) != Wait::Done) {
        Free();
        return false;
    }
    if (!accepted) {
        m_status = CFtpClient::kLogonFailed;
        LogOff();
        return false;
    }
    bool ready = false;
    if (RunBlocking([&] {
            m_sftp = sftp_new(m_session);
            ready = m_sftp && sftp_init(m_sftp) == SSH_OK;
        }) != Wait::Done ||
        !ready) {
        Free();
        return false;
    }
    m_status.clear();
    return true;
}

void CSftpClient::LogOff()
{
    if (m_session && m_fd >= 0)
        RunBlocking([this] {
            // The SFTP channel goes first: the disconnect frees it.
            if (m_sftp)
                sftp_free(m_sftp);
            m_sftp = nullptr;
            ssh_disconnect(m_session);
        });
    Free();
}

// ---- folders and files -----------------------------------------------------

std::string CSftpClient::ServerPath(const std::string& name) const
{
    return m_cwd == "/" ? "/" + name : m_cwd + "/" + name;
}

bool CSftpClient::ChangeDir(const std::string& path)
{
    if (!m_sftp)
        return false;
    bool isDir = false;
    if (RunBlocking([&] {
            sftp_attributes a = sftp_stat(m_sftp, path.c_str());
            isDir = a && a->type == SSH_FILEXFER_TYPE_DIRECTORY;
            sftp_attributes_free(a);
        }) != Wait::Done)
        return false;
    if (isDir)
        m_cwd = path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
    return isDir;
}

bool CSftpClient::MakeDir(const std::string& path)
{
    if (!m_sftp)
        return false;
    bool made = false;
    return RunBlocking([&] { made = sftp_mkdir(m_sftp, path.c_str(), 0755) == 0; }) == Wait::Done && made;
}

bool CSftpClient::ProbeFile(const std::string& name)
{
    if (!m_sftp)
        return false;
    bool exists = false;
    const std::string path = ServerPath(name);
    return RunBlocking([&] {
               sftp_attributes a = sftp_stat(m_sftp, path.c_str());
               exists = a != nullptr;
               sftp_attributes_free(a);
           }) == Wait::Done &&
           exists;
}

bool CSftpClient::PutFile(const std::string& name, const std::string& localPath)
{
    std::FILE* file = std::fopen(localPath.c_str(), "rb");
    struct stat st{};
    if (!file || ::fstat(::fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
        if (file)
            std::fclose(file);
        m_status = CFtpClient::kOpenLocalFile;
        return false;
    }
    if (!m_sftp) {
        std::fclose(file);
        m_status = CFtpClient::kNetworkError;
        return false;
    }
    const std::string path = ServerPath(name);
    bool sent = false;
    bool readError = false;
    m_sent = 0;
    m_length = st.st_size;
    const Wait w = RunBlocking([&] {
        sftp_file remote = sftp_open(m_sftp, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (!remote)
            return;
        std::string block(kWriteSize, '\0');
        bool written = true;
        while (written && !m_stopTransfer) {
            const size_t got = std::fread(block.data(), 1, block.size(), file);
            if (got == 0) {
                readError = std::ferror(file) != 0;
                break;
            }
            AcknowledgeAtOnce(m_fd);
            written = sftp_write(remote, block.data(), got) == static_cast<ssize_t>(got);
            if (written) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_sent += static_cast<long long>(got);
                m_lastProgress = NowMs();
                m_wake.notify_all();
            }
        }
        AcknowledgeAtOnce(m_fd);
        const bool closed = sftp_close(remote) == SSH_NO_ERROR;
        sent = written && closed && !readError && !m_stopTransfer;
    });
    m_length = -1;
    std::fclose(file);
    if (readError) {
        m_status = CFtpClient::kFileError;
        return false;
    }
    m_status = sent && w == Wait::Done ? "" : CFtpClient::kNetworkError;
    if (w == Wait::TimedOut)
        Free(); // the socket is gone; nothing more can be said to the server
    return sent && w == Wait::Done;
}

} // namespace vesper
