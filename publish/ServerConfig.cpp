/*
 * Reads, writes and checks the publish server settings. The Vesper ini lists group names under
 * INFORMATION and each group's servers under Groups, as colon-ended lists. Category.ini holds one
 * section per server, named "group-server", with the address, root, user, scrambled password and
 * optional protocol keys. MakeTransport turns a section's values into an FTP or SFTP transport.
 * ConfirmConnection tests it by logging on and uploading the intro page. CServerInfoModel is the
 * dialog's tree: nodes sit in one vector indexed by id, each parent keeps its children sorted, and
 * the displayed fields go back to Category.ini whenever the selection changes, an item is renamed,
 * or Ok is pressed.
 */
#include "publish/ServerConfig.h"

#include "common/Paths.h"
#include "common/UserPrompt.h"
#include "document/IniFile.h"
#include "document/VesperAuthorDoc.h"
#include "publish/FtpClient.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <unistd.h>

namespace vesper {

namespace {

constexpr const char* kInformation = "INFORMATION";
constexpr const char* kGroupsKey = "Groups";
constexpr const char* kGroupsSection = "Groups";
constexpr unsigned kCategoryMode = 0600; // it holds passwords
constexpr const char* kIntroPage = "intro.html";
constexpr const char* kPassiveKey = "FtpPassive";
constexpr const char* kTlsKey = "FtpTls";
constexpr const char* kCertKey = "FtpCertSha256";
constexpr const char* kProtocolKey = "Protocol";
constexpr const char* kSshKeyFileKey = "SshKeyFile";
constexpr const char* kSshHostKeyKey = "SshHostKeySha256";

std::string UnknownValue(const ServerValues& v, const char* key, const std::string& value,
                         const char* known)
{
    // Example: FtpTls = tls in section [Web-Main] gives a message naming the key, the value, the
    // section and the accepted values.
    return "The server setting " + std::string(key) + " = " + value + " in section [" + v.section +
           "] of Category.ini is not a value the program knows (" + known + ").";
}

std::string IniValue(const CIniFile& ini, const std::string& section, const std::string& key)
{
    std::string value;
    ini.GetString(section, key, value);
    return value;
}

// Case-insensitive order of the tree (a sorted tree control's order).
bool NameBefore(const std::string& a, const std::string& b)
{
    // Both sides are lowered as ASCII only, so "beta" and "Beta" compare equal.
    return ToLowerAscii(a) < ToLowerAscii(b);
}

} // namespace

// ---- names and derived values ---------------------------------------------

std::vector<std::string> SplitNameList(const std::string& text)
{
    std::vector<std::string> names;
    size_t start = 0;
    // Every name ends with ':'. "a:b:" gives {a, b}, "a:b" gives only {a}, "" gives nothing, and
    // "a::" keeps an empty second name.
    for (size_t colon; (colon = text.find(':', start)) != std::string::npos; start = colon + 1)
        names.push_back(text.substr(start, colon - start));
    return names;
}

std::string JoinNameList(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& n : names)
        text += n + ":";
    return text;
}

std::string FtpHostFromUrl(const std::string& url)
{
    std::string host = url;
    if (!host.empty() && host.front() == '/')
        host.erase(0, 1);
    if (ToLowerAscii(host.substr(0, 7)) == "http://")
        host.erase(0, 7);
    return host.substr(0, host.find('/'));
}

std::string RootDirFromPath(const std::string& rootPath) { return TrimOneSlash(rootPath); }

std::string ServerSection(const std::string& group, const std::string& server)
{
    // Group "Web" and server "Main" use the section [Web-Main].
    return group + "-" + server;
}

std::string ServerValues::FtpHost() const
{
    // FtpHost, when the section has it, wins over the host taken from the address.
    return ftpHostKey.empty() ? FtpHostFromUrl(serverUrl) : ftpHostKey;
}

bool ServerValues::IsSftp() const { return ToLowerAscii(protocolKey) == "sftp"; }

