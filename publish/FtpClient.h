#pragma once
// The program's own minimal FTP client (RFC 959 subset): log on, run single
// commands, upload files in image type over data connections (one per
// file), test for a server file with RNFR, make server folders.
//
// Options a server's settings may ask for: passive mode (EPSV, then PASV;
// else active mode with PORT, or EPRT over IPv6) and FTPS (RFC 4217),
// explicit (AUTH TLS after the greeting) or implicit (TLS from the first
// byte), with the control and every data connection encrypted. The client
// never falls back to clear text, and after a certificate it does not trust
// it sends nothing more.
//
// Every call blocks its caller. While it waits, the client calls the pump
// callback (the GUI keeps its windows painting with it; the CLI sets none).
// Unlike a plain blocking socket, no wait lasts for ever: a wait ends with
// "Network error" after kNetworkTimeoutMs without progress, or as soon as
// the user cancels the attached progress window.

#include <cstdio>
#include <functional>
#include <string>

#include "publish/FtpReply.h"
#include "publish/TlsStream.h"
#include "publish/Transport.h"

#include <memory>

namespace vesper {
class IUserPrompt;

enum class FtpTls { None, Explicit, Implicit };

struct FtpOptions {
    bool passive = false;
    FtpTls tls = FtpTls::None;
    std::string pinnedSha256; // lower-case hex; replaces chain and name checks
};
} // namespace vesper

class CFtpClient : public vesper::IPublishTransport {
public:
    // Connection state; SetState is the only place it changes.
    enum class State { NotConnected, Connected, LoggedOn };

    // Status texts left in m_status after a failure (besides the server's
    // own last reply line).
    static constexpr const char* kLogonFailed = "Logon failed";
    static constexpr const char* kCreateSocket = "Unable to create socket";
    static constexpr const char* kConnectFailed = "Unable to connect to server";
    static constexpr const char* kOpenLocalFile = "Unable to open file on local machine";
    static constexpr const char* kFileError = "File error";
    static constexpr const char* kNetworkError = "Network error";

    // Messages for the user when the connection is refused for its security
    // (left in m_securityFailure, with more lines after the first).
    static constexpr const char* kAuthRefused =
        "The server does not offer encrypted connections (AUTH TLS was refused).";
    static constexpr const char* kCertNotTrusted = "The server's certificate is not trusted.";
    static constexpr const char* kTlsFailed = "The encrypted connection could not be set up.";

    static constexpr int kNetworkTimeoutMs = 60 * 1000; // without any progress
    static constexpr size_t kBlockSize = 4096;          // upload block, bytes

    using PumpCallback = std::function<void()>;

    CFtpClient();
    ~CFtpClient() override; // frees the connection, sends nothing
    CFtpClient(const CFtpClient&) = delete;
    CFtpClient& operator=(const CFtpClient&) = delete;

    // Process-wide pump the GUI installs once: called repeatedly while a
    // client waits. An empty function removes it.
    static void SetPumpCallback(PumpCallback pump);

    // Passive mode and encryption for the next Connect/LogOn.
    void SetOptions(const vesper::FtpOptions& options) { m_options = options; }

    bool LogOn(const std::string& host, int port, const std::string& user,
               const std::string& password, const std::string& account);
    void LogOff();
    bool Execute(const std::string& command);
    bool SendLine(const std::string& line);
    bool ReadReply();
    bool ReadLine();
    bool Connect(const std::string& host, int port);
    void Disconnect();
    bool PutFile(const std::string& serverName, const std::string& localPath) override;
    bool ProbeFile(const std::string& serverName) override;

    // The publishing steps (IPublishTransport): CWD and MKD.
    bool LogOn(const std::string& host, int port, const std::string& user,
               const std::string& password) override
    {
        return LogOn(host, port, user, password, "");
    }
    std::string LogOnFailure() const override { return m_securityFailure; }
    bool IsConnected() const override { return m_state != State::NotConnected; }
    bool ChangeDir(const std::string& path) override { return Execute("CWD " + path); }
    bool MakeDir(const std::string& path) override { return Execute("MKD " + path); }

    // The progress window of uploads: the prompt's progress operations
    // (position, pump, cancel, hide). Not owned.
    void AttachProgress(vesper::IUserPrompt* progress, int low, int high) override;
    void SetProgressRange(int low, int high) override;
    void HideProgress();

    static void EnsureRemotePath(CFtpClient& client, const std::string& root, const std::string& path)
    {
        vesper::EnsureRemotePath(client, root, path);
    }

    State GetState() const { return m_state; }
    // Shortens every wait (tests; the default is kNetworkTimeoutMs).
    void SetTimeout(int milliseconds) override { m_timeoutMs = milliseconds; }

    std::string m_status;
    vesper::IUserPrompt* m_progress = nullptr;
    int m_progressLow = 0;
    int m_progressHigh = 100;
    int m_replyClass = 0; // first digit of the last non-empty reply line
    // Set when the log-on failed for the connection's security: the message
    // to show instead of a plain log-on failure ("" otherwise).
    std::string m_securityFailure;
    // SHA-256 (lower-case hex) of the certificate the server presented,
    // trusted or not ("" before a TLS handshake).
    std::string m_peerCertSha256;

private:
    enum class Wait { Ready, TimedOut, Cancelled, Failed };
    // A socket, with TLS over it once StartTls has run.
    struct Link {
        int fd = -1;
        vesper::CTlsStream tls;
        ~Link() { Close(); }
        void Close();
    };
    Wait WaitFor(int fd, short events, int timeoutMs = -1);
    Wait SendAll(Link& link, const char* data, size_t size, int flags = 0);
    Wait Receive(Link& link, char* data, size_t size, size_t& got);
    bool StartTls(Link& link, bool control);
    bool FailSecurity(const std::string& message);
    void FinishData(Link& data);
    void SetState(State state);
    bool OpenPassiveData(int& data);
    bool OpenDataListener(int& listener, std::string& command);
    bool AcceptData(int listener, int& data);
    int SendFileData(Link& data, std::FILE* file, long long length);

    Link m_control; // control connection, non-blocking
    vesper::FtpOptions m_options;
    std::string m_host; // as given to Connect: what the certificate must name
    std::unique_ptr<vesper::CTlsContext> m_tlsContext;
    vesper::CReplyLineBuffer m_in; // received control bytes, split into lines
    State m_state = State::NotConnected;
    int m_timeoutMs = kNetworkTimeoutMs;
};
