// The server and group store, the dialog's behaviour and the two checks.

#include "publish/ServerConfig.h"
#include "publish/UrlReader.h"

#include "TestServers.h"
#include "common/Paths.h"
#include "common/RecordingPrompt.h"
#include "document/IniFile.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vesper;
using V = std::vector<std::string>;

namespace {

// A private program directory holding the two settings files.
class ServerConfigTest : public ::testing::Test {
protected:
    // Points the settings lookup at the scratch folder; TearDown clears it so no later test reads
    // this folder.
    void SetUp() override { SetProgramDir(home.Path()); }
    void TearDown() override { SetProgramDir(""); }

    void WriteVesperIni(const std::string& text) { home.Write("Vesper.ini", text); }
    void WriteCategoryIni(const std::string& text) { home.Write("Category.ini", text); }
    // Reads one key fresh from disk. "<missing>" comes back when the key is absent, which lets
    // tests tell an absent key from an empty one.
    std::string Ini(const std::string& file, const std::string& section, const std::string& key)
    {
        CIniFile ini;
        ini.Load(home.Path() + file);
        std::string value = "<missing>";
        ini.GetString(section, key, value);
        return value;
    }
    // Names of the tree: "Group" and "Group/Server" in tree order.
    static V Tree(const CServerInfoModel& m)
    {
        V names;
        for (int g : m.Groups()) {
            names.push_back(m.Name(g));
            for (int s : m.Children(g))
                names.push_back(m.Name(g) + "/" + m.Name(s));
        }
        return names;
    }
    // Returns the first group with that name, or the first server of that name in any group so
    // named, else kNone.
    static int Find(const CServerInfoModel& m, const std::string& group, const std::string& server = "")
    {
        for (int g : m.Groups()) {
            if (m.Name(g) != group)
                continue;
            if (server.empty())
                return g;
            for (int s : m.Children(g))
                if (m.Name(s) == server)
                    return s;
        }
        return CServerInfoModel::kNone;
    }

    ScratchFolder home;
    RecordingPrompt prompt;
    // Installs the recording prompt for the fixture's lifetime. It is declared after prompt so it
    // is built after it and destroyed before it.
    ScopedUserPrompt scope{prompt};
};

// Every list ends in ':' because SplitNameList keeps only names followed by one.
const char* kTwoGroups =
    "[INFORMATION]\nGroups = Home:Work:\n[Groups]\nHome = Main:Backup:\nWork = Office:\n";
// "secret" lowered by 3: "pb`obq".
const char* kMainValues =
    "[Home-Main]\nServerURL = http://www.example.com/~me\nRootPath = /www/\nUserid = me\nPasswd = pb`obq\n"
    "[Home-Backup]\nServerURL = backup.example.com\nRootPath = b\nUserid = you\nPasswd = \n";

// Binds port 0 on loopback so the kernel picks an unused port, reads that port back and closes the
// socket. Connections to the returned port are then expected to be refused.
int FreePort()
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

} // namespace

TEST(ServerNames, ListsHostsAndRoots)
{
    EXPECT_EQ(SplitNameList("A:B:"), (V{"A", "B"}));
    EXPECT_EQ(SplitNameList("A:B"), (V{"A"})); // no final ':' loses the last name
    EXPECT_EQ(SplitNameList(""), V{});
    // Each ':' ends one name, even an empty one.
    EXPECT_EQ(SplitNameList("::"), (V{"", ""}));
    EXPECT_EQ(JoinNameList({"A", "B"}), "A:B:");

    struct Row { const char* url; const char* host; } hosts[] = {
        {"", ""},
        {"www.example.com", "www.example.com"},
        {"HTTP://Www.Example.com/path/page.html", "Www.Example.com"},
        {"/http://host/x", "host"},
        {"//host", ""},
        {"http://", ""},
        {"ftp.example.com:2121/x", "ftp.example.com:2121"},
    };
    for (const Row& r : hosts)
        EXPECT_EQ(FtpHostFromUrl(r.url), r.host) << r.url;
    // One leading and one trailing '/' are stripped: "//a/b//" gives "/a/b/".
    EXPECT_EQ(RootDirFromPath("/www/"), "www");
    EXPECT_EQ(RootDirFromPath("//a/b//"), "/a/b/");
    EXPECT_EQ(ServerSection("Home", "Main"), "Home-Main");

    ServerValues v;
    v.serverUrl = "http://www.example.com/";
    EXPECT_EQ(v.FtpHost(), "www.example.com");
    // A stored FtpHost key wins over the host taken from serverUrl.
    v.ftpHostKey = "127.0.0.1";
    EXPECT_EQ(v.FtpHost(), "127.0.0.1");
}

