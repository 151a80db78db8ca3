#include "publish/ServerConfig.h"

#include "common/Paths.h"
#include "common/UserPrompt.h"
#include "document/IniFile.h"
#include "document/VesperAuthorDoc.h"
#include "publish/FtpClient.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace vesper {

namespace {

constexpr const char* kInformation = "INFORMATION";
constexpr const char* kGroupsKey = "Groups";
constexpr const char* kGroupsSection = "Groups";
constexpr unsigned kCategoryMode = 0600; // it holds passwords
constexpr const char* kIntroPage = "intro.html";

std::string IniValue(const CIniFile& ini, const std::string& section, const std::string& key)
{
    std::string value;
    ini.GetString(section, key, value);
    return value;
}

// Case-insensitive order of the tree (a sorted tree control's order).
bool NameBefore(const std::string& a, const std::string& b)
{
    return ToLowerAscii(a) < ToLowerAscii(b);
}

} // namespace

// ---- names and derived values ---------------------------------------------

std::vector<std::string> SplitNameList(const std::string& text)
{
    std::vector<std::string> names;
    size_t start = 0;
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
    return group + "-" + server;
}

std::string ServerValues::FtpHost() const
{
    return ftpHostKey.empty() ? FtpHostFromUrl(serverUrl) : ftpHostKey;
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
    v.password = UnscramblePassword(IniValue(category, section, "Passwd"));
    v.ftpHostKey = IniValue(category, section, "FtpHost");
    int port = kDefaultFtpPort;
    if (category.GetInt(section, "FtpPort", port) && port > 0 && port <= 65535)
        v.ftpPort = port;
    return v;
}

bool StoreServerValues(const std::string& group, const std::string& server,
                       const ServerValues& values)
{
    return StoreServerSection(group, server, values, {});
}

bool StoreServerSection(const std::string& group, const std::string& server,
                        const ServerValues& values, const std::vector<ServerKey>& keys)
{
    CIniFile category;
    category.Load(CategoryIniPath());
    const std::string section = ServerSection(group, server);
    category.WriteString(section, "ServerURL", values.serverUrl);
    category.WriteString(section, "RootPath", values.rootPath);
    category.WriteString(section, "Userid", values.userId);
    category.WriteString(section, "Passwd", ScramblePassword(values.password));
    for (const ServerKey& k : keys) {
        if (k.value.empty())
            category.RemoveKey(section, k.key);
        else
            category.WriteString(section, k.key, k.value);
    }
    return category.Save(CategoryIniPath(), kCategoryMode);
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

    if (values.userId.empty() || values.password.empty())
        return {"Userid or password does not exist. Server Login Failure.", ServerField::UserId};
    if (host.empty())
        return {"Server URL does not exist. Fill in the URL.", ServerField::ServerUrl};
    if (root.empty())
        return {"Root Path does not exist. Fill in the Root Path.", ServerField::RootPath};

    // The progress window (when one is shown) sees the uploads, and its
    // Cancel ends the wait in flight; the check then stops at once, with
    // no message of its own.
    IUserPrompt& ui = UserPrompt();
    ui.ProgressText("Connecting to Server ...");
    CFtpClient ftp;
    ftp.AttachProgress(&ui, 0, 100);
    const bool loggedOn = ftp.LogOn(host, values.ftpPort, values.userId, values.password, "");
    if (ui.ProgressCancelled())
        return {{}, ServerField::None, true};
    if (!loggedOn)
        return {"Server login failure.", ServerField::UserId};

    // Every ending from here on logs off first.
    auto finish = [&ftp, &ui](std::string message, ServerField focus) {
        ftp.LogOff();
        if (ui.ProgressCancelled())
            return CheckOutcome{{}, ServerField::None, true};
        return CheckOutcome{std::move(message), focus};
    };
    if (!ftp.Execute("CWD /" + root))
        return finish("The root path(" + root + ")" + " does not exist.\nPlease check the path.",
                      ServerField::RootPath);

    const std::string dirs[] = {kAppletDirName, kTestDirName};
    for (const std::string& dir : dirs) {
        if (ui.ProgressCancelled())
            return finish({}, ServerField::None);
        ui.ProgressText(root + "/" + dir);
        CFtpClient::EnsureRemotePath(ftp, root, dir);
        if (!ftp.Execute("CWD /" + root + "/" + dir))
            return finish("The applet path(" + dir + ")" + " does not exist.\nPlease check the path.",
                          ServerField::None);
        if (!ftp.PutFile(kIntroPage, intro))
            return finish(noPermission, ServerField::None);
    }
    return finish("No problem!\nYou can use this configuration.", ServerField::None);
}