int ServerValues::Port() const
{
    // A stored FtpPort, already checked to lie in 1..65535, wins; otherwise the protocol's default
    // port is used.
    if (ftpPortStored)
        return ftpPort;
    return IsSftp() ? CSftpClient::kDefaultPort : kDefaultFtpPort;
}

// ---- the store -------------------------------------------------------------

std::vector<std::string> ReadGroupNames(const CIniFile& vesperIni)
{
    return SplitNameList(IniValue(vesperIni, kInformation, kGroupsKey));
}

std::vector<std::string> ReadServerNames(const CIniFile& vesperIni, const std::string& group)
{
    return SplitNameList(IniValue(vesperIni, kGroupsSection, group));
}

ServerValues ReadServerValues(const std::string& group, const std::string& server)
{
    CIniFile category;
    category.Load(CategoryIniPath());
    const std::string section = ServerSection(group, server);
    ServerValues v;
    v.serverUrl = IniValue(category, section, "ServerURL");
    v.rootPath = IniValue(category, section, "RootPath");
    v.userId = IniValue(category, section, "Userid");
    // Passwd is kept scrambled in the file and unscrambled only in memory.
    v.password = UnscramblePassword(IniValue(category, section, "Passwd"));
    v.ftpHostKey = IniValue(category, section, "FtpHost");
    v.ftpPassiveKey = IniValue(category, section, kPassiveKey);
    v.ftpTlsKey = IniValue(category, section, kTlsKey);
    v.ftpCertKey = IniValue(category, section, kCertKey);
    v.protocolKey = IniValue(category, section, kProtocolKey);
    v.sshKeyFileKey = IniValue(category, section, kSshKeyFileKey);
    v.sshHostKeyKey = IniValue(category, section, kSshHostKeyKey);
    // The section name is kept so that error messages can point the user to it.
    v.section = section;
    int port = kDefaultFtpPort;
    // An FtpPort that is absent or outside 1..65535 is ignored: ftpPortStored stays false and
    // Port() falls back to the default.
    if (category.GetInt(section, "FtpPort", port) && port > 0 && port <= 65535) {
        v.ftpPort = port;
        v.ftpPortStored = true;
    }
    return v;
}

// The four values every server has.
static void WriteServerValues(CIniFile& category, const std::string& section, const ServerValues& values)
{
    category.WriteString(section, "ServerURL", values.serverUrl);
    category.WriteString(section, "RootPath", values.rootPath);
    category.WriteString(section, "Userid", values.userId);
    category.WriteString(section, "Passwd", ScramblePassword(values.password));
}

bool StoreServerValues(const std::string& group, const std::string& server,
                       const ServerValues& values)
{
    CIniFile category;
    category.Load(CategoryIniPath());
    const std::string section = ServerSection(group, server);
    // FtpHost and FtpPort are not written by this function, so the file's values for them stay as
    // they are.
    WriteServerValues(category, section, values);
    // Absent keys mean the original behaviour: they are only written once
    // they have a value.
    const std::pair<const char*, const std::string*> keys[] = {
        {kPassiveKey, &values.ftpPassiveKey},   {kTlsKey, &values.ftpTlsKey},
        {kCertKey, &values.ftpCertKey},         {kProtocolKey, &values.protocolKey},
        {kSshKeyFileKey, &values.sshKeyFileKey}, {kSshHostKeyKey, &values.sshHostKeyKey}};
    for (const auto& [key, value] : keys) {
        std::string stored;
        // A key is written when it has a value or is already in the file. Clearing a value
        // therefore leaves an empty key instead of the old value.
        if (!value->empty() || category.GetString(section, key, stored))
            category.WriteString(section, key, *value);
    }
    return category.Save(CategoryIniPath(), kCategoryMode);
}

bool StoreServerSection(const std::string& group, const std::string& server,
                        const ServerValues& values, const std::vector<ServerKey>& keys)
{
    CIniFile category;
    category.Load(CategoryIniPath());
    const std::string section = ServerSection(group, server);
    WriteServerValues(category, section, values);
    // Unlike StoreServerValues, an empty value here removes the key.
    for (const ServerKey& k : keys) {
        if (k.value.empty())
            category.RemoveKey(section, k.key);
        else
            category.WriteString(section, k.key, k.value);
    }
    return category.Save(CategoryIniPath(), kCategoryMode);
}