TEST_F(ServerConfigTest, OpenSelectsTheRequestedServerAndShowsItsValues)
{
    WriteVesperIni(kTwoGroups);
    WriteCategoryIni(kMainValues);
    CServerInfoModel m;
    m.Open("Home", "Main");
    // The tree lists Backup before Main although the file stores "Main:Backup:".
    EXPECT_EQ(Tree(m), (V{"Home", "Home/Backup", "Home/Main", "Work", "Work/Office"}));
    EXPECT_EQ(m.Selected(), Find(m, "Home", "Main"));
    EXPECT_EQ(m.m_serverUrl, "http://www.example.com/~me");
    EXPECT_EQ(m.m_rootPath, "/www/");
    EXPECT_EQ(m.m_userId, "me");
    // Open shows the stored password raised back by 3.
    EXPECT_EQ(m.m_password, "secret");

    CServerInfoModel none;
    none.Open("Work", "Main"); // that server is in another group
    // A server looked up in the wrong group selects nothing and leaves the fields empty.
    EXPECT_EQ(none.Selected(), CServerInfoModel::kNone);
    EXPECT_EQ(none.m_userId, "");
}

TEST_F(ServerConfigTest, LeavingAServerStoresItsFieldsEvenWhenCancelled)
{
    WriteVesperIni(kTwoGroups);
    std::string category = kMainValues;
    // Inserted before the "[Home-Backup]" header so both keys belong to Home-Main.
    category.insert(category.find("[Home-Backup]"), "FtpHost = 127.0.0.1\nFtpPort = 2121\n");
    WriteCategoryIni(category);
    CServerInfoModel m;
    m.Open("Home", "Main");
    m.m_password = "new";
    m.m_userId = "me2";
    m.AddGroup("Added"); // selects the new group: Main is stored, fields empty
    EXPECT_EQ(m.m_userId, "");
    EXPECT_EQ(m.m_password, "");
    // Moving the selection writes Main's edited fields to Category.ini at once, with no Ok.
    EXPECT_EQ(Ini("Category.ini", "Home-Main", "Userid"), "me2");
    EXPECT_EQ(Ini("Category.ini", "Home-Main", "Passwd"), "kbt"); // "new" lowered by 3
    // Keys with no dialog field, like FtpPort, survive that rewrite.
    EXPECT_EQ(Ini("Category.ini", "Home-Main", "FtpPort"), "2121");
    struct stat st{};
    ASSERT_EQ(stat((home.Path() + "Category.ini").c_str(), &st), 0);
    // Category.ini holds passwords and must be written with mode 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Cancel: no OK, so the tree change never reaches "Vesper.ini".
    EXPECT_EQ(Ini("Vesper.ini", "INFORMATION", "Groups"), "Home:Work:");

    m.Select(Find(m, "Home", "Backup"));
    EXPECT_EQ(m.m_serverUrl, "backup.example.com");
    EXPECT_EQ(m.m_password, "");
    // Reselecting reloads from the file, so Main shows the password stored when the selection left
    // it.
    m.Select(Find(m, "Home", "Main"));
    EXPECT_EQ(m.m_password, "new");
    EXPECT_EQ(m.DisplayedValues().FtpHost(), "127.0.0.1");
    EXPECT_EQ(m.DisplayedValues().ftpPort, 2121);
}

