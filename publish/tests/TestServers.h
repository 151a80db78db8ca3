#pragma once
// Servers the publishing tests start on 127.0.0.1 and stop: the scripted
// FTP server, pyftpdlib and a small HTTP server (Python scripts beside this
// file), plus a scratch folder that is removed afterwards.

#include <string>
#include <sys/types.h>
#include <vector>

// A child process that prints its listening port on its first output line.
class ChildServer {
public:
    ChildServer() = default;
    ~ChildServer() { Stop(); }
    ChildServer(const ChildServer&) = delete;
    ChildServer& operator=(const ChildServer&) = delete;

    // Starts `python script args...`; false when no port was printed.
    bool Start(const std::string& python, const std::string& script,
               const std::vector<std::string>& args);
    int Port() const { return m_port; }
    void Signal(int signal) const;
    // Waits up to `seconds` for the child to end by itself; then kills it.
    bool WaitExit(int seconds);
    void Stop();

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::string& Path() const { return m_path; } // with trailing "/"
    std::string Write(const std::string& name, const std::string& bytes) const;
    std::string Read(const std::string& name) const;

private:
    std::string m_path;
};

// The scripted server: script lines in, transcript out (see the script).
class ScriptedFtpServer {
public:
    // `cert`: the PEM file (certificate and key) the "auth" step uses.
    explicit ScriptedFtpServer(const std::vector<std::string>& script, const std::string& cert = "");
    int Port() const { return m_server.Port(); }
    bool Started() const { return m_started; }
    // Waits for the server to see the connection close, then reads what it
    // received: commands and the bytes of each data connection.
    void Finish();
    std::vector<std::string> commands;
    std::vector<std::string> data;
    std::vector<std::string> strangers; // "closed" or "open" per stor-stranger

private:
    ScratchFolder m_folder;
    ChildServer m_server;
    bool m_started = false;
};

std::string TestScript(const std::string& name); // path of a script here
std::string PlainPython();                        // any python3
std::string PyftpdPython();                       // one with pyftpdlib, or ""
std::string TestCertificate(const std::string& name); // a PEM file of tls/
bool PyftpdHasTls();                              // pyftpdlib with python3-openssl
bool SshdAvailable();                             // OpenSSH's sshd and ssh-keygen
std::string CurrentUserName();
