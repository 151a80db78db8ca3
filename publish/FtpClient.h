#pragma once
// The program's own minimal FTP client (RFC 959 subset): log on, run single
// commands, upload files in image type over active-mode data connections
// (one per file), test for a server file with RNFR, make server folders.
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

namespace vesper {
class IUserPrompt;
}

class CFtpClient {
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

    static constexpr int kNetworkTimeoutMs = 60 * 1000; // without any progress
    static constexpr size_t kBlockSize = 4096;          // upload block, bytes

    using PumpCallback = std::function<void()>;

    CFtpClient();
    ~CFtpClient(); // frees the connection, sends nothing
    CFtpClient(const CFtpClient&) = delete;
    CFtpClient& operator=(const CFtpClient&) = delete;

    // Process-wide pump the GUI installs once: called repeatedly while a
    // client waits. An empty function removes it.
    static void SetPumpCallback(PumpCallback pump);

    bool LogOn(const std::string& host, int port, const std::string& user,
               const std::string& password, const std::string& account);
    void LogOff();
    bool Execute(const std::string& command);
    bool SendLine(const std::string& line);
    bool ReadReply();
    bool ReadLine();
    bool Connect(const std::string& host, int port);
    void Disconnect();
    bool PutFile(const std::string& serverName, const std::string& localPath);
    bool ProbeFile(const std::string& serverName);

    // The progress window of uploads: the prompt's progress operations
    // (position, pump, cancel, hide). Not owned.
    void AttachProgress(vesper::IUserPrompt* progress, int low, int high);
    void SetProgressRange(int low, int high);
    void HideProgress();

    // Makes sure every level of root/path exists on the server; shows
    // "Can not make the path!" for the first level it cannot make.
    static void EnsureRemotePath(CFtpClient& client, const std::string& root,
                                 const std::string& path);

    State GetState() const { return m_state; }
    // Shortens every wait (tests; the default is kNetworkTimeoutMs).
    void SetTimeout(int milliseconds) { m_timeoutMs = milliseconds; }

    std::string m_status;
    vesper::IUserPrompt* m_progress = nullptr;
    int m_progressLow = 0;
    int m_progressHigh = 100;
    int m_replyClass = 0; // first digit of the last non-empty reply line

private:
    enum class Wait { Ready, TimedOut, Cancelled, Failed };
    Wait WaitFor(int fd, short events);
    bool SendAll(int fd, const char* data, size_t size);
    void SetState(State state);
    bool OpenDataListener(int& listener, std::string& portArgument);
    bool AcceptData(int listener, int& data);
    int SendFileData(int data, std::FILE* file, long long length);

    int m_control = -1;            // control socket, non-blocking
    vesper::CReplyLineBuffer m_in; // received control bytes, split into lines
    State m_state = State::NotConnected;
    int m_timeoutMs = kNetworkTimeoutMs;
};