// Only Ok writes the group and server lists to Vesper.ini; deleting never clears a server's
// section in Category.ini.
TEST_F(ServerConfigTest, AddDeleteAndOkWriteTheListsOnly)
{
    WriteVesperIni(kTwoGroups);
    WriteCategoryIni(kMainValues);
    CServerInfoModel m;
    // Empty names open the dialog with nothing selected.
    m.Open("", "");
    std::string group;
    // Without a selection BeginAddServer shows one prompt and returns false.
    EXPECT_FALSE(m.BeginAddServer(group));
    EXPECT_EQ(prompt.messages, V{"Please select an item."});
    m.Delete(); // nothing selected: nothing asked
    EXPECT_EQ(prompt.messages.size(), 1u);

    m.AddGroup("alpha");
    // With a group selected, the group's name comes back through the out parameter.
    ASSERT_TRUE(m.BeginAddServer(group));
    EXPECT_EQ(group, "alpha");
    m.AddServer("zeta");
    m.AddServer(""); // a server selected: it joins the same group; empty names pass
    // The new group "alpha" is listed first, and the empty server name comes before "zeta".
    EXPECT_EQ(Tree(m), (V{"alpha", "alpha/", "alpha/zeta", "Home", "Home/Backup", "Home/Main", "Work",
                          "Work/Office"}));

    m.Select(Find(m, "Home", "Backup"));
    // Answers are used in order, one per delete confirmation.
    prompt.answers = {PromptAnswer::No, PromptAnswer::Yes, PromptAnswer::Yes};
    m.Delete(); // No: kept
    m.Delete(); // Yes: gone
    m.Select(Find(m, "Work"));
    m.Delete();
    // The first message, from the failed BeginAddServer, is skipped.
    EXPECT_EQ(V(prompt.messages.begin() + 1, prompt.messages.end()),
              (V{"Do you want to delete the server?", "Do you want to delete the server?",
                 "Do you want to delete the group?"}));
    // Deleting a group takes its servers with it.
    EXPECT_EQ(Tree(m), (V{"alpha", "alpha/", "alpha/zeta", "Home", "Home/Main"}));

    m.Select(Find(m, "Home", "Main"));
    m.m_rootPath = "/changed/";
    // Ok writes the lists to Vesper.ini and the selected server's edited fields to Category.ini.
    ASSERT_TRUE(m.Ok());
    EXPECT_EQ(Ini("Vesper.ini", "INFORMATION", "Groups"), "alpha:Home:");
    // The empty server name is kept as an empty entry: ":zeta:".
    EXPECT_EQ(Ini("Vesper.ini", "Groups", "alpha"), ":zeta:");
    EXPECT_EQ(Ini("Vesper.ini", "Groups", "Home"), "Main:");
    EXPECT_EQ(Ini("Category.ini", "Home-Main", "RootPath"), "/changed/");
    EXPECT_EQ(Ini("Category.ini", "Home-Backup", "Userid"), "you"); // deleted, section kept
}

TEST_F(ServerConfigTest, GroupListsAsStored)
{
    // Neither file yet: no groups, nothing selected.
    CServerInfoModel empty;
    empty.Open("B", "s");
    EXPECT_EQ(Tree(empty), V{});
    EXPECT_EQ(empty.Selected(), CServerInfoModel::kNone);

    // No final ':' loses the last group; two groups of one name both show
    // and take their servers from the same key.
    WriteVesperIni("[INFORMATION]\nGroups = B:B:Lost\n[Groups]\nB = s:\nLost = x:\n");
    CServerInfoModel m;
    // A value left in a field before Open must be cleared even though the server has no section.
    m.m_userId = "left over";
    m.Open("B", "s");
    // "B:B:Lost" gives two groups named B, both listing "s" from the one [Groups] key; "Lost" has
    // no final ':' and is dropped.
    EXPECT_EQ(Tree(m), (V{"B", "B/s", "B", "B/s"}));
    // The selection is the first B's server, not the second's.
    EXPECT_EQ(m.Selected(), m.Children(m.Groups()[0])[0]);
    // Still no "Category.ini": the server's values read as empty.
    EXPECT_EQ(m.m_userId, "");
    EXPECT_EQ(m.m_serverUrl, "");
    EXPECT_EQ(m.m_password, "");
}

