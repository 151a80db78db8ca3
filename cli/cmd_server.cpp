// vesper-cli server set|list|remove|use: the publishing servers, stored as
// the "Server Information" dialog and the "Options" sheet store them: group
// and server lists in "Vesper.ini", each server's section in "Category.ini"
// (password scrambled, mode 0600), the kind's "Group" and "Server" keys.
// Everything is checked before the first file is written.
#include "cli/CliArgs.h"
#include "cli/CliContext.h"

#include "common/Paths.h"
#include "document/IniFile.h"
#include "document/VesperAuthorDoc.h"
#include "publish/ServerConfig.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <termios.h>
#include <unistd.h>

namespace vesper::cli {
namespace {

constexpr const char* kUsage =
    "server set GROUP SERVER --url URL --root PATH --user NAME [--password-stdin]\n"
    "         [--ftp-host H] [--ftp-port N] [--passive 0/1] [--tls none/explicit/implicit]\n"
    "         [--cert-sha256 HEX] [--protocol ftp/sftp] [--ssh-key FILE] [--host-key-sha256 FP]\n"
    "       server list\n"
    "       server remove GROUP SERVER\n"
    "       server use KIND GROUP SERVER";

using Opt = std::optional<std::string>;

// The keys of a server's section beyond the dialog's four, by option.
struct ExtraKey {
    const char* option;
    const char* key;
    std::vector<std::string> allowed; // empty: any one-line text
};
const ExtraKey kExtraKeys[] = {
    {"--ftp-host", "FtpHost", {}},
    {"--ftp-port", "FtpPort", {}},
    {"--passive", "FtpPassive", {"0", "1"}},
    {"--tls", "FtpTls", {"none", "explicit", "implicit"}},
    {"--cert-sha256", "FtpCertSha256", {}},
    {"--protocol", "Protocol", {"ftp", "sftp"}},
    {"--ssh-key", "SshKeyFile", {}},
    {"--host-key-sha256", "SshHostKeySha256", {}},
};
constexpr size_t kExtraCount = std::size(kExtraKeys);

// A name becomes part of a list ("A:B:"), a key ("A = ...") and a section
// ("[A-B]"): the characters that would cut those apart are refused.
bool CheckName(const std::string& what, const std::string& name)
{
    if (!name.empty() && !HasControlChars(name) && name.find_first_of(":=[]") == std::string::npos &&
        name.front() != ' ' && name.back() != ' ')
        return true;
    Note("the " + what + " name \"" + name + "\" cannot be stored (not empty, no ':', '=', '[', ']', "
         "control characters or blanks at the ends)");
    return false;
}

// One line of text, or an INI file would gain lines of the caller's making.
bool CheckValue(const std::string& option, const std::string& value)
{
    if (!HasControlChars(value))
        return true;
    Note(option + " must be one line of text");
    return false;
}

// The first group of that name in the dialog's tree, or kNone.
int FindGroup(const CServerInfoModel& model, const std::string& group)
{
    for (int g : model.Groups())
        if (model.Name(g) == group)
            return g;
    return CServerInfoModel::kNone;
}

int NoSuchServer(const std::string& group, const std::string& server)
{
    Note("there is no server \"" + server + "\" in group \"" + group + "\" (see: vesper-cli server list)");
    return kExitFailed;
}

// One line of standard input, without its line end. False when there is
// no line at all (a closed or empty input). Typed at a terminal, the
// password is asked for and not echoed.
bool ReadPasswordLine(std::string& password)
{
    termios saved{};
    const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        std::fputs("Password: ", stderr);
    }
    const bool read = static_cast<bool>(std::getline(std::cin, password));
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputc('\n', stderr);
    }
    if (!read && password.empty())
        return false;
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    return true;
}

// What `server set` was asked to store, read and checked in full before
// the first file is written.
struct SetRequest {
    std::string group, server;
    ServerValues values;
    bool passwordGiven = false;
    std::vector<ServerKey> keys;
};

// A further key's value as stored; false after a line saying what is wrong.
bool CheckExtraKey(const ExtraKey& k, std::string& value)
{
    if (!CheckValue(k.option, value))
        return false;
    int port = 0;
    if (std::string(k.key) == "FtpPort" && (!ParseInt(value, port) || port < 1 || port > 65535)) {
        Note("--ftp-port must be a number from 1 to 65535");
        return false;
    }
    if (std::string(k.key) == "SshKeyFile") {
        value = AbsolutePath(value);
        if (!FileExists(value)) {
            Note(value + ": no such file");
            return false;
        }
    }
    return true;
}

