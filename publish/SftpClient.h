#pragma once
// The publishing steps over SFTP, through libssh.
//
// libssh's SFTP calls block, so each step runs on a worker thread while the
// caller waits the way the FTP client does: pumping, watching the progress
// window's cancel and the time limit without progress. A wait that must end
// early shuts the socket down, which ends the blocked call; the connection
// is then given up.
//
// The server's host key is checked before any credential is offered:
// against a pinned SHA-256 when one is given, else against
// $HOME/.ssh/known_hosts (plain or hashed entries; nothing is ever written
// there). Log-in by a key file, else the SSH agent when one runs, else the
// password.

#include "publish/Transport.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

struct ssh_session_struct;
struct sftp_session_struct;
struct ssh_key_struct;

namespace vesper {

struct SftpOptions {
    std::string keyFile;     // "" = the agent, then the password
    std::string pinnedSha256; // raw 32 bytes of the host key's SHA-256, or ""
};

// A host key fingerprint as the user may give it ("SHA256:" + base64 as
// OpenSSH prints it, the bare base64, or 64 hex digits) as its 32 raw bytes;
// "" when it is none of these.
std::string ParseSshFingerprint(const std::string& text);
// True when the private key file's text says it is encrypted.
bool KeyTextIsEncrypted(const std::string& text);

class CSftpClient : public IPublishTransport {
public:
    static constexpr const char* kHostKeyUnknown = "The server's host key is not known.";
    static constexpr const char* kHostKeyChanged = "WARNING: the server's host key has changed.";
    static constexpr const char* kNeedsPassphrase = "The key file needs a passphrase.";
    static constexpr const char* kBadPassphrase = "The key file could not be opened with that passphrase.";
    static constexpr int kDefaultPort = 22;
    static constexpr size_t kWriteSize = 32 * 1024; // one SFTP write, one progress step

    explicit CSftpClient(SftpOptions options);
    ~CSftpClient() override;
    CSftpClient(const CSftpClient&) = delete;
    CSftpClient& operator=(const CSftpClient&) = delete;

    void SetTimeout(int milliseconds) override { m_timeoutMs = milliseconds; }
    void AttachProgress(IUserPrompt* progress, int low, int high) override;
    void SetProgressRange(int low, int high) override;

    bool LogOn(const std::string& host, int port, const std::string& user,
               const std::string& password) override;
    std::string LogOnFailure() const override { return m_securityFailure; }
    bool IsConnected() const override { return m_session != nullptr; }
    void LogOff() override;

    bool ChangeDir(const std::string& path) override;
    bool MakeDir(const std::string& path) override;
    bool ProbeFile(const std::string& name) override;
    bool PutFile(const std::string& name, const std::string& localPath) override;

    std::string m_status;          // what went wrong last (for logs and tests)
    std::string m_securityFailure; // see LogOnFailure
    std::string m_hostKeyFingerprint; // "SHA256:..." of the server's key, once seen

private:
    enum class Wait { Done, TimedOut, Cancelled };
    Wait RunBlocking(const std::function<void()>& work);
    void Abort();
    void Free();
    bool LoadKey(ssh_key_struct*& key);
    bool CheckHostKey();
    bool Authenticate(ssh_key_struct* key, const std::string& password);
    std::string ServerPath(const std::string& name) const;

    SftpOptions m_options;
    ssh_session_struct* m_session = nullptr;
    sftp_session_struct* m_sftp = nullptr;
    std::atomic<int> m_fd{-1};
    std::string m_cwd = "/";
    int m_timeoutMs;
    IUserPrompt* m_progress = nullptr;
    int m_progressLow = 0;
    int m_progressHigh = 100;

    // Shared with the worker of the step in progress.
    std::atomic<long long> m_sent{0};      // bytes of the file being sent
    long long m_length = -1;               // its size; -1: no upload running
    std::atomic<long long> m_lastProgress{0}; // steady-clock ms of the last progress
    std::atomic<bool> m_stopTransfer{false};  // the user cancelled an upload
    std::atomic<bool> m_aborted{false};       // the wait gave up: stop connecting
    std::mutex m_mutex;                       // guards m_done
    std::condition_variable m_wake;           // the worker finished or made progress
    bool m_done = false;
};

} // namespace vesper
