// Passive mode, FTPS, IPv6 and the active-mode data connection: exact
// transcripts against the scripted server (with TLS on its control
// connection where asked) and real uploads to pyftpdlib.

#include "publish/FtpClient.h"

#include "TestServers.h"
#include "common/RecordingPrompt.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using vesper::FtpOptions;
using vesper::FtpTls;
using V = std::vector<std::string>;

namespace {

// SHA-256 of tls/self-signed.pem's certificate (openssl x509 -fingerprint).
constexpr const char* kSelfSignedSha256 =
    "17:37:4B:9B:C4:06:53:49:28:BF:5A:53:53:8B:84:1D:8C:38:4D:46:BD:91:FD:FE:19:7D:8A:16:76:F9:9B:46";
// The pin form: the same digits as the colon form above, lowercase and without colons; failure
// messages show the colon form.
constexpr const char* kSelfSignedHex = "17374b9bc406534928bf5a53538b841d8c384d46bd91fdfe197d8a1676f99b46";
// Differs from kSelfSignedHex only in its first digit, so it is a well-formed pin that never
// matches.
constexpr const char* kOtherHex = "27374b9bc406534928bf5a53538b841d8c384d46bd91fdfe197d8a1676f99b46";

// The trust store of every test here: only the test authority, so that the
// machine's own authorities play no part.
class TrustedAuthority : public ::testing::Environment {
public:
    // OpenSSL's default verify paths read these variables; with an empty directory the test
    // authority is the only trust, which the self-signed and "another name" rows depend on.
    void SetUp() override
    {
        setenv("SSL_CERT_FILE", TestCertificate("authority.pem").c_str(), 1);
        // The folder lives as long as the environment, so the directory exists for every test.
        setenv("SSL_CERT_DIR", empty.Path().c_str(), 1);
    }
    ScratchFolder empty;
};
// Registered during static initialisation, so SetUp runs before any test; gtest owns the
// environment from here on.
[[maybe_unused]] const auto* const kTrust = ::testing::AddGlobalTestEnvironment(new TrustedAuthority);

// The seed gives each file of a session different content.
std::string Bytes(size_t size, int seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + seed) >> 3);
    return bytes;
}

struct Session {
    bool logOn = false;
    bool put = false;
    std::string status;
    // m_securityFailure at the end of the session, empty when no TLS check failed.
    std::string security;
    ScriptedFtpServer* server = nullptr;
};

// Logs on with `options` as bob/secret to a scripted server, uploads
// `upload` as "a.bin" when the log-on worked, logs off.
Session Scripted(ScriptedFtpServer& server, const FtpOptions& options, const std::string& upload = "")
{
    EXPECT_TRUE(server.Started());
    CFtpClient ftp;
    // 3000 ms per wait.
    ftp.SetTimeout(3000);
    ftp.SetOptions(options);
    Session run;
    run.logOn = ftp.LogOn("127.0.0.1", server.Port(), "bob", "secret", "");
    // Uploads only after a log-on and when a file is given; the TLS tests give none.
    if (run.logOn && !upload.empty())
        run.put = ftp.PutFile("a.bin", upload);
    // Taken before LogOff, so the status is not that of the QUIT exchange.
    run.status = ftp.m_status;
    run.security = ftp.m_securityFailure;
    ftp.LogOff();
    server.Finish();
    return run;
}

FtpOptions Passive()
{
    FtpOptions o;
    o.passive = true;
    return o;
}

// An empty pin leaves the certificate to the trust store, which accepts the authority-signed one
// and refuses the self-signed one.
FtpOptions Explicit(const std::string& pin)
{
    FtpOptions o;
    o.tls = FtpTls::Explicit;
    o.pinnedSha256 = pin;
    return o;
}

// Binds a TCP socket to ::1 on port 0 to learn whether IPv6 loopback is usable, then closes it.
bool LoopbackIpv6()
{
    int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

} // namespace

