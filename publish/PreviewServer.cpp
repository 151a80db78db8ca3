#include "publish/PreviewServer.h"

#include "common/Paths.h"

#include <microhttpd.h>

#include <arpa/inet.h>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesper {
namespace {

constexpr unsigned kConnectionLimit = 64;     // a page and its pictures, several tabs
constexpr unsigned kConnectionTimeoutS = 30;  // idle keep-alive connections are closed
// The longest file name that FileNameOfPath lets through.
constexpr size_t kMaxFileName = 255;
constexpr size_t kTokenBytes = 16;            // 128 random bits: not to be guessed

struct ContentType {
    const char* ending;
    const char* type;
};
const ContentType kContentTypes[] = {
    {"html", "text/html"},   {"htm", "text/html"},          {"gif", "image/gif"},
    {"jpg", "image/jpeg"},   {"jpeg", "image/jpeg"},        {"bmp", "image/bmp"},
    {"gsm", "audio/x-gsm"},  {"wav", "audio/wav"},          {"au", "audio/basic"},
    {"jar", "application/java-archive"}, {"cab", "application/vnd.ms-cab-compressed"},
    {"css", "text/css"},     {"js", "text/javascript"},     {"mpg", "video/mpeg"},
    {"avi", "video/x-msvideo"},
};

// Loopback only: 127.0.0.0/8 and ::1.
MHD_Result AcceptLoopback(void*, const sockaddr* addr, socklen_t len)
{
    // The length is checked before the cast, so a short address is never read as a sockaddr_in.
    if (addr->sa_family == AF_INET && len >= socklen_t(sizeof(sockaddr_in))) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(addr);
        return (ntohl(in->sin_addr.s_addr) >> 24) == 127 ? MHD_YES : MHD_NO;
    }
    if (addr->sa_family == AF_INET6 && len >= socklen_t(sizeof(sockaddr_in6))) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(addr);
        return IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr) ? MHD_YES : MHD_NO;
    }
    return MHD_NO;
}

MHD_Result Reply(MHD_Connection* c, unsigned status, const char* text, const char* allow = nullptr)
{
    // PERSISTENT leaves the text where it is, so callers pass string literals, which outlive the
    // response.
    MHD_Response* r = MHD_create_response_from_buffer(std::strlen(text), const_cast<char*>(text),
                                                      MHD_RESPMEM_PERSISTENT);
    if (!r)
        return MHD_NO;
    MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, "text/plain");
    if (allow)
        MHD_add_response_header(r, MHD_HTTP_HEADER_ALLOW, allow);
    const MHD_Result result = MHD_queue_response(c, status, r);
    // The queued response keeps its own reference; this drops only the local one.
    MHD_destroy_response(r);
    return result;
}

// The file's bytes; the descriptor belongs to the response from here on.
MHD_Result ReplyFile(MHD_Connection* c, int fd, uint64_t size, const char* type)
{
    MHD_Response* r = MHD_create_response_from_fd64(size, fd);
    if (!r) {
        ::close(fd);
        return MHD_NO;
    }
    MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, type);
    // Every preview replaces the folder's files: never show an older one.
    MHD_add_response_header(r, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    MHD_add_response_header(r, "X-Content-Type-Options", "nosniff");
    const MHD_Result result = MHD_queue_response(c, MHD_HTTP_OK, r);
    MHD_destroy_response(r);
    return result;
}

MHD_Result HandleRequest(void* cls, MHD_Connection* c, const char* url, const char* method,
                         const char*, const char*, size_t* uploadSize, void**)
{
    const auto& server = *static_cast<const CPreviewServer*>(cls);
    // The checks run cheapest first: method, then body, then Host, and only then the file system.
    if (std::strcmp(method, MHD_HTTP_METHOD_GET) != 0 && std::strcmp(method, MHD_HTTP_METHOD_HEAD) != 0)
        return Reply(c, MHD_HTTP_METHOD_NOT_ALLOWED, "Only GET and HEAD.\n", "GET, HEAD");
    // A GET or HEAD that carries a body is refused rather than read.
    if (uploadSize && *uploadSize != 0)
        return Reply(c, MHD_HTTP_BAD_REQUEST, "No request body.\n");
    const char* host = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_HOST);
    if (!host || !server.IsOwnHost(host))
        return Reply(c, MHD_HTTP_FORBIDDEN, "Unknown host.\n");

    // An absent URL counts as empty, which yields "" and so a 404.
    const std::string name = CPreviewServer::FileNameOfPath(url ? url : "", server.Token());
    if (name.empty())
        return Reply(c, MHD_HTTP_NOT_FOUND, "Not found.\n");
    // No link is followed: the folder's own files only.
    const int fd = ::open((server.Folder() + name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st{};
    // fstat on the open descriptor tests the very file that will be sent. Directories, FIFOs and
    // devices get the same 404 as a missing file.
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        return Reply(c, MHD_HTTP_NOT_FOUND, "Not found.\n");
    }
    return ReplyFile(c, fd, uint64_t(st.st_size), CPreviewServer::ContentTypeOf(name));
}

