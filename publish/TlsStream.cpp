/*
 * Wraps OpenSSL for a client TLS connection on a socket the caller owns. CTlsContext builds the
 * client context and reads the trust store once. Each CTlsStream is prepared by Begin, driven by
 * Handshake, Write, Read and SendCloseNotify, and dropped by Free. Each I/O call clears OpenSSL's
 * error queue first, so Result, which maps SSL_get_error onto Io, reads only that call's failure.
 * PeerTrusted decides trust after the handshake, and a session taken from one stream can be passed
 * to another stream's Begin for resumption.
 */
#include "publish/TlsStream.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace vesper {

namespace {

bool IsAddressLiteral(const std::string& host)
{
    unsigned char buf[16];
    // Sixteen bytes hold an IPv6 address. An address literal is checked as an IP in the
    // certificate and is never sent as SNI.
    return ::inet_pton(AF_INET, host.c_str(), buf) == 1 || ::inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

std::string Hex(const unsigned char* bytes, unsigned size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < size; ++i) {
        // Each byte gives two lower-case digits, high nibble first: 0xA5 gives "a5", the form
        // NormalizeSha256 produces for the comparison in PeerTrusted.
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::string OpenSslErrorText()
{
    // Only the earliest queued error is reported, and the queue is then emptied so a later call
    // does not see stale entries.
    unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return {};
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

} // namespace

CTlsContext::CTlsContext()
{
    m_ctx = SSL_CTX_new(TLS_client_method());
    if (!m_ctx)
        return;
    SSL_CTX_set_min_proto_version(m_ctx, TLS1_2_VERSION);
    // Verification results are read after the handshake (PeerTrusted), so
    // that the caller can report the certificate and offer to trust it.
    SSL_CTX_set_verify(m_ctx, SSL_VERIFY_NONE, nullptr);
    SSL_CTX_set_default_verify_paths(m_ctx);
    // Data connections resume the control connection's session.
    SSL_CTX_set_session_cache_mode(m_ctx, SSL_SESS_CACHE_CLIENT);
}

CTlsContext::~CTlsContext() { SSL_CTX_free(m_ctx); }

bool CTlsStream::Begin(const CTlsContext& context, int fd, const std::string& host, ssl_session_st* resume)
{
    // Freeing first keeps a second Begin from leaking the earlier SSL object.
    Free();
    ERR_clear_error();
    if (!context.Get() || !(m_ssl = SSL_new(context.Get()))) {
        m_error = OpenSslErrorText();
        return false;
    }
    bool ok = SSL_set_fd(m_ssl, fd) == 1;
    if (ok && IsAddressLiteral(host)) {
        ok = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_ssl), host.c_str()) == 1;
    } else if (ok) {
        ok = SSL_set_tlsext_host_name(m_ssl, host.c_str()) == 1 && SSL_set1_host(m_ssl, host.c_str()) == 1;
    }
    // SSL_set_session keeps its own reference, so the caller still frees `resume` with
    // FreeSession.
    if (ok && resume)
        ok = SSL_set_session(m_ssl, resume) == 1;
    if (!ok) {
        m_error = OpenSslErrorText();
        Free();
        return false;
    }
    // The first Handshake, Read or Write then acts as the client side.
    SSL_set_connect_state(m_ssl);
    return true;
}

void CTlsStream::Free()
{
    if (m_ssl)
        SSL_free(m_ssl); // without SSL_shutdown: nothing more is sent
    m_ssl = nullptr;
}

CTlsStream::Io CTlsStream::Result(int ret)
{
    const int err = SSL_get_error(m_ssl, ret);
    switch (err) {
    case SSL_ERROR_WANT_READ:
        return Io::WantRead;
    case SSL_ERROR_WANT_WRITE:
        return Io::WantWrite;
    case SSL_ERROR_ZERO_RETURN:
        return Io::Closed;
    case SSL_ERROR_SYSCALL:
        // An interrupted or would-block system call is reported as WantRead, so the caller waits
        // and retries.
        if (errno == EINTR || errno == EAGAIN)
            return Io::WantRead;
        m_error = OpenSslErrorText();
        if (m_error.empty())
            m_error = "the connection was closed";
        // A return of 0 means the peer closed without close_notify, which counts as Closed rather
        // than Failed.
        return ret == 0 ? Io::Closed : Io::Failed;
    default:
        m_error = OpenSslErrorText();
        return Io::Failed;
    }
}

CTlsStream::Io CTlsStream::Handshake()
{
    ERR_clear_error();
    const int ret = SSL_do_handshake(m_ssl);
    if (ret == 1)
        return Io::Done;
    const Io io = Result(ret);
    // A close during the handshake counts as a failure because no connection was ever made.
    return io == Io::Closed ? Io::Failed : io;
}

CTlsStream::Io CTlsStream::Write(const char* data, size_t size, size_t& written)
{
    ERR_clear_error();
    written = 0;
    const int ret = SSL_write_ex(m_ssl, data, size, &written);
    return ret == 1 ? Io::Done : Result(ret);
}

CTlsStream::Io CTlsStream::Read(char* data, size_t size, size_t& got)
{
    ERR_clear_error();
    got = 0;
    const int ret = SSL_read_ex(m_ssl, data, size, &got);
    return ret == 1 ? Io::Done : Result(ret);
}

CTlsStream::Io CTlsStream::SendCloseNotify()
{
    ERR_clear_error();
    const int ret = SSL_shutdown(m_ssl);
    // SSL_shutdown returns 0 once close_notify has gone but the peer's reply has not arrived, and
    // 1 when both are done; either counts as Done.
    return ret >= 0 ? Io::Done : Result(ret);
}

std::string CTlsStream::PeerSha256() const
{
    if (!m_ssl)
        return {};
    X509* cert = SSL_get1_peer_certificate(m_ssl);
    if (!cert)
        return {};
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    const bool ok = X509_digest(cert, EVP_sha256(), md, &size) == 1;
    X509_free(cert);
    // SHA-256 gives 32 bytes, so the result is 64 hex digits.
    return ok ? Hex(md, size) : std::string();
}

bool CTlsStream::PeerTrusted(const std::string& pinnedSha256, std::string& reason) const
{
    const std::string actual = PeerSha256();
    if (actual.empty()) {
        reason = "the server sent no certificate";
        return false;
    }
    if (!pinnedSha256.empty()) {
        // A matching pin decides alone, even when the chain or the name would fail.
        if (actual == pinnedSha256)
            return true;
        reason = "fingerprint mismatch";
        return false;
    }
    // This result also covers the host or address check set up in Begin.
    const long result = SSL_get_verify_result(m_ssl);
    if (result == X509_V_OK)
        return true;
    reason = X509_verify_cert_error_string(result);
    return false;
}

ssl_session_st* CTlsStream::TakeSession() const { return m_ssl ? SSL_get1_session(m_ssl) : nullptr; }

void CTlsStream::FreeSession(ssl_session_st* session) { SSL_SESSION_free(session); }

std::string ColonHex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i < hex.size(); ++i) {
        // A colon goes before every byte after the first: "ab12cd" becomes "AB:12:CD".
        if (i > 0 && i % 2 == 0)
            out += ':';
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(hex[i])));
    }
    return out;
}

std::string NormalizeSha256(const std::string& text)
{
    std::string hex;
    for (char c : text) {
        if (c == ':')
            continue;
        // Any character other than a hex digit or a colon rejects the whole text, while colons may
        // stand anywhere.
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return {};
        hex += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return hex.size() == 64 ? hex : std::string();
}

} // namespace vesper