TEST(FtpPassive, EpsvFirstPasvOnRefusalAlwaysTheControlPeer)
{
    ScratchFolder folder;
    const std::string bytes = Bytes(10000, 1);
    const std::string file = folder.Write("a.bin", bytes);
    // Greeting, 230 to USER, 200 to TYPE I; each row's script goes on from there.
    const V head = {"greeting 220 hi", "reply 230 in", "reply 200 binary"};
    // The server writes its data port into {port}, or as {p1},{p2}; 500 or 502 to EPSV brings
    // PASV, 421 does not, and a reply without a usable port ends the upload without trying the
    // other command.
    struct Row {
        const char* name;
        V script; // after the log-on and TYPE I
        bool result;
        V commands; // after USER and TYPE I
    } rows[] = {
        {"EPSV", {"pasv 229 Entering Extended Passive Mode (|||{port}|)", "stor 150 go|226 done"}, true,
         {"EPSV", "STOR a.bin", "QUIT"}},
        {"EPSV refused, PASV",
         {"reply 500 EPSV not understood", "pasv 227 Entering Passive Mode (127,0,0,1,{p1},{p2})",
          "stor 150 go|226 done"},
         true, {"EPSV", "PASV", "STOR a.bin", "QUIT"}},
        {"PASV naming another address still reaches the peer",
         {"reply 502 no", "pasv 227 Entering Passive Mode (10,9,8,7,{p1},{p2}).", "stor 150 go|226 done"}, true,
         {"EPSV", "PASV", "STOR a.bin", "QUIT"}},
        {"EPSV refused for now: no PASV", {"reply 421 busy"}, false, {"EPSV", "QUIT"}},
        {"EPSV reply without a port", {"reply 229 Entering Extended Passive Mode (|||0|)"}, false,
         {"EPSV", "QUIT"}},
        {"PASV reply without a port", {"reply 500 no", "reply 227 Entering Passive Mode (127,0,0,1,0,0)"}, false,
         {"EPSV", "PASV", "QUIT"}},
    };
    for (const Row& r : rows) {
        V script = head;
        script.insert(script.end(), r.script.begin(), r.script.end());
        ScriptedFtpServer server(script);
        // Passive mode, uploading a 10000-byte file.
        Session run = Scripted(server, Passive(), file);
        EXPECT_EQ(run.put, r.result) << r.name << ": " << run.status;
        V expected = {"USER bob", "TYPE I"};
        expected.insert(expected.end(), r.commands.begin(), r.commands.end());
        EXPECT_EQ(server.commands, expected) << r.name;
        // No data at all when the upload fails; in the 10,9,8,7 row the file still arrives because
        // the client connects to the control connection's peer.
        EXPECT_TRUE(server.data == (r.result ? V{bytes} : V{})) << r.name;
    }
}

TEST(FtpActive, DataConnectionOnlyFromTheControlPeer)
{
    // Another host (127.0.0.2) connects to the announced port before the
    // server does: it is closed unread and the server's connection carries
    // the file.
    ScratchFolder folder;
    const std::string bytes = Bytes(20000, 2);
    const std::string file = folder.Write("a.bin", bytes);
    ScriptedFtpServer server({"greeting 220 hi", "reply 230 in", "reply 200 binary", "reply 200 port ok",
                              "stor-stranger 150 go|226 done"});
    // Default options: active mode without TLS, hence PORT.
    Session run = Scripted(server, FtpOptions(), file);
    EXPECT_TRUE(run.put) << run.status;
    EXPECT_TRUE(server.data == V{bytes});
    // The stranger's connection was closed by the client without reading from it.
    EXPECT_EQ(server.strangers, V{"closed"});
    ASSERT_EQ(server.commands.size(), 5u);
    EXPECT_EQ(server.commands[2].rfind("PORT 127,0,0,1,", 0), 0u) << server.commands[2];
}

TEST(FtpTls, RefusedConnectionsSendNothingAfterTheHandshake)
{
    const std::string cert = TestCertificate("self-signed.pem");
    // A refused certificate gives kCertNotTrusted on its own line, then the reason, then the
    // colon-form fingerprint.
    const std::string untrusted = std::string(CFtpClient::kCertNotTrusted) + "\n";
    struct Row {
        const char* name;
        V script;
        FtpOptions options;
        // A 4xx to AUTH TLS counts as a refusal just like 500.
        std::string security;
        V commands;
    } rows[] = {
        {"AUTH TLS refused", {"greeting 220 hi", "reply 500 AUTH not understood"}, Explicit(""),
         CFtpClient::kAuthRefused, {"AUTH TLS"}},
        {"AUTH TLS answered 4xx", {"greeting 220 hi", "reply 431 not now"}, Explicit(""),
         CFtpClient::kAuthRefused, {"AUTH TLS"}},
        {"self-signed without a pin", {"greeting 220 hi", "auth 234 go"}, Explicit(""),
         untrusted + "self-signed certificate\nSHA-256: " + kSelfSignedSha256, {"AUTH TLS"}},
        {"wrong pin", {"greeting 220 hi", "auth 234 go"}, Explicit(kOtherHex),
         untrusted + "fingerprint mismatch\nSHA-256: " + kSelfSignedSha256, {"AUTH TLS"}},
        {"pinned: log-on, PBSZ and PROT inside TLS",
         {"greeting 220 hi", "auth 234 go", "reply 331 pw", "reply 230 in", "reply 200 ok", "reply 200 ok"},
         Explicit(kSelfSignedHex), "", {"AUTH TLS", "USER bob", "PASS secret", "PBSZ 0", "PROT P", "QUIT"}},
        {"PROT P refused: no clear-text data",
         {"greeting 220 hi", "auth 234 go", "reply 230 in", "reply 200 ok", "reply 534 no"},
         Explicit(kSelfSignedHex), "", {"AUTH TLS", "USER bob", "PBSZ 0", "PROT P", "QUIT"}},
    };
    for (const Row& r : rows) {
        // With a certificate given, "auth" lines answer AUTH TLS and then run the handshake.
        ScriptedFtpServer server(r.script, cert);
        Session run = Scripted(server, r.options);
        // True only for the pinned row: no security failure and six commands; the PROT P row has
        // five and fails, so no clear-text data connection follows.
        EXPECT_EQ(run.logOn, r.security.empty() && r.commands.size() == 6) << r.name << ": " << run.status;
        EXPECT_EQ(run.security, r.security) << r.name;
        // After a refused AUTH or a failed certificate check only AUTH TLS was sent, so neither
        // USER nor PASS reached the server.
        EXPECT_EQ(server.commands, r.commands) << r.name;
    }
}