// kTokenBytes from the system's random source as hex; "" when it fails.
std::string RandomToken()
{
    unsigned char bytes[kTokenBytes];
    // A short or failed read gives "", and then Start fails instead of running without a token.
    if (::getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes))
        return {};
    static const char kHex[] = "0123456789abcdef";
    std::string token;
    // Each byte gives two lowercase digits, high nibble first, so 16 bytes make 32 characters.
    for (unsigned char b : bytes) {
        token += kHex[b >> 4];
        token += kHex[b & 15];
    }
    return token;
}

// Characters left as they are in a URL path; everything else is %XX.
bool IsUnreservedPathChar(unsigned char ch)
{
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
           std::strchr("-._~!$&'()*+,;=:@", ch) != nullptr;
}

} // namespace

CPreviewServer::~CPreviewServer() { Stop(); }

bool CPreviewServer::Start(const std::string& folder)
{
    // A running daemon is stopped first. The new token means that addresses from the previous run
    // no longer match.
    Stop();
    m_token = RandomToken();
    if (m_token.empty())
        return false;
    // Folder and token are set before the daemon starts, so its thread sees them from the first
    // request on.
    m_folder = folder;
    if (m_folder.empty() || m_folder.back() != '/')
        m_folder += '/';

    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = 0; // the system picks a free port
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_daemon = MHD_start_daemon(
        MHD_USE_AUTO_INTERNAL_THREAD, 0, AcceptLoopback, nullptr, HandleRequest, this,
        MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&addr),
        MHD_OPTION_CONNECTION_LIMIT, kConnectionLimit,
        MHD_OPTION_CONNECTION_TIMEOUT, kConnectionTimeoutS,
        MHD_OPTION_END);
    if (!m_daemon)
        return false;
    const MHD_DaemonInfo* info = MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_BIND_PORT);
    // The port actually bound is read back because 0 was asked for. AddressOf and IsOwnHost both
    // depend on it.
    m_port = info ? info->port : 0;
    if (m_port == 0) {
        Stop();
        return false;
    }
    return true;
}

void CPreviewServer::Stop()
{
    // MHD_stop_daemon ends the daemon's thread before it returns, so no request is still running
    // when the members are reset.
    if (m_daemon)
        MHD_stop_daemon(m_daemon);
    m_daemon = nullptr;
    m_port = 0;
}

std::string CPreviewServer::AddressOf(const std::string& fileName) const
{
    if (!m_daemon)
        return {};
    std::string url = "http://127.0.0.1:" + std::to_string(m_port) + "/" + m_token + "/";
    static const char kHex[] = "0123456789ABCDEF";
    for (unsigned char ch : fileName) {
        if (IsUnreservedPathChar(ch)) {
            url += char(ch);
        } else {
            url += '%';
            // Escapes use uppercase hex, high nibble first, so a space (0x20) becomes %20.
            url += kHex[ch >> 4];
            url += kHex[ch & 15];
        }
    }
    return url;
}

std::string CPreviewServer::FileNameOfPath(const std::string& path, const std::string& token)
{
    const std::string prefix = "/" + token + "/";
    // A path equal to the prefix, or shorter than it, names no file. An empty token matches
    // nothing at all.
    if (token.empty() || path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0)
        return {};
    std::string name = path.substr(prefix.size());
    // One plain name: no folder, no "..", no hidden file, no NUL.
    if (name.size() > kMaxFileName || name[0] == '.' || name.find('/') != std::string::npos ||
        name.find('\\') != std::string::npos || name.find('\0') != std::string::npos)
        return {};
    return name;
}

bool CPreviewServer::IsOwnHost(const std::string& host) const
{
    const std::string port = ":" + std::to_string(m_port);
    // The Host header must match exactly, port included: "localhost:40123" passes, while
    // "localhost" or "[::1]:40123" do not.
    return host == "127.0.0.1" + port || host == "localhost" + port;
}

const char* CPreviewServer::ContentTypeOf(const std::string& fileName)
{
    // Endings are compared without case and with their dot, taking the first match in table order.
    // "PIC.JPG" gives image/jpeg, and ".htm" is not an ending of "x.html".
    for (const ContentType& t : kContentTypes)
        if (HasEndingNoCase(fileName, std::string(".") + t.ending))
            return t.type;
    // Endings not in the table, and names with no ending, are served as plain bytes.
    return "application/octet-stream";
}

} // namespace vesper
