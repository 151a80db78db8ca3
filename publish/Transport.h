#pragma once
// The few steps the publishing jobs need from a server connection, whatever
// protocol carries them (FTP and FTPS: CFtpClient; SFTP: CSftpClient): log
// on, enter and make folders, test for a file, upload a file with progress,
// log off. Every call blocks its caller but pumps while it waits, ends on the
// progress window's cancel and gives up after the time limit without
// progress (kNetworkTimeoutMs unless SetTimeout says otherwise).

#include <string>

namespace vesper {

class IUserPrompt;

class IPublishTransport {
public:
    virtual ~IPublishTransport() = default;

    virtual void SetTimeout(int milliseconds) = 0;
    // The progress window of uploads (not owned) and the range a file's
    // upload fills.
    virtual void AttachProgress(IUserPrompt* progress, int low, int high) = 0;
    virtual void SetProgressRange(int low, int high) = 0;

    virtual bool LogOn(const std::string& host, int port, const std::string& user,
                       const std::string& password) = 0;
    // After a failed LogOn: the message to show instead of a plain log-on
    // failure (an untrusted server, a key that cannot be used), or "".
    virtual std::string LogOnFailure() const = 0;
    virtual bool IsConnected() const = 0;
    virtual void LogOff() = 0;

    // Absolute server paths ("/site/images"); names relative to the folder
    // last entered.
    virtual bool ChangeDir(const std::string& path) = 0;
    virtual bool MakeDir(const std::string& path) = 0;
    virtual bool ProbeFile(const std::string& name) = 0;
    virtual bool PutFile(const std::string& name, const std::string& localPath) = 0;
};

// Makes sure every level of root/path exists on the server; shows "Can not
// make the path!" for the first level it cannot make.
void EnsureRemotePath(IPublishTransport& link, const std::string& root, const std::string& path);

// Calls the process-wide pump the GUI installs (CFtpClient::SetPumpCallback).
void CallTransportPump();

} // namespace vesper