TEST(FtpTls, PeerCertificateIsReportedForTrusting)
{
    ScriptedFtpServer server({"greeting 220 hi", "auth 234 go"}, TestCertificate("self-signed.pem"));
    CFtpClient ftp;
    ftp.SetTimeout(3000);
    ftp.SetOptions(Explicit(""));
    EXPECT_FALSE(ftp.LogOn("127.0.0.1", server.Port(), "bob", "secret", ""));
    // Kept in the pin form even though the check failed, so it can be offered for trusting.
    EXPECT_EQ(ftp.m_peerCertSha256, kSelfSignedHex);
    // A refused certificate leaves the client disconnected.
    EXPECT_EQ(ftp.GetState(), CFtpClient::State::NotConnected);
    server.Finish();
}

// ---- real uploads ------------------------------------------------------------

TEST(FtpSecurityReal, UploadsInEveryModeToPyftpdlib)
{
    // Needs TLS in the Python server as well; without it the whole test is skipped.
    if (!PyftpdHasTls())
        GTEST_SKIP() << "python3-pyftpdlib or python3-openssl is not installed";
    // Checked once; rows that listen on ::1 fail when it is not usable.
    const bool ipv6 = LoopbackIpv6();
    const std::string self = TestCertificate("self-signed.pem");
    const std::string signedCert = TestCertificate("authority-signed.pem");
    // An empty pin leaves the check to the trust store.
    auto options = [](bool passive, FtpTls tls, const std::string& pin) {
        FtpOptions o;
        o.passive = passive;
        o.tls = tls;
        o.pinnedSha256 = pin;
        return o;
    };
    // With --no-active the server refuses active mode, so those rows pass only over passive
    // connections; the authority-signed certificate is accepted for "localhost" but not for
    // 127.0.0.1.
    struct Row {
        const char* name;
        const char* listen; // the server's address
        const char* host;   // what the client is given
        V serverArgs;
        FtpOptions options;
        std::string refused; // m_securityFailure's first two lines, "" when it works
    } rows[] = {
        {"passive, active refused", "127.0.0.1", "127.0.0.1", {"--no-active"}, options(true, FtpTls::None, ""), ""},
        {"explicit, pinned, passive", "127.0.0.1", "127.0.0.1", {"--no-active", "--tls", "explicit", self},
         options(true, FtpTls::Explicit, kSelfSignedHex), ""},
        {"explicit, pinned, active", "127.0.0.1", "127.0.0.1", {"--tls", "explicit", self},
         options(false, FtpTls::Explicit, kSelfSignedHex), ""},
        {"implicit, pinned, passive", "127.0.0.1", "127.0.0.1", {"--tls", "implicit", self},
         options(true, FtpTls::Implicit, kSelfSignedHex), ""},
        {"authority-signed, by name", "127.0.0.1", "localhost", {"--tls", "explicit", signedCert},
         options(true, FtpTls::Explicit, ""), ""},
        {"authority-signed, another name", "127.0.0.1", "127.0.0.1", {"--tls", "explicit", signedCert},
         options(true, FtpTls::Explicit, ""),
         std::string(CFtpClient::kCertNotTrusted) + "\nIP address mismatch"},
        {"IPv6, passive", "::1", "::1", {"--no-active"}, options(true, FtpTls::None, ""), ""},
        {"IPv6, active (EPRT)", "::1", "::1", {}, options(false, FtpTls::None, ""), ""},
        {"IPv6 in brackets, explicit, pinned", "::1", "[::1]", {"--tls", "explicit", self},
         options(true, FtpTls::Explicit, kSelfSignedHex), ""},
    };
    // Empty, one byte over a block, and many blocks.
    const std::string sizes[] = {Bytes(0, 0), Bytes(4097, 3), Bytes(300001, 4)};
    for (const Row& r : rows) {
        // ADD_FAILURE rather than a skip, so a machine without IPv6 loopback shows those rows as
        // failing.
        if (std::string(r.listen) == "::1" && !ipv6) {
            ADD_FAILURE() << r.name << ": ::1 cannot be used on this machine";
            continue;
        }
        ScratchFolder home, local;
        std::filesystem::create_directory(home.Path() + "site");
        ChildServer server;
        // The home folder first, then the listen address and the row's extra arguments.
        V args = {home.Path(), "--host", r.listen};
        args.insert(args.end(), r.serverArgs.begin(), r.serverArgs.end());
        ASSERT_TRUE(server.Start(PyftpdPython(), TestScript("pyftpd_server.py"), args)) << r.name;

        CFtpClient ftp;
        ftp.SetTimeout(5000);
        ftp.SetOptions(r.options);
        // r.host can differ from r.listen: "localhost" checks the certificate's name, "[::1]"
        // checks that brackets are accepted.
        const bool in = ftp.LogOn(r.host, server.Port(), "bob", "secret", "");
        if (!r.refused.empty()) {
            EXPECT_FALSE(in) << r.name;
            // Only the prefix is compared; the rest of the message holds the fingerprint.
            EXPECT_EQ(ftp.m_securityFailure.substr(0, r.refused.size()), r.refused) << r.name;
            continue;
        }
        ASSERT_TRUE(in) << r.name << ": " << ftp.m_status << " " << ftp.m_securityFailure;
        // Uploads go into site, made above.
        ASSERT_TRUE(ftp.Execute("CWD /site")) << r.name;
        for (size_t i = 0; i < std::size(sizes); ++i) {
            const std::string name = "f" + std::to_string(i) + ".bin";
            EXPECT_TRUE(ftp.PutFile(name, local.Write(name, sizes[i]))) << r.name << " " << i << ": " << ftp.m_status;
        }
        EXPECT_TRUE(ftp.ProbeFile("f1.bin")) << r.name;
        ftp.LogOff();
        // The last reply came after each file was complete on the server.
        for (size_t i = 0; i < std::size(sizes); ++i)
            EXPECT_EQ(home.Read("site/f" + std::to_string(i) + ".bin"), sizes[i]) << r.name << " " << i;
    }
}