bool FtpOptionsOf(const ServerValues& values, FtpOptions& options, std::string& error)
{
    // Everything starts from the defaults, so each key left empty keeps its default.
    options = FtpOptions();
    // Only "1", "0" or empty are accepted; "yes", for example, is an error.
    if (values.ftpPassiveKey == "1")
        options.passive = true;
    else if (!values.ftpPassiveKey.empty() && values.ftpPassiveKey != "0") {
        error = UnknownValue(values, kPassiveKey, values.ftpPassiveKey, "1 or 0");
        return false;
    }
    // TLS names are compared without case; "none" and empty both leave TLS off.
    const std::string tls = ToLowerAscii(values.ftpTlsKey);
    if (tls == "explicit")
        options.tls = FtpTls::Explicit;
    else if (tls == "implicit")
        options.tls = FtpTls::Implicit;
    else if (!tls.empty() && tls != "none") {
        error = UnknownValue(values, kTlsKey, values.ftpTlsKey, "none, explicit or implicit");
        return false;
    }
    if (!values.ftpCertKey.empty()) {
        // NormalizeSha256 gives "" for any text it cannot read as a SHA-256, and that is reported
        // as an unknown value.
        options.pinnedSha256 = NormalizeSha256(values.ftpCertKey);
        if (options.pinnedSha256.empty()) {
            error = UnknownValue(values, kCertKey, values.ftpCertKey,
                                 "the certificate's SHA-256 as 64 hex digits");
            return false;
        }
    }
    return true;
}

std::unique_ptr<IPublishTransport> MakeTransport(const ServerValues& values, std::string& error)
{
    const std::string protocol = ToLowerAscii(values.protocolKey);
    // An absent Protocol key means FTP.
    if (protocol.empty() || protocol == "ftp") {
        FtpOptions options;
        if (!FtpOptionsOf(values, options, error))
            return nullptr;
        auto ftp = std::make_unique<CFtpClient>();
        ftp->SetOptions(options);
        return ftp;
    }
    if (protocol != "sftp") {
        error = UnknownValue(values, kProtocolKey, values.protocolKey, "ftp or sftp");
        return nullptr;
    }
    SftpOptions options;
    options.keyFile = values.sshKeyFileKey;
    // The key file must be readable now, so a wrong path is reported by name before any connection
    // is tried.
    if (!options.keyFile.empty() && ::access(options.keyFile.c_str(), R_OK) != 0) {
        error = "The key file " + options.keyFile + " (SshKeyFile in section [" + values.section +
                "] of Category.ini) cannot be read.";
        return nullptr;
    }
    if (!values.sshHostKeyKey.empty()) {
        // An empty result from the parser means the text was not understood.
        options.pinnedSha256 = ParseSshFingerprint(values.sshHostKeyKey);
        if (options.pinnedSha256.empty()) {
            error = UnknownValue(values, kSshHostKeyKey, values.sshHostKeyKey,
                                 "SHA256: and the base64 OpenSSH prints, or 64 hex digits");
            return nullptr;
        }
    }
    return std::make_unique<CSftpClient>(options);
}

bool NeedsPassword(const ServerValues& values)
{
    // FTP always needs a password and SFTP with a key file never does. SFTP without a key file
    // needs one only when SSH_AUTH_SOCK is unset or empty, that is, when no agent socket is named.
    if (!values.IsSftp() || !values.sshKeyFileKey.empty())
        return !values.IsSftp();
    const char* agent = std::getenv("SSH_AUTH_SOCK");
    return !agent || !*agent;
}

// ---- the checks ------------------------------------------------------------
// (The address check, the one user of libcurl, is in UrlReader.cpp: a
// program that never checks an address then loads no libcurl.)