TEST_F(ServerConfigTest, ConfirmConnectionRefusesIncompleteFields)
{
    auto values = [](const char* url, const char* root, const char* user, const char* password, int port) {
        ServerValues v;
        v.serverUrl = url;
        v.rootPath = root;
        v.userId = user;
        v.password = password;
        v.ftpPort = port;
        return v;
    };
    // Each row breaks one field, with the message and focus expected. The last row has all fields
    // set but points at a port where nothing listens.
    struct Row {
        ServerValues values;
        const char* message;
        ServerField focus;
    } rows[] = {
        {values("host", "/www/", "", "pw", 21), "Userid or password does not exist. Server Login Failure.",
         ServerField::UserId},
        {values("host", "/www/", "me", "", 21), "Userid or password does not exist. Server Login Failure.",
         ServerField::UserId},
        {values("http:///x", "/www/", "me", "pw", 21), "Server URL does not exist. Fill in the URL.",
         ServerField::ServerUrl},
        {values("host", "/", "me", "pw", 21), "Root Path does not exist. Fill in the Root Path.",
         ServerField::RootPath},
        {values("127.0.0.1", "/www/", "me", "pw", FreePort()), "Server login failure.", ServerField::UserId},
    };
    for (const Row& r : rows) {
        // No prompt is used here: ConfirmConnection returns its message and the field to focus.
        CheckOutcome out = ConfirmConnection(r.values);
        EXPECT_EQ(out.message, r.message);
        EXPECT_EQ(out.focus, r.focus) << r.message;
    }
}

TEST_F(ServerConfigTest, ConfirmConnectionAgainstPyftpdlib)
{
    // Skipped when no Python with pyftpdlib is found.
    if (PyftpdPython().empty())
        GTEST_SKIP() << "python3-pyftpdlib is not installed";
    ScratchFolder site;
    std::filesystem::create_directory(site.Path() + "www");
    ChildServer server;
    ASSERT_TRUE(server.Start(PyftpdPython(), TestScript("pyftpd_server.py"), {site.Path()}));
    home.Write("intro.html", "<html>intro</html>");
    WriteVesperIni(kTwoGroups);
    WriteCategoryIni("[Home-Main]\nServerURL = http://www.example.com/\nRootPath = /www/\nUserid = bob\n"
                     "Passwd = pb`obq\nFtpHost = 127.0.0.1\nFtpPort = " +
                     std::to_string(server.Port()) + "\n");
    CServerInfoModel m;
    m.Open("Home", "Main");
    // On success Confirm returns ServerField::None, prompts once, and copies intro.html into both
    // root/vespernet and root/Test.
    EXPECT_EQ(m.Confirm(), ServerField::None);
    EXPECT_EQ(prompt.messages, V{"No problem!\nYou can use this configuration."});
    EXPECT_EQ(site.Read("www/vespernet/intro.html"), "<html>intro</html>");
    EXPECT_EQ(site.Read("www/Test/intro.html"), "<html>intro</html>");

    // A wrong password focuses UserId, a missing root focuses RootPath, and the user "reader" gets
    // the copy message with no focus.
    struct Row {
        const char* user;
        const char* password;
        const char* root;
        V messages;
        ServerField focus;
    } rows[] = {
        {"bob", "wrong", "/www/", {"Server login failure."}, ServerField::UserId},
        {"bob", "secret", "/nosuch/",
         {"The root path(nosuch) does not exist.\nPlease check the path."}, ServerField::RootPath},
        {"reader", "secret", "/www/", {"Can't copy to the applet path.\nPlease check your permission."},
         ServerField::None},
    };
    for (const Row& r : rows) {
        // Messages are cleared per row so each comparison sees only that row's prompts.
        prompt.messages.clear();
        m.m_userId = r.user;
        m.m_password = r.password;
        m.m_rootPath = r.root;
        EXPECT_EQ(m.Confirm(), r.focus) << r.user << r.root;
        EXPECT_EQ(prompt.messages, r.messages) << r.user << r.root;
    }
    // The read-only user cannot make the folders of a fresh root either.
    std::filesystem::create_directory(site.Path() + "fresh");
    prompt.messages.clear();
    // The root is given without slashes, and the messages show the path Confirm tried to create,
    // "fresh/vespernet".
    m.m_rootPath = "fresh";
    m.Confirm();
    EXPECT_EQ(prompt.messages, (V{"Can not make the path!\nfresh/vespernet",
                                  "The applet path(vespernet) does not exist.\nPlease check the path."}));
}