// ---- the dialog's behaviour ------------------------------------------------

std::vector<int> CServerInfoModel::Children(int item) const
{
    if (item < 0 || item >= static_cast<int>(m_nodes.size()))
        return {};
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
    m_selected = m_displayed = kNone;
    CIniFile vesper;
    vesper.Load(VesperIniPath());
    int wantedGroup = kNone;
    for (const std::string& name : ReadGroupNames(vesper)) {
        int id = Insert(name, kNone);
        if (name == group && wantedGroup == kNone)
            wantedGroup = id;
    }
    int wantedServer = kNone;
    const std::vector<int> groups = m_top;
    for (int g : groups)
        for (const std::string& name : ReadServerNames(vesper, Name(g))) {
            int id = Insert(name, g);
            if (g == wantedGroup && name == server && wantedServer == kNone)
                wantedServer = id;
        }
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
    return v;
}

bool CServerInfoModel::StoreDisplayed()
{
    if (m_displayed == kNone || !IsServer(m_displayed))
        return true;
    return StoreServerValues(Name(Parent(m_displayed)), Name(m_displayed), DisplayedValues());
}

void CServerInfoModel::ShowItem(int item)
{
    m_selected = m_displayed = item;
    ServerValues v;
    if (item != kNone && IsServer(item))
        v = ReadServerValues(Name(Parent(item)), Name(item));
    m_serverUrl = v.serverUrl;
    m_rootPath = v.rootPath;
    m_userId = v.userId;
    m_password = v.password;
    m_ftpHostKey = v.ftpHostKey;
    m_ftpPort = v.ftpPort;
}

void CServerInfoModel::Select(int item)
{
    if (item < kNone || item >= static_cast<int>(m_nodes.size()))
        item = kNone;
    StoreDisplayed();
    ShowItem(item);
}

void CServerInfoModel::AddGroup(const std::string& name) { Select(Insert(name, kNone)); }

bool CServerInfoModel::BeginAddServer(std::string& groupName)
{
    if (m_selected == kNone) {
        ShowMessage("Please select an item.");
        return false;
    }
    groupName = Name(IsServer(m_selected) ? Parent(m_selected) : m_selected);
    return true;
}

void CServerInfoModel::AddServer(const std::string& name)
{
    if (m_selected == kNone)
        return;
    int group = IsServer(m_selected) ? Parent(m_selected) : m_selected;
    Select(Insert(name, group));
}

void CServerInfoModel::Delete()
{
    if (m_selected == kNone)
        return;
    const bool server = IsServer(m_selected);
    if (ShowMessage(server ? "Do you want to delete the server?" : "Do you want to delete the group?",
                    PromptButtons::YesNo, PromptIcon::Question) != PromptAnswer::Yes)
        return;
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
    Place(item);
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
    vesper.WriteString(kInformation, kGroupsKey, JoinNameList(groups));
    for (int g : m_top) {
        std::vector<std::string> servers;
        for (int s : Children(g))
            servers.push_back(Name(s));
        vesper.WriteString(kGroupsSection, Name(g), JoinNameList(servers));
    }
    bool saved = vesper.Save(VesperIniPath());
    return StoreDisplayed() && saved;
}

// Like Check, the connection check runs with the wait cursor and a
// progress window whose Cancel ends it without a message.
ServerField CServerInfoModel::Confirm()
{
    IUserPrompt& ui = UserPrompt();
    ui.BeginWait();
    ui.ProgressBegin("Confirm Connection");
    CheckOutcome outcome = ConfirmConnection(DisplayedValues());
    ui.ProgressEnd();
    ui.EndWait();
    if (outcome.cancelled)
        return ServerField::None;
    ShowMessage(outcome.message);
    return outcome.focus;
}

} // namespace vesper
