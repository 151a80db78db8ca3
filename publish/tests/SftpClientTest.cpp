// The SFTP client against OpenSSH's sshd, started here on 127.0.0.1 with a
// configuration and keys of its own (sshd_server.py): host key checks,
// key log-in, passphrases, folders and uploads. A password log-in is only
// tried with a wrong password: a right one would need the password of a
// real account of this machine.

#include "publish/SftpClient.h"

#include "TestServers.h"
#include "common/RecordingPrompt.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using vesper::CSftpClient;
using vesper::RecordingPrompt;
using vesper::SftpOptions;

namespace {

// A prompt that answers the passphrase question from a script.
struct PassphrasePrompt : RecordingPrompt {
    std::string passphrase; // "" = none given
    int asked = 0;
    // Counts each question in asked and returns false when passphrase is empty, so a row with ""
    // acts as a user who gives no passphrase; KeysAndPassphrases checks asked to see whether the
    // client asked at all.
    bool AskPassphrase(const std::string&, std::string& out) override
    {
        ++asked;
        out = passphrase;
        return !passphrase.empty();
    }
};

// sshd with its keys, and a private $HOME whose .ssh/known_hosts the test
// writes; no SSH agent.
class SftpTest : public ::testing::Test {
protected:
    // Skips rather than fails when sshd is missing. HOME points at a scratch folder so the client
    // reads only the known_hosts this test writes, and SSH_AUTH_SOCK is removed so no agent can
    // offer keys that would hide what the key-file rows test. Paths are joined without a slash
    // because ScratchFolder paths end in one.
    void SetUp() override
    {
        if (!SshdAvailable())
            GTEST_SKIP() << "openssh-server is not installed";
        ASSERT_TRUE(server.Start(PlainPython(), TestScript("sshd_server.py"), {keys.Path()}));
        oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        setenv("HOME", home.Path().c_str(), 1);
        unsetenv("SSH_AUTH_SOCK");
        std::filesystem::create_directory(home.Path() + ".ssh");
        std::filesystem::create_directory(site.Path() + "site");
        // host_key.sha256 holds the server key's fingerprint as text; Pinned parses it, and
        // refusal messages are expected to end with it.
        fingerprint = keys.Read("host_key.sha256");
    }
    void TearDown() override
    {
        // HOME is put back only when it had a value before SetUp.
        if (!oldHome.empty())
            setenv("HOME", oldHome.c_str(), 1);
    }
    // Options that trust the server through its fingerprint pin and log on with the named key from
    // the keys folder; tests clear pinnedSha256 to fall back to known_hosts.
    SftpOptions Pinned(const std::string& key = "client_key") const
    {
        SftpOptions o;
        o.keyFile = keys.Path() + key;
        o.pinnedSha256 = vesper::ParseSshFingerprint(fingerprint);
        return o;
    }
    // A known_hosts line for this server: "[127.0.0.1]:port" and its key.
    std::string KnownHostsLine(const std::string& publicKeyFile) const
    {
        return "[127.0.0.1]:" + std::to_string(server.Port()) + " " + keys.Read(publicKeyFile);
    }

    ScratchFolder keys, home, site;
    ChildServer server;
    std::string oldHome;
    std::string fingerprint; // "SHA256:..."
    PassphrasePrompt prompt;
    // Declared after prompt, so prompt is constructed before scope and destroyed after it.
    vesper::ScopedUserPrompt scope{prompt};
};

} // namespace