TEST(ServerOptions, StoredKeysGiveTheConnectionOptions)
{
    // The stored pin form. The colon-separated upper-case spelling of the same digits is accepted
    // and returned as this string.
    const std::string pin = "17374b9bc406534928bf5a53538b841d8c384d46bd91fdfe197d8a1676f99b46";
    struct Row {
        const char* passive;
        const char* tls;
        std::string cert;
        bool ok;
        bool wantPassive;
        FtpTls wantTls;
        std::string wantPin; // or the key the error names
    } rows[] = {
        {"", "", "", true, false, FtpTls::None, ""},
        {"1", "explicit", "", true, true, FtpTls::Explicit, ""},
        {"0", "Implicit", "", true, false, FtpTls::Implicit, ""},
        {"", "NONE", "", true, false, FtpTls::None, ""},
        {"", "explicit", "17:37:4B:9B:C4:06:53:49:28:BF:5A:53:53:8B:84:1D:8C:38:4D:46:BD:91:FD:FE:19:7D:8A:16:76:F9:9B:46",
         true, false, FtpTls::Explicit, pin},
        {"", "explicit", pin, true, false, FtpTls::Explicit, pin},
        {"yes", "", "", false, false, FtpTls::None, "FtpPassive = yes"},
        {"", "explict", "", false, false, FtpTls::None, "FtpTls = explict"},
        {"", "ssl", "", false, false, FtpTls::None, "FtpTls = ssl"},
        {"", "explicit", pin.substr(2), false, false, FtpTls::None, "FtpCertSha256 = " + pin.substr(2)},
        {"", "explicit", pin + "00", false, false, FtpTls::None, "FtpCertSha256 = " + pin + "00"},
        {"", "explicit", "g" + pin.substr(1), false, false, FtpTls::None, "FtpCertSha256 = g"},
    };
    // The rows accept passive only as "", "0" or "1" and TLS names in any case. A pin must be
    // exactly 64 hex digits, so 62 or 66 digits or a non-hex first character are refused.
    for (const Row& r : rows) {
        ServerValues v;
        v.section = "Home-Main";
        v.ftpPassiveKey = r.passive;
        v.ftpTlsKey = r.tls;
        v.ftpCertKey = r.cert;
        FtpOptions o;
        std::string error;
        ASSERT_EQ(FtpOptionsOf(v, o, error), r.ok) << r.passive << r.tls << r.cert;
        if (r.ok) {
            EXPECT_EQ(o.passive, r.wantPassive);
            EXPECT_EQ(o.tls, r.wantTls);
            EXPECT_EQ(o.pinnedSha256, r.wantPin);
        } else {
            // On failure wantPin holds the "Key = value" text the error must quote. find needs
            // only a prefix, so "FtpCertSha256 = g" matches whatever follows.
            EXPECT_NE(error.find("The server setting " + r.wantPin), std::string::npos) << error;
            EXPECT_NE(error.find("[Home-Main]"), std::string::npos) << error;
        }
    }
}