CheckOutcome ConfirmConnection(const ServerValues& values)
{
    const std::string host = values.FtpHost();
    const std::string root = RootDirFromPath(values.rootPath);
    const std::string intro = ProgramDir() + kIntroPage;
    const std::string noPermission = "Can't copy to the applet path.\nPlease check your permission.";

    // Checks that need no network come first, and each names the field the dialog should focus.
    if (values.userId.empty() || (values.password.empty() && NeedsPassword(values)))
        return {"Userid or password does not exist. Server Login Failure.", ServerField::UserId};
    if (host.empty())
        return {"Server URL does not exist. Fill in the URL.", ServerField::ServerUrl};
    if (root.empty())
        return {"Root Path does not exist. Fill in the Root Path.", ServerField::RootPath};

    std::string settingsError;
    std::unique_ptr<IPublishTransport> link = MakeTransport(values, settingsError);
    if (!link)
        return {settingsError, ServerField::None};
    // The progress window (when one is shown) sees the uploads, and its
    // Cancel ends the wait in flight; the check then stops at once, with
    // no message of its own.
    IUserPrompt& ui = UserPrompt();
    ui.ProgressText("Connecting to Server ...");
    link->AttachProgress(&ui, 0, 100);
    // Logs on with the section's port or the protocol's default. A cancel during this wait is
    // checked before the result, so it ends with no message.
    const bool loggedOn = link->LogOn(host, values.Port(), values.userId, values.password);
    if (ui.ProgressCancelled())
        return CheckOutcome::Cancelled();
    if (!loggedOn) {
        const std::string refusal = link->LogOnFailure();
        // A refusal the transport gave no reason for gets the generic message and points at the
        // user field.
        if (refusal.empty())
            return {"Server login failure.", ServerField::UserId};
        CheckOutcome refused{refusal, ServerField::None};
        // An FTP refusal whose message begins with kCertNotTrusted carries the peer certificate's
        // hash, so Confirm can offer to pin it.
        if (auto* ftp = dynamic_cast<CFtpClient*>(link.get());
            ftp && refusal.rfind(CFtpClient::kCertNotTrusted, 0) == 0)
            refused.untrustedCertSha256 = ftp->m_peerCertSha256;
        // Likewise, an SFTP refusal that begins with kHostKeyUnknown carries the offered host
        // key's fingerprint.
        if (auto* sftp = dynamic_cast<CSftpClient*>(link.get());
            sftp && refusal.rfind(CSftpClient::kHostKeyUnknown, 0) == 0)
            refused.unknownHostKey = sftp->m_hostKeyFingerprint;
        return refused;
    }

    // Every ending from here on logs off first.
    auto finish = [&link, &ui](std::string message, ServerField focus) {
        link->LogOff();
        // A cancel during any step after the logon turns the outcome into a quiet cancel, whatever
        // message was meant.
        if (ui.ProgressCancelled())
            return CheckOutcome::Cancelled();
        return CheckOutcome{std::move(message), focus};
    };
    if (!link->ChangeDir("/" + root))
        return finish("The root path(" + root + ")" + " does not exist.\nPlease check the path.",
                      ServerField::RootPath);

    // The applet and test directories must each exist, or be made, below the root and accept an
    // upload.
    const std::string dirs[] = {kAppletDirName, kTestDirName};
    for (const std::string& dir : dirs) {
        if (ui.ProgressCancelled())
            return finish({}, ServerField::None);
        ui.ProgressText(root + "/" + dir);
        EnsureRemotePath(*link, root, dir);
        if (!link->ChangeDir("/" + root + "/" + dir))
            return finish("The applet path(" + dir + ")" + " does not exist.\nPlease check the path.",
                          ServerField::None);
        // The intro page is uploaded as the permission test; a refused upload means the user
        // cannot write in that directory.
        if (!link->PutFile(kIntroPage, intro))
            return finish(noPermission, ServerField::None);
    }
    // Reached only when every directory took the page.
    return finish("No problem!\nYou can use this configuration.", ServerField::None);
}

// ---- the dialog's behaviour ------------------------------------------------

std::vector<int> CServerInfoModel::Children(int item) const
{
    // An out-of-range id, kNone included, gives an empty result instead of a read outside the
    // vector.
    if (item < 0 || item >= static_cast<int>(m_nodes.size()))
        return {};
    // Returns a copy, so callers may change the tree while walking the result.
    return m_nodes[static_cast<size_t>(item)].children;
}