int ReadSetRequest(const std::vector<std::string>& args, SetRequest& r)
{
    std::vector<std::string> rest;
    Opt url, root, user;
    Opt extra[kExtraCount];
    std::vector<ValueOption> options = {{"--url", &url}, {"--root", &root}, {"--user", &user}};
    for (size_t i = 0; i < kExtraCount; ++i)
        options.push_back({kExtraKeys[i].option, &extra[i]});
    if (!ScanOptions(args, 1, options, rest))
        return Usage(kUsage);
    r.passwordGiven = std::find(rest.begin(), rest.end(), "--password-stdin") != rest.end();
    rest.erase(std::remove(rest.begin(), rest.end(), "--password-stdin"), rest.end());
    if (rest.size() != 2 || !url || !root || !user)
        return Usage(kUsage);
    for (size_t i = 0; i < kExtraCount; ++i) {
        const auto& allowed = kExtraKeys[i].allowed;
        if (extra[i] && !allowed.empty() && std::find(allowed.begin(), allowed.end(), *extra[i]) == allowed.end())
            return Usage(kUsage);
    }

    r.group = rest[0];
    r.server = rest[1];
    if (!CheckName("group", r.group) || !CheckName("server", r.server) || !CheckValue("--url", *url) ||
        !CheckValue("--root", *root) || !CheckValue("--user", *user))
        return kExitFailed;
    r.values.serverUrl = *url;
    r.values.rootPath = *root;
    r.values.userId = *user;
    for (size_t i = 0; i < kExtraCount; ++i) {
        if (!extra[i])
            continue;
        std::string value = *extra[i];
        if (!CheckExtraKey(kExtraKeys[i], value))
            return kExitFailed;
        r.keys.push_back({kExtraKeys[i].key, value});
    }
    if (r.passwordGiven && !ReadPasswordLine(r.values.password)) {
        Note("--password-stdin: no password line on standard input");
        return kExitFailed;
    }
    return CheckValue("the password", r.values.password) ? kExitOk : kExitFailed;
}

int Set(const std::vector<std::string>& args)
{
    SetRequest r;
    if (int status = ReadSetRequest(args, r); status != kExitOk)
        return status;

    CServerInfoModel model;
    model.Open(r.group, r.server);
    const bool known = model.Selected() != CServerInfoModel::kNone;
    if (known && !r.passwordGiven) // a changed server keeps its password
        r.values.password = ReadServerValues(r.group, r.server).password;
    // A server new to the lists starts without further keys: a section left
    // behind by a removed server of that name lends it nothing.
    if (!known)
        for (const ExtraKey& k : kExtraKeys)
            if (std::none_of(r.keys.begin(), r.keys.end(), [&](const ServerKey& s) { return s.key == k.key; }))
                r.keys.push_back({k.key, ""});

    // The server's section first: a server listed without its values would
    // be worse than values not yet listed.
    if (!StoreServerSection(r.group, r.server, r.values, r.keys)) {
        Note("cannot write " + CategoryIniPath());
        return kExitFailed;
    }
    if (!known) {
        const int group = FindGroup(model, r.group);
        if (group == CServerInfoModel::kNone)
            model.AddGroup(r.group);
        else
            model.Select(group);
        model.AddServer(r.server);
    }
    // The fields on display are what OK stores again.
    model.m_serverUrl = r.values.serverUrl;
    model.m_rootPath = r.values.rootPath;
    model.m_userId = r.values.userId;
    model.m_password = r.values.password;
    if (!model.Ok()) {
        Note("cannot write " + VesperIniPath());
        return kExitFailed;
    }
    return kExitOk;
}

int List(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return Usage(kUsage);
    CServerInfoModel model;
    model.Open("", "");
    for (int g : model.Groups())
        for (int s : model.Children(g)) {
            const ServerValues v = ReadServerValues(model.Name(g), model.Name(s));
            std::printf("%s/%s %s\n", model.Name(g).c_str(), model.Name(s).c_str(), v.serverUrl.c_str());
        }
    return kExitOk;
}

// Answers the dialog's delete questions with yes: the command is the answer.
class ConfirmingPrompt : public IUserPrompt {
public:
    PromptAnswer Message(const std::string&, PromptButtons, PromptIcon, const std::string&) override
    {
        return PromptAnswer::Yes;
    }
};

int Remove(const std::vector<std::string>& args)
{
    if (args.size() != 3)
        return Usage(kUsage);
    const std::string& group = args[1];
    const std::string& server = args[2];
    CServerInfoModel model;
    model.Open(group, server);
    if (model.Selected() == CServerInfoModel::kNone)
        return NoSuchServer(group, server);
    {
        ConfirmingPrompt yes;
        ScopedUserPrompt scope(yes);
        const int groupItem = model.Parent(model.Selected());
        model.Delete();
        if (model.Children(groupItem).empty()) { // the last one: the group goes too
            model.Select(groupItem);
            model.Delete();
        }
    }
    if (!model.Ok()) {
        Note("cannot write " + VesperIniPath());
        return kExitFailed;
    }
    return kExitOk;
}

int Use(const std::vector<std::string>& args)
{
    if (args.size() != 4)
        return Usage(kUsage);
    const int kind = ParseKind(args[1]);
    if (kind < 0)
        return Usage(kUsage);
    const std::string& group = args[2];
    const std::string& server = args[3];
    // The Options sheet offers only servers of the lists.
    CServerInfoModel model;
    model.Open(group, server);
    if (model.Selected() == CServerInfoModel::kNone)
        return NoSuchServer(group, server);

    CVesperAuthorDoc doc; // no project: only the sheet's pages are written
    doc.LoadOptionSheet();
    doc.m_optionSheet.pages[kind].group = group;
    doc.m_optionSheet.pages[kind].server = server;
    return doc.SaveOptionSheet() ? kExitOk : kExitFailed;
}

} // namespace

int CmdServer(CliContext& ctx)
{
    const std::string verb = ctx.args.empty() ? std::string() : ctx.args[0];
    if (verb == "set")
        return Set(ctx.args);
    if (verb == "list")
        return List(ctx.args);
    if (verb == "remove")
        return Remove(ctx.args);
    if (verb == "use")
        return Use(ctx.args);
    return Usage(kUsage);
}

} // namespace vesper::cli
