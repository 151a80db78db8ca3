#pragma once
// Publishing servers, stored as named servers inside named groups.
//
//   "Vesper.ini"   [INFORMATION] Groups = A:B:        every group, each + ':'
//                  [Groups]      A = Main:Backup:     servers of group A
//   "Category.ini" [A-Main] ServerURL, RootPath, Userid, Passwd (scrambled),
//                  and optionally FtpHost (default: the host of ServerURL),
//                  FtpPort (default 21), FtpPassive (1: passive mode; 0 or
//                  absent: active), FtpTls (explicit, implicit; none or
//                  absent: plain FTP) and FtpCertSha256 (the one certificate
//                  to trust, 64 hex digits, colons allowed); Protocol (sftp;
//                  ftp or absent: FTP) with SshKeyFile (a private key to log
//                  in with) and SshHostKeySha256 (the one host key to trust);
//                  FtpPort is then the SSH port (default 22)
//
// "Category.ini" holds passwords and is written readable by the user only.
// Deleting a group or a server only takes it out of the lists of
// "Vesper.ini"; its "Category.ini" section stays.
//
// CServerInfoModel is the behaviour of the "Server Information" dialog
// without its window: the Qt dialog shows the tree and the four fields and
// calls the model on every selection change and button.

#include "publish/FtpClient.h"
#include "publish/SftpClient.h"

#include <memory>
#include <string>
#include <vector>

class CIniFile;

namespace vesper {

constexpr const char* kAppletDirName = "vespernet";
constexpr const char* kTestDirName = "Test";
constexpr int kDefaultFtpPort = 21;

// "A:B:" gives A, B; text after the last ':' is dropped.
std::vector<std::string> SplitNameList(const std::string& text);
// Every name followed by ':'.
std::string JoinNameList(const std::vector<std::string>& names);

// The FTP host of a web address: one leading '/' and a leading "http://"
// (any case) removed, then the text before the first '/'.
std::string FtpHostFromUrl(const std::string& url);
// The root directory: the root path with one leading and one trailing '/'
// removed.
std::string RootDirFromPath(const std::string& rootPath);
// The "Category.ini" section of a server: group + "-" + server.
std::string ServerSection(const std::string& group, const std::string& server);

// Group and server names of "Vesper.ini".
std::vector<std::string> ReadGroupNames(const CIniFile& vesperIni);
std::vector<std::string> ReadServerNames(const CIniFile& vesperIni, const std::string& group);

// One server's "Category.ini" values, the password in clear.
struct ServerValues {
    std::string serverUrl;
    std::string rootPath;
    std::string userId;
    std::string password;
    std::string ftpHostKey;       // "FtpHost" as stored, "" when absent
    int ftpPort = kDefaultFtpPort; // "FtpPort", 21 when absent or unusable
    bool ftpPortStored = false;    // FtpPort was given (else 21, or 22 for SFTP)
    // The connection keys as stored ("" when absent); FtpOptionsOf reads them.
    std::string ftpPassiveKey; // "FtpPassive"
    std::string ftpTlsKey;     // "FtpTls"
    std::string ftpCertKey;    // "FtpCertSha256"
    std::string protocolKey;   // "Protocol"
    std::string sshKeyFileKey; // "SshKeyFile"
    std::string sshHostKeyKey; // "SshHostKeySha256"
    std::string section;       // the section they were read from

    // The host to log on to: FtpHost when stored, else from ServerURL.
    std::string FtpHost() const;
    bool IsSftp() const;
    // The port to connect to: FtpPort when stored, else 21 (22 for SFTP).
    int Port() const;
};

// Reads the server's section of "Category.ini" (missing values are "").
ServerValues ReadServerValues(const std::string& group, const std::string& server);
// Writes ServerURL, RootPath, Userid and the scrambled Passwd into the
// server's section, and FtpPassive, FtpTls, FtpCertSha256, Protocol,
// SshKeyFile and SshHostKeySha256 when they have a value or are stored
// already; saves "Category.ini" with mode 0600.
// FtpHost and FtpPort are left as they are.
bool StoreServerValues(const std::string& group, const std::string& server,
                       const ServerValues& values);

// A further key of a server's section ("FtpHost", "FtpPort", the keys of
// secure FTP and SFTP). An empty value takes the key out, so that its
// default applies again.
struct ServerKey {
    std::string key;
    std::string value;
};
// The four values and `keys` written in one save of "Category.ini" (mode
// 0600): either all of them reach the file or none does.
bool StoreServerSection(const std::string& group, const std::string& server,
                        const ServerValues& values, const std::vector<ServerKey>& keys);

// Passive mode and encryption from the stored keys. A value the program
// does not know fails (nothing is guessed for a connection that may carry a
// password), with a message naming the key and the server's section.
bool FtpOptionsOf(const ServerValues& values, FtpOptions& options, std::string& error);

// The connection the server's section asks for (FTP, FTPS or SFTP), not yet
// connected; null with the message when a stored value is unknown or the
// key file cannot be read.
std::unique_ptr<IPublishTransport> MakeTransport(const ServerValues& values, std::string& error);
// True when log-on needs the stored password (FTP always; SFTP unless a key
// file is named or an SSH agent runs).
bool NeedsPassword(const ServerValues& values);

// The field a check's message sends the user to.
enum class ServerField { None, ServerUrl, RootPath, UserId, Password };

struct CheckOutcome {
    CheckOutcome() = default;
    CheckOutcome(std::string text, ServerField field) : message(std::move(text)), focus(field) {}
    // Ended by the progress window's Cancel.
    static CheckOutcome Cancelled()
    {
        CheckOutcome c;
        c.cancelled = true;
        return c;
    }
    std::string message;
    ServerField focus = ServerField::None;
    bool cancelled = false; // the progress window's Cancel: no message
    // The SHA-256 (hex) of a certificate the server presented and that is
    // not trusted: the dialog may offer to trust it.
    std::string untrustedCertSha256;
    // The same for an SFTP server's host key ("SHA256:..." as OpenSSH
    // prints it), when it is not known.
    std::string unknownHostKey;
};

// "Check": fetches the address (with "http://" put in front unless it has
// it) and gives "OK!" or "Can not connect to the URL!". The prompt's pump
// runs while it waits; the progress window's Cancel abandons the fetch.
std::string CheckServerUrl(const std::string& serverUrl);

// "Confirm Connection": logs on, makes and enters the applet and test
// folders under the root and uploads "intro.html" of the program directory
// into each; gives the message to show and the field to focus. The prompt's
// progress window follows the uploads; its Cancel stops the check. Passive
// mode, encryption and the pinned certificate are taken from `values`.
CheckOutcome ConfirmConnection(const ServerValues& values);

class CServerInfoModel {
public:
    static constexpr int kNone = -1;