std::string CServerInfoModel::Name(int item) const
{
    if (item < 0 || item >= static_cast<int>(m_nodes.size()))
        return {};
    return m_nodes[static_cast<size_t>(item)].name;
}

int CServerInfoModel::Parent(int item) const
{
    if (item < 0 || item >= static_cast<int>(m_nodes.size()))
        return kNone;
    return m_nodes[static_cast<size_t>(item)].parent;
}

int CServerInfoModel::Insert(const std::string& name, int parent)
{
    // Ids are vector indices and are never reused. A deleted node stays in m_nodes and only leaves
    // its parent's list.
    int id = static_cast<int>(m_nodes.size());
    m_nodes.push_back(Node{name, parent, {}});
    Place(id);
    return id;
}

void CServerInfoModel::Place(int item)
{
    const Node& node = m_nodes[static_cast<size_t>(item)];
    std::vector<int>& siblings = node.parent == kNone ? m_top : m_nodes[static_cast<size_t>(node.parent)].children;
    // After any equal names: two items of one name keep their order.
    auto at = std::upper_bound(siblings.begin(), siblings.end(), node.name,
                               [this](const std::string& n, int other) {
                                   return NameBefore(n, m_nodes[static_cast<size_t>(other)].name);
                               });
    siblings.insert(at, item);
}

void CServerInfoModel::Open(const std::string& group, const std::string& server)
{
    m_nodes.clear();
    m_top.clear();
    // m_displayed is cleared before any selection, so the Select below stores nothing left over
    // from the previous state.
    m_selected = m_displayed = kNone;
    CIniFile vesper;
    vesper.Load(VesperIniPath());
    int wantedGroup = kNone;
    for (const std::string& name : ReadGroupNames(vesper)) {
        int id = Insert(name, kNone);
        // When group names repeat, the first one is the one preselected.
        if (name == group && wantedGroup == kNone)
            wantedGroup = id;
    }
    int wantedServer = kNone;
    // Server lists are read once all groups are in, each by its group's name.
    const std::vector<int> groups = m_top;
    for (int g : groups)
        for (const std::string& name : ReadServerNames(vesper, Name(g))) {
            int id = Insert(name, g);
            if (g == wantedGroup && name == server && wantedServer == kNone)
                wantedServer = id;
        }
    // Nothing is selected unless both the group and its server were found.
    if (wantedServer != kNone)
        Select(wantedServer);
}

ServerValues CServerInfoModel::DisplayedValues() const
{
    ServerValues v;
    v.serverUrl = m_serverUrl;
    v.rootPath = m_rootPath;
    v.userId = m_userId;
    v.password = m_password;
    v.ftpHostKey = m_ftpHostKey;
    v.ftpPort = m_ftpPort;
    v.ftpPassiveKey = m_ftpPassive;
    v.ftpTlsKey = m_ftpTls;
    v.ftpCertKey = m_ftpCertSha256;
    v.protocolKey = m_protocol;
    v.sshKeyFileKey = m_sshKeyFile;
    v.sshHostKeyKey = m_sshHostKeySha256;
    v.ftpPortStored = m_ftpPortStored;
    v.section = m_section;
    return v;
}

bool CServerInfoModel::StoreDisplayed()
{
    // Groups have no section, so there is nothing to store and the call counts as success.
    if (m_displayed == kNone || !IsServer(m_displayed))
        return true;
    return StoreServerValues(Name(Parent(m_displayed)), Name(m_displayed), DisplayedValues());
}