TEST_F(ServerConfigTest, ConnectionKeysAreKeptAndWrittenOnlyWithAValue)
{
    WriteVesperIni(kTwoGroups);
    std::string category = kMainValues;
    category.insert(category.find("[Home-Backup]"), "FtpTls = explict\n");
    WriteCategoryIni(category);
    CServerInfoModel m;
    m.Open("Home", "Main");
    EXPECT_EQ(m.m_ftpTls, "explict"); // shown as stored, not silently changed
    EXPECT_EQ(m.m_ftpPassive, "");
    m.Select(Find(m, "Home", "Backup"));
    // Keys with a value are written back; empty ones are not written at all.
    EXPECT_EQ(Ini("Category.ini", "Home-Main", "FtpTls"), "explict");
    EXPECT_EQ(Ini("Category.ini", "Home-Main", "FtpPassive"), "<missing>");
    EXPECT_EQ(Ini("Category.ini", "Home-Main", "FtpCertSha256"), "<missing>");

    m.m_ftpPassive = "0";
    m.m_ftpTls = "implicit";
    std::string group;
    ASSERT_TRUE(m.BeginAddServer(group));
    m.AddServer("Fresh"); // a new server starts in passive mode
    EXPECT_EQ(m.m_ftpPassive, "1");
    EXPECT_EQ(m.m_ftpTls, "");
    // Edits made on Backup are stored when AddServer moves the selection.
    EXPECT_EQ(Ini("Category.ini", "Home-Backup", "FtpPassive"), "0");
    EXPECT_EQ(Ini("Category.ini", "Home-Backup", "FtpTls"), "implicit");
    // Ok writes the new Fresh section, leaving out its empty FtpTls key.
    ASSERT_TRUE(m.Ok());
    EXPECT_EQ(Ini("Category.ini", "Home-Fresh", "FtpPassive"), "1");
    EXPECT_EQ(Ini("Category.ini", "Home-Fresh", "FtpTls"), "<missing>");

    // A key once stored can be emptied again (absent and empty mean the same).
    m.Select(Find(m, "Home", "Backup"));
    m.m_ftpTls = "";
    m.Select(Find(m, "Home", "Main"));
    // A key already in the file is written as empty rather than removed.
    EXPECT_EQ(Ini("Category.ini", "Home-Backup", "FtpTls"), "");
}

TEST_F(ServerConfigTest, ConfirmOffersToTrustAnUntrustedCertificate)
{
    if (!PyftpdHasTls())
        GTEST_SKIP() << "python3-pyftpdlib or python3-openssl is not installed";
    // OpenSSL's default trust lookup now sees only the test authority file and the scratch folder,
    // so the server's self-signed certificate stays untrusted.
    setenv("SSL_CERT_FILE", TestCertificate("authority.pem").c_str(), 1);
    setenv("SSL_CERT_DIR", home.Path().c_str(), 1);
    ScratchFolder site;
    std::filesystem::create_directory(site.Path() + "www");
    ChildServer server;
    ASSERT_TRUE(server.Start(PyftpdPython(), TestScript("pyftpd_server.py"),
                             {site.Path(), "--no-active", "--tls", "explicit", TestCertificate("self-signed.pem")}));
    home.Write("intro.html", "<html>intro</html>");
    WriteVesperIni(kTwoGroups);
    WriteCategoryIni("[Home-Main]\nServerURL = http://www.example.com/\nRootPath = /www/\nUserid = bob\n"
                     "Passwd = pb`obq\nFtpHost = 127.0.0.1\nFtpPort = " +
                     std::to_string(server.Port()) + "\nFtpPassive = 1\nFtpTls = explicit\n");
    const std::string fingerprint =
        "17:37:4B:9B:C4:06:53:49:28:BF:5A:53:53:8B:84:1D:8C:38:4D:46:BD:91:FD:FE:19:7D:8A:16:76:F9:9B:46";
    const std::string question = "The server's certificate is not trusted.\nself-signed certificate\nSHA-256: " +
                                 fingerprint + "\n\nDo you want to trust this certificate?";
    CServerInfoModel m;
    m.Open("Home", "Main");

    prompt.answers = {PromptAnswer::No};
    // Declining returns None with only the question shown, stores no fingerprint and uploads
    // nothing.
    EXPECT_EQ(m.Confirm(), ServerField::None);
    EXPECT_EQ(prompt.messages, V{question});
    EXPECT_EQ(m.m_ftpCertSha256, "");
    EXPECT_EQ(Ini("Category.ini", "Home-Main", "FtpCertSha256"), "<missing>");
    EXPECT_EQ(site.Read("www/Test/intro.html"), "");

    prompt.messages.clear();
    prompt.answers = {PromptAnswer::Yes};
    // Accepting stores the fingerprint in the field and in Category.ini, and the upload then goes
    // ahead.
    EXPECT_EQ(m.Confirm(), ServerField::None);
    EXPECT_EQ(prompt.messages, (V{question, "No problem!\nYou can use this configuration."}));
    EXPECT_EQ(m.m_ftpCertSha256, fingerprint);
    EXPECT_EQ(Ini("Category.ini", "Home-Main", "FtpCertSha256"), fingerprint);
    EXPECT_EQ(site.Read("www/Test/intro.html"), "<html>intro</html>");
    unsetenv("SSL_CERT_FILE");
    unsetenv("SSL_CERT_DIR");
}