TEST(FtpTls, HandshakeWaitsPumpAndEndOnTimeOrCancel)
{
    // The server agrees to AUTH TLS and then never answers the handshake.
    const V script = {"greeting 220 hi", "reply 234 go"};
    int pumps = 0;
    CFtpClient::SetPumpCallback([&pumps] { ++pumps; });
    {
        ScriptedFtpServer server(script);
        CFtpClient ftp;
        // 400 ms, so the handshake wait ends by time-out well within the test.
        ftp.SetTimeout(400);
        ftp.SetOptions(Explicit(kSelfSignedHex));
        EXPECT_FALSE(ftp.LogOn("127.0.0.1", server.Port(), "bob", "secret", ""));
        EXPECT_EQ(ftp.m_status, "Network error");
        // A failed handshake leaves the client disconnected.
        EXPECT_EQ(ftp.GetState(), CFtpClient::State::NotConnected);
        EXPECT_GT(pumps, 0);
        server.Finish();
        // After AUTH TLS only the handshake's own bytes, no USER.
        ASSERT_FALSE(server.commands.empty());
        EXPECT_EQ(server.commands.front(), "AUTH TLS");
        // No command starts with USER, so no credentials went out before TLS was up.
        for (const std::string& c : server.commands)
            EXPECT_NE(c.rfind("USER", 0), 0u);
    }
    // Reports cancelled from the third pump on; the pump callback below does the counting.
    struct CancellingPrompt : vesper::RecordingPrompt {
        bool ProgressCancelled() override { return pumps >= 3; }
    } progress;
    CFtpClient::SetPumpCallback([&progress] { ++progress.pumps; });
    ScriptedFtpServer server(script);
    CFtpClient ftp;
    // 30 s, so only the cancel can make LogOn return within the 10 s checked below.
    ftp.SetTimeout(30000);
    ftp.AttachProgress(&progress, 0, 100);
    ftp.SetOptions(Explicit(kSelfSignedHex));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ftp.LogOn("127.0.0.1", server.Port(), "bob", "secret", ""));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // Exactly three: the wait stops at the first pump after which the cancel shows.
    EXPECT_EQ(progress.pumps, 3);
    // The callback refers to progress, a local, so it is reset before the test ends.
    CFtpClient::SetPumpCallback(nullptr);
}
