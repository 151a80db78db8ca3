/*
 * Helpers that run the test servers and hold their files. ChildServer forks a Python script, takes
 * the port from the first line the script prints, and later waits for, signals or kills that
 * child. ScratchFolder makes a temporary folder that is removed with all its contents on
 * destruction, and reads and writes files in it by name. ScriptedFtpServer stores a script in its
 * folder and starts ftp_script_server.py with the script and transcript paths. Its Finish, called
 * once the client is done, waits for the server to exit and splits the transcript into commands,
 * data and stranger lines.
 */
#include "TestServers.h"

#include "common/TextFile.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

bool ChildServer::Start(const std::string& python, const std::string& script,
                        const std::vector<std::string>& args)
{
    int out[2];
    if (pipe(out) != 0)
        return false;
    m_pid = fork();
    if (m_pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM); // no server outlives a crashed test
        // The child's stdout becomes the pipe so the parent can read the port; both original ends
        // are closed so the parent sees end of file if the script exits.
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(python.c_str()));
        argv.push_back(const_cast<char*>(script.c_str()));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when exec fails; _exit skips the atexit handlers and stdio buffers copied
        // from the test process.
        _exit(127);
    }
    close(out[1]);
    std::string line;
    char c;
    pollfd p{out[0], POLLIN, 0};
    // Reads one byte at a time up to the first newline, each wait lasting up to 15 s. A silent,
    // failed or dead child leaves line empty, atoi gives 0 and Start returns false; a line "40123"
    // gives port 40123.
    while (poll(&p, 1, 15000) > 0 && read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(out[0]);
    m_port = std::atoi(line.c_str());
    return m_port > 0;
}

bool ChildServer::WaitExit(int seconds)
{
    if (m_pid <= 0)
        return true;
    // Polls every 50 ms, so 20 seconds means 400 checks; on timeout Stop kills the child.
    for (int i = 0; i < seconds * 20; ++i) {
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1;
            return true;
        }
        usleep(50000);
    }
    Stop();
    return false;
}

void ChildServer::Stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    // Waits after SIGTERM so no zombie is left; m_pid -1 makes later Stop, Signal and WaitExit
    // calls no-ops.
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

ScratchFolder::ScratchFolder()
{
    char templ[] = "/tmp/vesper-publish-test-XXXXXX";
    // mkdtemp fills in the X's; the trailing slash lets callers append names directly.
    m_path = std::string(mkdtemp(templ)) + "/";
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing.
    std::filesystem::remove_all(m_path, ec);
}

std::string ScratchFolder::Write(const std::string& name, const std::string& bytes) const
{
    vesper::WriteFileBytes(m_path + name, bytes, 0);
    return m_path + name;
}

std::string ScratchFolder::Read(const std::string& name) const
{
    std::string bytes;
    vesper::ReadFileBytes(m_path + name, bytes);
    return bytes;
}

std::string TestScript(const std::string& name) { return std::string(VESPER_PUBLISH_TEST_DIR) + "/" + name; }

std::string PlainPython() { return PyftpdPython().empty() ? "python3" : PyftpdPython(); }

std::string PyftpdPython() { return VESPER_PYFTPD_PYTHON; }

void ChildServer::Signal(int signal) const
{
    if (m_pid > 0)
        kill(m_pid, signal);
}

bool SshdAvailable()
{
    return access("/usr/sbin/sshd", X_OK) == 0 && std::system("command -v ssh-keygen > /dev/null 2>&1") == 0;
}

std::string CurrentUserName()
{
    const passwd* pw = getpwuid(getuid());
    return pw ? pw->pw_name : "";
}

std::string TestCertificate(const std::string& name) { return TestScript("tls/" + name); }

bool PyftpdHasTls()
{
    if (PyftpdPython().empty())
        return false;
    // The import check runs once per process, and its result is cached.
    static const bool has = std::system((PyftpdPython() + " -c 'import OpenSSL' 2>/dev/null").c_str()) == 0;
    return has;
}

ScriptedFtpServer::ScriptedFtpServer(const std::vector<std::string>& script, const std::string& cert)
{
    std::string text;
    for (const std::string& line : script)
        text += line + "\n";
    m_folder.Write("script", text);
    m_started = m_server.Start(PlainPython(), TestScript("ftp_script_server.py"),
                               cert.empty() ? std::vector<std::string>{m_folder.Path() + "script",
                                                                       m_folder.Path() + "transcript"}
                                            : std::vector<std::string>{m_folder.Path() + "script",
                                                                       m_folder.Path() + "transcript", cert});
}

void ScriptedFtpServer::Finish()
{
    m_server.WaitExit(20);
    std::string text = m_folder.Read("transcript");
    size_t start = 0;
    // Only lines that end in a newline are parsed; a last line without one is dropped.
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
        std::string line = text.substr(start, nl - start);
        if (line.rfind("C ", 0) == 0)
            commands.push_back(line.substr(2));
        else if (line.rfind("D ", 0) == 0) {
            std::string bytes;
            // D lines carry hex pairs: "D 0aff" gives the two bytes 0x0a and 0xff, and an odd last
            // digit is ignored.
            for (size_t i = 2; i + 1 < line.size(); i += 2)
                bytes += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
            data.push_back(bytes);
        } else if (line.rfind("S ", 0) == 0) {
            strangers.push_back(line.substr(2));
        }
    }
}