TEST_F(ServerConfigTest, ProtocolChoosesThePortAndTheKeysAreKept)
{
    WriteVesperIni(kTwoGroups);
    struct Row {
        const char* keys;
        int port;
    } rows[] = {
        {"", 21},
        {"Protocol = ftp\n", 21},
        {"Protocol = sftp\n", 22},
        {"Protocol = SFTP\n", 22},
        {"Protocol = sftp\nFtpPort = 2222\n", 2222},
        {"FtpPort = 2121\n", 2121},
    };
    for (const Row& r : rows) {
        // Each row rewrites the file; ReadServerValues reads it directly, with no dialog model.
        WriteCategoryIni(std::string("[Home-Main]\nServerURL = host\n") + r.keys);
        EXPECT_EQ(ReadServerValues("Home", "Main").Port(), r.port) << r.keys;
    }

    WriteCategoryIni(std::string(kMainValues) + "Protocol = sftp\nSshKeyFile = /k/id\nSshHostKeySha256 = SHA256:x\n");
    CServerInfoModel m;
    m.Open("Home", "Backup");
    EXPECT_EQ(m.m_protocol, "sftp");
    EXPECT_EQ(m.m_sshKeyFile, "/k/id");
    EXPECT_EQ(m.DisplayedValues().Port(), 22);
    m.m_protocol = ""; // back to FTP: the port follows
    EXPECT_EQ(m.DisplayedValues().Port(), 21);
    m.m_sshKeyFile = "/k/other";
    m.Select(Find(m, "Home", "Main"));
    // Protocol emptied in the dialog is written as empty. SshHostKeySha256, not edited, is kept,
    // and Home-Main never gains a Protocol key.
    EXPECT_EQ(Ini("Category.ini", "Home-Backup", "Protocol"), "");
    EXPECT_EQ(Ini("Category.ini", "Home-Backup", "SshKeyFile"), "/k/other");
    EXPECT_EQ(Ini("Category.ini", "Home-Backup", "SshHostKeySha256"), "SHA256:x");
    EXPECT_EQ(Ini("Category.ini", "Home-Main", "Protocol"), "<missing>");
}