void CServerInfoModel::ShowItem(int item)
{
    m_selected = m_displayed = item;
    ServerValues v;
    // A group or kNone leaves v at its defaults, so every field is cleared.
    if (item != kNone && IsServer(item))
        v = ReadServerValues(Name(Parent(item)), Name(item));
    m_serverUrl = v.serverUrl;
    m_rootPath = v.rootPath;
    m_userId = v.userId;
    m_password = v.password;
    m_ftpHostKey = v.ftpHostKey;
    m_ftpPort = v.ftpPort;
    m_ftpPassive = v.ftpPassiveKey;
    m_ftpTls = v.ftpTlsKey;
    m_ftpCertSha256 = v.ftpCertKey;
    m_protocol = v.protocolKey;
    m_sshKeyFile = v.sshKeyFileKey;
    m_sshHostKeySha256 = v.sshHostKeyKey;
    m_ftpPortStored = v.ftpPortStored;
    m_section = v.section;
}

void CServerInfoModel::Select(int item)
{
    if (item < kNone || item >= static_cast<int>(m_nodes.size()))
        item = kNone;
    // The displayed fields are stored under the old item before the new item's values replace
    // them. In the other order, the user's edits would be lost.
    StoreDisplayed();
    ShowItem(item);
}

// The previous item's fields are stored first; the new group reaches the Vesper ini only at Ok.
void CServerInfoModel::AddGroup(const std::string& name) { Select(Insert(name, kNone)); }

bool CServerInfoModel::BeginAddServer(std::string& groupName)
{
    if (m_selected == kNone) {
        ShowMessage("Please select an item.");
        return false;
    }
    // When a server is selected, its group's name is given, so the new server lands beside it.
    groupName = Name(IsServer(m_selected) ? Parent(m_selected) : m_selected);
    return true;
}

void CServerInfoModel::AddServer(const std::string& name)
{
    if (m_selected == kNone)
        return;
    int group = IsServer(m_selected) ? Parent(m_selected) : m_selected;
    // The new server shows whatever Category.ini already holds for its section, or empty fields
    // when there is none.
    Select(Insert(name, group));
    // Passive mode works behind routers and firewalls: new servers use it.
    if (m_ftpPassive.empty())
        m_ftpPassive = "1";
}

void CServerInfoModel::Delete()
{
    if (m_selected == kNone)
        return;
    const bool server = IsServer(m_selected);
    if (ShowMessage(server ? "Do you want to delete the server?" : "Do you want to delete the group?",
                    PromptButtons::YesNo, PromptIcon::Question) != PromptAnswer::Yes)
        return;
    // Only the parent's list loses the item. Category.ini keeps its section, and a deleted group's
    // servers drop out of the lists that Ok writes along with it.
    std::vector<int>& siblings =
        server ? m_nodes[static_cast<size_t>(Parent(m_selected))].children : m_top;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), m_selected), siblings.end());
    // The removed item was the one on display: nothing is left to store.
    ShowItem(kNone);
}

// Every key line of section `from` written into section `to`.
static void CopySection(CIniFile& ini, const std::string& from, const std::string& to)
{
    const int header = ini.FindSection(from);
    if (header < 0)
        return;
    std::vector<std::pair<std::string, std::string>> keys;
    // Raw lines are scanned from the header to the next section header. Only lines of the form
    // "key = value" with a nonempty key are copied.
    for (size_t i = static_cast<size_t>(header) + 1; i < ini.m_lines.size(); ++i) {
        const std::string& line = ini.m_lines[i];
        if (CIniFile::IsSectionHeader(line))
            break;
        const size_t eq = line.find(" = ");
        if (eq != std::string::npos && eq > 0)
            keys.emplace_back(line.substr(0, eq), line.substr(eq + 3));
    }
    // Written last to first: new keys go straight under the header, so the
    // copy keeps the original order.
    for (auto k = keys.rbegin(); k != keys.rend(); ++k)
        ini.WriteString(to, k->first, k->second);
}

bool CServerInfoModel::SiblingNamed(const std::string& name) const
{
    if (m_selected == kNone)
        return false;
    const int parent = Parent(m_selected);
    // Names are compared exactly, case included, and only among the item's own siblings.
    const std::vector<int> siblings = parent == kNone ? m_top : Children(parent);
    return std::any_of(siblings.begin(), siblings.end(),
                       [&](int other) { return other != m_selected && Name(other) == name; });
}