    // The edit fields (the Qt dialog copies its widgets in before each call
    // and shows these after it).
    std::string m_password;
    std::string m_rootPath;
    std::string m_serverUrl;
    std::string m_userId;
    // The connection keys, as stored (see ServerValues). The dialog shows
    // "Passive mode" checked when m_ftpPassive is "1" (a new server starts
    // with "1") and "Encryption" from m_ftpTls ("none" or "", "explicit",
    // "implicit"); a value it does not know is kept until the user picks
    // another. m_ftpCertSha256 is set by Confirm when the user trusts a
    // certificate.
    std::string m_ftpPassive;
    std::string m_ftpTls;
    std::string m_ftpCertSha256;
    // SFTP: "Protocol" ("sftp"; "" or "ftp": FTP), the key file and the
    // trusted host key (set by Confirm when the user trusts an unknown key).
    // The dialog offers one protocol choice: FTP (m_protocol "", m_ftpTls
    // none), FTPS explicit, FTPS implicit, SFTP (m_protocol "sftp").
    std::string m_protocol;
    std::string m_sshKeyFile;
    std::string m_sshHostKeySha256;

    // Initialisation: reads the tree from "Vesper.ini" and selects the
    // server `server` of group `group` when there is one.
    void Open(const std::string& group, const std::string& server);

    // ---- the tree (item ids stay valid for one run of the dialog) ----
    const std::vector<int>& Groups() const { return m_top; }
    std::vector<int> Children(int item) const;
    std::string Name(int item) const;
    int Parent(int item) const;        // kNone for a group
    bool IsServer(int item) const { return Parent(item) != kNone; }
    int Selected() const { return m_selected; }

    // ---- the dialog's actions ----
    // Selection change: stores the server on display, then shows `item`.
    void Select(int item);
    // "Add Group" confirmed: a new top-level item, selected.
    void AddGroup(const std::string& name);
    // Before "Add Server" is shown: false with "Please select an item."
    // when nothing is selected; else the group the server will join.
    bool BeginAddServer(std::string& groupName);
    // "Add Server" confirmed: a new server of that group, selected.
    void AddServer(const std::string& name);
    // Asks, then removes the selected group (with its servers) or server.
    void Delete();
    // Gives the selected group or server a new name. The "Category.ini"
    // sections of the servers concerned are copied under the new name
    // (the old ones stay, as after a delete), so no server loses its
    // values; the tree reaches "Vesper.ini" on OK as always. False, with
    // nothing changed, for an empty name, nothing selected or the name of
    // a sibling; false after the change when "Category.ini" was not saved.
    bool Rename(const std::string& name);
    // True when a sibling of the selected item carries `name`.
    bool SiblingNamed(const std::string& name) const;
    // Writes the tree to "Vesper.ini" and stores the server on display.
    bool Ok();
    // The two checks: show their message (with the wait cursor on meanwhile).
    // When the server presents a certificate that is not trusted, Confirm
    // shows the reason and its fingerprint and asks whether to trust it;
    // on Yes it stores FtpCertSha256 and confirms again.
    void Check();
    ServerField Confirm();

    // The values on display as one record (FtpHost/FtpPort of the server's
    // section kept alongside, the section named).
    ServerValues DisplayedValues() const;

private:
    struct Node {
        std::string name;
        int parent = kNone;
        std::vector<int> children;
    };
    int Insert(const std::string& name, int parent);
    void Place(int item); // into its parent's children (or the top), sorted
    bool StoreDisplayed();
    void ShowItem(int item);

    std::vector<Node> m_nodes; // by id; removed items stay, unlinked
    std::vector<int> m_top;
    int m_selected = kNone;
    int m_displayed = kNone;
    std::string m_ftpHostKey;
    int m_ftpPort = kDefaultFtpPort;
    bool m_ftpPortStored = false;
    std::string m_section;
};

} // namespace vesper
