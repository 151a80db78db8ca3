#pragma once
// TLS over one non-blocking socket, through OpenSSL, for the FTP client.
// Nothing here waits: every call does what the socket allows now and says
// whether it needs the socket readable or writable to go on, so the caller
// keeps its own waits (pumping, cancel, time limit).
//
// Verification follows what FTP programs do: the chain against OpenSSL's
// default trust store (SSL_CERT_FILE and SSL_CERT_DIR honoured) and the
// host name or address, unless a pinned SHA-256 of the certificate is
// given, which then decides alone.

#include <string>

struct ssl_ctx_st;
struct ssl_st;
struct ssl_session_st;

namespace vesper {

// A client context: the trust store is read when it is made.
class CTlsContext {
public:
    CTlsContext();
    ~CTlsContext();
    CTlsContext(const CTlsContext&) = delete;
    CTlsContext& operator=(const CTlsContext&) = delete;
    ssl_ctx_st* Get() const { return m_ctx; }

private:
    ssl_ctx_st* m_ctx = nullptr;
};

class CTlsStream {
public:
    enum class Io { Done, WantRead, WantWrite, Closed, Failed };

    CTlsStream() = default;
    ~CTlsStream() { Free(); }
    CTlsStream(const CTlsStream&) = delete;
    CTlsStream& operator=(const CTlsStream&) = delete;

    // Prepares the client side on `fd` (not owned). `host` is the name or
    // address the user gave: it goes out as SNI (names only) and is what the
    // certificate must name. `resume`, when given, is offered for resumption.
    bool Begin(const CTlsContext& context, int fd, const std::string& host, ssl_session_st* resume);
    bool Active() const { return m_ssl != nullptr; }

    Io Handshake();
    Io Write(const char* data, size_t size, size_t& written);
    Io Read(char* data, size_t size, size_t& got);
    // Sends close_notify once; Done when it has gone.
    Io SendCloseNotify();
    // Forgets the connection without sending anything more.
    void Free();

    // After the handshake: the certificate's SHA-256 (lower-case hex, "" when
    // the server sent none), and whether it is trusted, with the reason when
    // it is not. `pinnedSha256` (lower-case hex) replaces chain and name.
    std::string PeerSha256() const;
    bool PeerTrusted(const std::string& pinnedSha256, std::string& reason) const;

    // The session for resuming on another connection (a new reference the
    // caller frees with FreeSession), or null.
    ssl_session_st* TakeSession() const;
    static void FreeSession(ssl_session_st* session);

    // OpenSSL's text of the last failure, for messages.
    std::string LastError() const { return m_error; }

private:
    Io Result(int ret);

    ssl_st* m_ssl = nullptr;
    std::string m_error;
};

// "ab12..." (64 hex digits) as "AB:12:...", as certificate viewers show it.
std::string ColonHex(const std::string& hex);
// A pinned fingerprint as the user may type it (case ignored, colons
// allowed) in lower-case hex; "" when it is not 64 hex digits.
std::string NormalizeSha256(const std::string& text);

} // namespace vesper