bool CServerInfoModel::Rename(const std::string& name)
{
    if (m_selected == kNone || name.empty())
        return false;
    const int item = m_selected;
    if (Name(item) == name)
        return true;
    // Taking a sibling's name would copy this server's values over the
    // other's section.
    if (SiblingNamed(name))
        return false;
    StoreDisplayed(); // the fields on display reach the old section first

    const bool server = IsServer(item);
    const std::string oldGroup = Name(server ? Parent(item) : item);
    const std::string newGroup = server ? oldGroup : name;
    CIniFile category;
    category.Load(CategoryIniPath());
    // Renaming a group copies each of its servers' sections to "newgroup-server"; renaming a
    // server copies its one section. The old sections are left in the file.
    for (int s : server ? std::vector<int>{item} : Children(item)) {
        const std::string newServer = server ? name : Name(s);
        CopySection(category, ServerSection(oldGroup, Name(s)), ServerSection(newGroup, newServer));
    }
    const bool saved = category.Save(CategoryIniPath(), kCategoryMode);

    // The item moves to its sorted place among its siblings.
    const int parent = Parent(item);
    std::vector<int>& siblings = parent == kNone ? m_top : m_nodes[static_cast<size_t>(parent)].children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), item), siblings.end());
    m_nodes[static_cast<size_t>(item)].name = name;
    // The tree changes even when saving failed; the result only reports the save.
    Place(item);
    // The fields are reloaded from the section under the new name.
    ShowItem(item);
    return saved;
}

bool CServerInfoModel::Ok()
{
    CIniFile vesper;
    vesper.Load(VesperIniPath());
    std::vector<std::string> groups;
    for (int g : m_top)
        groups.push_back(Name(g));
    // The lists are written in tree order, which is the sorted order Place keeps.
    vesper.WriteString(kInformation, kGroupsKey, JoinNameList(groups));
    for (int g : m_top) {
        std::vector<std::string> servers;
        for (int s : Children(g))
            servers.push_back(Name(s));
        vesper.WriteString(kGroupsSection, Name(g), JoinNameList(servers));
    }
    bool saved = vesper.Save(VesperIniPath());
    // StoreDisplayed runs even when the Vesper ini could not be saved; both must succeed for the
    // result to be true.
    return StoreDisplayed() && saved;
}

// Like Check, the connection check runs with the wait cursor and a
// progress window whose Cancel ends it without a message.
// The connection check with the wait cursor and a progress window whose
// Cancel ends it without a message. An untrusted certificate or an unknown
// host key may be trusted on the spot (stored as the server's pin), as FTP
// and SSH programs offer; the check then runs again.
static CheckOutcome ConfirmWithProgress(const ServerValues& values)
{
    IUserPrompt& ui = UserPrompt();
    // The wait cursor and the progress window are closed in the reverse order of opening.
    ui.BeginWait();
    ui.ProgressBegin("Confirm Connection");
    CheckOutcome outcome = ConfirmConnection(values);
    ui.ProgressEnd();
    ui.EndWait();
    return outcome;
}

ServerField CServerInfoModel::Confirm()
{
    CheckOutcome outcome = ConfirmWithProgress(DisplayedValues());
    if (outcome.cancelled)
        return ServerField::None;
    if (!outcome.untrustedCertSha256.empty() || !outcome.unknownHostKey.empty()) {
        const bool cert = !outcome.untrustedCertSha256.empty();
        if (ShowMessage(outcome.message + (cert ? "\n\nDo you want to trust this certificate?"
                                                : "\n\nDo you want to trust this host key?"),
                        PromptButtons::YesNo, PromptIcon::Question) != PromptAnswer::Yes)
            return outcome.focus;
        if (cert)
            m_ftpCertSha256 = ColonHex(outcome.untrustedCertSha256);
        else
            m_sshHostKeySha256 = outcome.unknownHostKey;
        StoreDisplayed();
        // The second run's outcome is shown as it is, with no further offer to trust.
        outcome = ConfirmWithProgress(DisplayedValues());
        if (outcome.cancelled)
            return ServerField::None;
    }
    ShowMessage(outcome.message);
    return outcome.focus;
}

} // namespace vesper