// The same 32 bytes come from the OpenSSH form, from bare padded base64 and from hex in either
// case; an empty or short body, another algorithm prefix or a character outside the alphabet gives
// an empty string.
TEST(SftpFingerprint, OpenSshBase64AndHexForms)
{
    const std::string raw = vesper::ParseSshFingerprint("SHA256:47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU");
    ASSERT_EQ(raw.size(), 32u); // the SHA-256 of nothing
    // The first and last bytes check the decoded order, not just the length.
    EXPECT_EQ(static_cast<unsigned char>(raw[0]), 0xe3);
    EXPECT_EQ(static_cast<unsigned char>(raw[31]), 0x55);
    EXPECT_EQ(vesper::ParseSshFingerprint("47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU="), raw);
    EXPECT_EQ(vesper::ParseSshFingerprint("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"), raw);
    EXPECT_EQ(vesper::ParseSshFingerprint("E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"), raw);
    for (const char* bad : {"", "SHA256:", "SHA256:47DEQpj8HBSa", "MD5:47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU",
                            "SHA256:47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSu!U",
                            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b85g"})
        EXPECT_EQ(vesper::ParseSshFingerprint(bad), "") << bad;
}

// Each row writes known_hosts afresh, where an empty string clears it, and logs on with a key the
// server accepts, so the refusals in the table stem from the host key and not from the credential.
TEST_F(SftpTest, HostKeyIsCheckedBeforeAnyCredential)
{
    const std::string line = KnownHostsLine("host_key.pub");
    const std::string other = KnownHostsLine("other_key.pub");
    struct Row {
        const char* name;
        std::string knownHosts;
        bool pin;
        std::string wrongPin; // replaces the pin when set
        bool logOn;
        std::string refusal; // first line of LogOnFailure
    } rows[] = {
        {"pinned", "", true, "", true, ""},
        {"pin overrides a known_hosts entry for another key", other, true, "", true, ""},
        {"wrong pin", line, true, std::string(32, 'x'), false, CSftpClient::kHostKeyChanged},
        {"not in known_hosts", "", false, "", false, CSftpClient::kHostKeyUnknown},
        {"in known_hosts", line, false, "", true, ""},
        {"another key in known_hosts", other, false, "", false, CSftpClient::kHostKeyChanged},
    };
    for (const Row& r : rows) {
        home.Write(".ssh/known_hosts", r.knownHosts);
        SftpOptions o = Pinned();
        if (!r.pin)
            o.pinnedSha256.clear();
        // The wrong pin is 32 bytes, the length of a real SHA-256, so only its content differs
        // from the server's.
        if (!r.wrongPin.empty())
            o.pinnedSha256 = r.wrongPin;
        CSftpClient sftp(o);
        sftp.SetTimeout(10000);
        EXPECT_EQ(sftp.LogOn("127.0.0.1", server.Port(), CurrentUserName(), ""), r.logOn) << r.name << ": "
                                                                                          << sftp.m_status;
        if (r.refusal.empty()) {
            EXPECT_EQ(sftp.LogOnFailure(), "") << r.name;
        } else {
            // A refused host key reports the reason and the server's fingerprint on two lines, and
            // the connection is dropped.
            EXPECT_EQ(sftp.LogOnFailure(), r.refusal + "\n" + fingerprint) << r.name;
            EXPECT_FALSE(sftp.IsConnected()) << r.name;
        }
        sftp.LogOff();
        // Nothing is ever written to known_hosts.
        EXPECT_EQ(home.Read(".ssh/known_hosts"), r.knownHosts) << r.name;
    }
}

// ssh-keygen -H rewrites the file with hashed host names, whose lines start with "|1|"; the pin is
// cleared so only that hashed entry can vouch for the server.
TEST_F(SftpTest, HashedKnownHostsEntriesAreRead)
{
    home.Write(".ssh/known_hosts", KnownHostsLine("host_key.pub"));
    ASSERT_EQ(std::system(("ssh-keygen -q -H -f " + home.Path() + ".ssh/known_hosts > /dev/null 2>&1").c_str()), 0);
    ASSERT_EQ(home.Read(".ssh/known_hosts").rfind("|1|", 0), 0u);
    SftpOptions o = Pinned();
    o.pinnedSha256.clear();
    CSftpClient sftp(o);
    EXPECT_TRUE(sftp.LogOn("127.0.0.1", server.Port(), CurrentUserName(), "")) << sftp.LogOnFailure();
    sftp.LogOff();
}

TEST_F(SftpTest, KeysAndPassphrases)
{
    struct Row {
        const char* name;
        const char* key;
        const char* passphrase; // what the prompt gives
        bool logOn;
        std::string refusal;
        const char* status;
    } rows[] = {
        {"key", "client_key", "", true, "", ""},
        {"key not authorised", "other_key", "", false, "", "Logon failed"},
        {"passphrase given", "client_key_pass", "open sesame", true, "", ""},
        {"passphrase needed, none given", "client_key_pass", "", false, CSftpClient::kNeedsPassphrase,
         "Unable to connect to server"},
        {"wrong passphrase", "client_key_pass", "guess", false, CSftpClient::kBadPassphrase,
         "Unable to connect to server"},
    };
    // The prompt is reset for each row; only the passphrase-protected key should cause exactly one
    // question, whether the answer is right, wrong or declined. An unauthorised key fails with
    // "Logon failed" and no refusal text, while passphrase trouble gives both a refusal and
    // "Unable to connect to server".
    for (const Row& r : rows) {
        prompt.passphrase = r.passphrase;
        prompt.asked = 0;
        CSftpClient sftp(Pinned(r.key));
        sftp.SetTimeout(10000);
        EXPECT_EQ(sftp.LogOn("127.0.0.1", server.Port(), CurrentUserName(), ""), r.logOn) << r.name;
        EXPECT_EQ(sftp.LogOnFailure(), r.refusal) << r.name;
        EXPECT_EQ(sftp.m_status, r.status) << r.name;
        EXPECT_EQ(prompt.asked, std::string(r.key) == "client_key_pass" ? 1 : 0) << r.name;
        sftp.LogOff();
    }
}

TEST_F(SftpTest, FoldersProbesAndUploads)
{
    CSftpClient sftp(Pinned());
    RecordingPrompt progress;
    // Progress is reported in the range 10 to 90; after all uploads the position must have reached
    // the top, 90.
    sftp.AttachProgress(&progress, 10, 90);
    ASSERT_TRUE(sftp.LogOn("127.0.0.1", server.Port(), CurrentUserName(), ""));
    const std::string root = site.Path() + "site";
    // Creates root/images/big; the ChangeDir that follows makes later relative names such as
    // "f1.bin" and "big/last.bin" land under images.
    vesper::EnsureRemotePath(sftp, root, "/images/big/");
    ASSERT_TRUE(sftp.ChangeDir(root + "/images"));
    EXPECT_FALSE(sftp.ChangeDir(root + "/nosuch"));
    // MakeDir does not create missing parents, and nosuch does not exist.
    EXPECT_FALSE(sftp.MakeDir(root + "/nosuch/deeper"));
    ScratchFolder local;
    // Sizes cover an empty file, one byte, one past 4096 and a file of about 300 KB.
    for (size_t size : {size_t(0), size_t(1), size_t(4097), size_t(300001)}) {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 131) >> 3);
        const std::string name = "f" + std::to_string(size) + ".bin";
        // local.Write returns the full local path, and the uploaded copy is read back straight
        // from disk through the site folder.
        EXPECT_TRUE(sftp.PutFile(name, local.Write(name, bytes))) << size << ": " << sftp.m_status;
        EXPECT_EQ(site.Read("site/images/" + name), bytes) << size;
    }
    EXPECT_EQ(progress.progressPos, 90);
    EXPECT_TRUE(sftp.PutFile("big/last.bin", local.Path() + "f4097.bin"));
    EXPECT_EQ(site.Read("site/images/big/last.bin").size(), 4097u);
    EXPECT_TRUE(sftp.ProbeFile("f1.bin"));
    EXPECT_FALSE(sftp.ProbeFile("nothing.bin"));
    // A missing local file fails with a status that names the local side.
    EXPECT_FALSE(sftp.PutFile("x.bin", local.Path() + "missing.bin"));
    EXPECT_EQ(sftp.m_status, "Unable to open file on local machine");
    sftp.LogOff();
    EXPECT_FALSE(sftp.IsConnected());
}