TEST_F(ServerConfigTest, ConfirmOffersToTrustAnUnknownHostKey)
{
    if (!SshdAvailable())
        GTEST_SKIP() << "openssh-server is not installed";
    ScratchFolder keys, site, fakeHome;
    std::filesystem::create_directory(site.Path() + "www");
    ChildServer server;
    // The script writes its keys into the keys folder, including host_key.sha256, whose text is
    // the fingerprint the question shows.
    ASSERT_TRUE(server.Start(PlainPython(), TestScript("sshd_server.py"), {keys.Path()}));
    const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", fakeHome.Path().c_str(), 1); // no known_hosts
    home.Write("intro.html", "<html>intro</html>");
    WriteVesperIni(kTwoGroups);
    WriteCategoryIni("[Home-Main]\nServerURL = http://www.example.com/\nRootPath = " + site.Path() +
                     "www/\nUserid = " + CurrentUserName() + "\nFtpHost = 127.0.0.1\nFtpPort = " +
                     std::to_string(server.Port()) + "\nProtocol = sftp\nSshKeyFile = " + keys.Path() +
                     "client_key\n");
    const std::string fingerprint = keys.Read("host_key.sha256");
    const std::string question =
        "The server's host key is not known.\n" + fingerprint + "\n\nDo you want to trust this host key?";
    CServerInfoModel m;
    m.Open("Home", "Main");
    prompt.answers = {PromptAnswer::No};
    EXPECT_EQ(m.Confirm(), ServerField::None);
    EXPECT_EQ(prompt.messages, V{question});
    EXPECT_EQ(Ini("Category.ini", "Home-Main", "SshHostKeySha256"), "<missing>");

    prompt.messages.clear();
    prompt.answers = {PromptAnswer::Yes};
    EXPECT_EQ(m.Confirm(), ServerField::None);
    EXPECT_EQ(prompt.messages, (V{question, "No problem!\nYou can use this configuration."}));
    // Accepting stores the host key fingerprint in Category.ini, and the upload then reaches both
    // folders.
    EXPECT_EQ(Ini("Category.ini", "Home-Main", "SshHostKeySha256"), fingerprint);
    EXPECT_EQ(site.Read("www/vespernet/intro.html"), "<html>intro</html>");
    EXPECT_EQ(site.Read("www/Test/intro.html"), "<html>intro</html>");
    // Trust is kept only in the settings; no known_hosts file is created under HOME.
    EXPECT_FALSE(std::filesystem::exists(fakeHome.Path() + ".ssh/known_hosts"));
    // Restored even though the test set HOME, so later tests see the real home again.
    setenv("HOME", oldHome.c_str(), 1);
}

TEST_F(ServerConfigTest, CheckFetchesTheAddress)
{
    ChildServer http;
    // The script appends one line per request to "agents": the path, then a second word. The final
    // check expects the same second word from CUrlReader and from Check.
    ASSERT_TRUE(http.Start(PlainPython(), TestScript("http_test_server.py"), {home.Path() + "agents"}));
    const std::string base = "127.0.0.1:" + std::to_string(http.Port());

    CUrlReader reader;
    // This text is what Fetch returns when no connection can be made.
    reader.SetErrorText("ERROR");
    EXPECT_EQ(reader.Fetch("http://" + base + "/"), "hello");
    EXPECT_EQ(reader.Fetch("http://" + base + "/nolength"), ""); // no stated length
    EXPECT_EQ(reader.Fetch("http://" + base + "/gone"), "missing"); // any response opens
    // A refused connection yields the error text, not an empty body.
    EXPECT_EQ(reader.Fetch("http://127.0.0.1:" + std::to_string(FreePort()) + "/"), "ERROR");

    CServerInfoModel m;
    m.m_serverUrl = base + "/";
    // Check adds a scheme only when the URL has none, keeps an existing one in any case, and
    // prompts "OK!" or the failure message.
    m.Check();
    m.m_serverUrl = "HTTP://" + base + "/page"; // already has its scheme
    m.Check();
    m.m_serverUrl = "127.0.0.1:" + std::to_string(FreePort());
    m.Check();
    EXPECT_EQ(prompt.messages, (V{"OK!", "OK!", "Can not connect to the URL!"}));
    // Stopped first so the child server has stopped writing before "agents" is read.
    http.Stop();
    EXPECT_EQ(home.Read("agents"),
              "/ ZoDirorur1.0\n/nolength ZoDirorur1.0\n/gone ZoDirorur1.0\n/ ZoDirorur1.0\n/page ZoDirorur1.0\n");
}
