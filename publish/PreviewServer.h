#pragma once
// The preview served over HTTP. Browsers refuse a page opened as file:// the
// reading of other files, so a preview could never play its sounds; served
// from http://127.0.0.1:PORT/ it reads them like a published page.
//
// What it serves: GET and HEAD of the regular files directly inside one
// folder (the preview's Test folder), nothing below it, no link out of it.
// Who it serves: loopback clients only, listening on 127.0.0.1 with a port
// the system picks, and only requests whose Host names that address, so a
// web page cannot reach it through a name that resolves to 127.0.0.1. Every
// address starts with a random folder name made at Start
// ("/3f9c.../vslide.html"): other users of the machine can reach loopback
// too, and the preview folder is private to its user.
//
// libmicrohttpd (Debian's libmicrohttpd) runs it on a thread of its own, so
// it serves while the program's windows or the CLI's wait go on.

#include <atomic>
#include <cstdint>
#include <string>

struct MHD_Daemon;

namespace vesper {

class CPreviewServer {
public:
    CPreviewServer() = default;
    ~CPreviewServer();
    CPreviewServer(const CPreviewServer&) = delete;
    CPreviewServer& operator=(const CPreviewServer&) = delete;

    // Starts serving `folder` (with or without a trailing "/"). False when
    // no socket could be opened; a running server is stopped first.
    bool Start(const std::string& folder);
    void Stop();
    bool IsRunning() const { return m_daemon != nullptr; }
    uint16_t Port() const { return m_port; }

    // "http://127.0.0.1:PORT/TOKEN/" + the file name, its characters
    // escaped as a URL path needs; "" when not running.
    std::string AddressOf(const std::string& fileName) const;

    // The parts of a request, decided without a socket (tests call these).
    // `path` is the decoded request path. The file name it names below
    // "/" + token + "/", or "" when it names none that may be served.
    static std::string FileNameOfPath(const std::string& path, const std::string& token);
    // True when `host` (the Host header) names this server.
    bool IsOwnHost(const std::string& host) const;
    static const char* ContentTypeOf(const std::string& fileName);

    const std::string& Folder() const { return m_folder; }
    const std::string& Token() const { return m_token; }

private:
    MHD_Daemon* m_daemon = nullptr;
    std::atomic<uint16_t> m_port{0}; // read by the server's thread
    std::string m_folder; // with a trailing "/"
    std::string m_token;  // [32 hex digits] first part of every path
};

} // namespace vesper