// The server is started with --password. A wrong password yields "Logon failed" and no refusal
// text, unlike host key or passphrase problems. The final GTEST_SKIP runs after the checks, so
// their failures still count, and the test is reported as skipped.
TEST(SftpPassword, WrongPasswordIsRefusedAndARightOneIsNotTried)
{
    if (!SshdAvailable())
        GTEST_SKIP() << "openssh-server is not installed";
    ScratchFolder keys, home;
    ChildServer server;
    ASSERT_TRUE(server.Start(PlainPython(), TestScript("sshd_server.py"), {keys.Path(), "--password"}));
    unsetenv("SSH_AUTH_SOCK");
    SftpOptions o; // no key file, no agent: the password
    o.pinnedSha256 = vesper::ParseSshFingerprint(keys.Read("host_key.sha256"));
    CSftpClient sftp(o);
    sftp.SetTimeout(10000);
    EXPECT_FALSE(sftp.LogOn("127.0.0.1", server.Port(), CurrentUserName(), "not the password"));
    EXPECT_EQ(sftp.m_status, "Logon failed");
    EXPECT_EQ(sftp.LogOnFailure(), "");
    GTEST_SKIP() << "a successful password log-in needs the password of a real account of this machine; "
                    "the tests do not touch the machine's accounts";
}
