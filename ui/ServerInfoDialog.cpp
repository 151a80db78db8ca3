/*
 * Edits the stored server groups and servers through a CServerInfoModel: the tree on the left
 * mirrors the model's groups and their servers, and the right side shows the selected server's
 * address, log-on and connection settings. Each command first copies the four text fields into the
 * model (FieldsToModel), so edits to the shown server survive. It then lets the model act and
 * redraws everything from the model with RebuildTree and ShowFields. The protocol, passive mode
 * and key file go into the model as soon as the user changes them. Names are asked through
 * CAddNameDlg, or through m_askName when that is set, and OK saves through the model's Ok, keeping
 * the dialog open if saving fails.
 */
#include "ui/ServerInfoDialog.h"

#include "common/UserPrompt.h"
#include "document/IniFile.h"
#include "ui/HoverButton.h"
#include "ui/Resources.h"
#include "common/Paths.h"

#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

using vesper::CServerInfoModel;
using vesper::ServerField;

namespace {

// Each tree item holds the model's integer id under this role; OnSelectionChanged reads it back to
// select the same entry in the model.
constexpr int kIdRole = Qt::UserRole; // tree item -> model id

QString Q(const std::string& s) { return QString::fromUtf8(s); }

// Auto-default is off so that Enter in a text field reaches OK, the dialog's default button, and
// not the last tree button that had the focus.
CHoverButton* PictureButton(const QString& icon, const QString& tip, QWidget* parent)
{
    auto* b = new CHoverButton(parent);
    b->m_showText = 0;
    b->SetIcons(VesperIcon(icon));
    b->SetIconSize(QSize(20, 20));
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setAutoDefault(false);
    return b;
}

// Names end up in ':'-terminated lists: a ':' inside one would split it and
// lose the server behind it.
bool AcceptableName(const QString& name)
{
    // An empty name passes here; for example "Web:Main" is refused with a message.
    if (!name.contains(':'))
        return true;
    vesper::ShowMessage("A name cannot contain ':'.");
    return false;
}

} // namespace

// ---- "Add Group" / "Add Server" ----------------------------------------------

CAddNameDlg::CAddNameDlg(const QString& title, const QString& label, const QString& group, QWidget* parent)
    : QDialog(parent), m_name(new QLineEdit(this))
{
    setWindowTitle(title);
    auto* form = new QFormLayout;
    // A null group (Add Group, Rename Group) leaves out the group row; otherwise the group is
    // shown read-only and out of the tab order.
    if (!group.isNull()) {
        auto* groupName = new QLineEdit(group, this);
        groupName->setReadOnly(true);
        groupName->setFocusPolicy(Qt::NoFocus);
        form->addRow(tr("Group Name :"), groupName);
    }
    form->addRow(label, m_name);
    m_name->setMinimumWidth(220);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    m_name->setFocus();
}

QString CAddNameDlg::Name() const { return m_name->text(); }

// ---- "Server Information" --------------------------------------------------------

CServerInfoDlg::CServerInfoDlg(const std::string& group, const std::string& server, QWidget* parent)
    : QDialog(parent), m_tree(new QTreeWidget(this)),
      m_addGroup(PictureButton("addgroup", tr("Add Group"), this)),
      m_addServer(PictureButton("addserver", tr("Add Server"), this)),
      m_rename(PictureButton("rename", tr("Rename"), this)),
      m_delete(PictureButton("delete", tr("Delete"), this)),
      m_serverBox(new QGroupBox(tr("Server"), this)), m_serverUrl(new QLineEdit(this)),
      m_rootPath(new QLineEdit(this)), m_userId(new QLineEdit(this)), m_password(new QLineEdit(this)),
      m_check(new QPushButton(tr("Check"), this)), m_confirm(new QPushButton(tr("Confirm Connection"), this)),
      m_fieldColumn(new QVBoxLayout),
      m_connectionBox(new QGroupBox(tr("Connection"), this)), m_protocol(new QComboBox(this)),
      m_passive(new QCheckBox(tr("Passive mode"), this)), m_keyFile(new QLineEdit(this)),
      m_browseKey(new QPushButton(tr("..."), this)), m_pin(new QLineEdit(this)),
      m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(tr("Server Information"));

    // Left: the tree with its buttons below.
    m_tree->setHeaderHidden(true);
    m_tree->setMinimumWidth(180);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* treeButtons = new QHBoxLayout;
    treeButtons->addWidget(m_addGroup);
    treeButtons->addWidget(m_addServer);
    treeButtons->addWidget(m_rename);
    treeButtons->addWidget(m_delete);
    treeButtons->addStretch();
    auto* left = new QVBoxLayout;
    left->addWidget(m_tree, 1);
    left->addLayout(treeButtons);

    // Right: the server's fields; more boxes go below it.
    m_password->setEchoMode(QLineEdit::Password);
    m_serverUrl->setMinimumWidth(240);
    // Neither Check nor Confirm takes Enter from the fields; Enter goes to OK.
    m_check->setAutoDefault(false);
    m_confirm->setAutoDefault(false);
    auto* urlRow = new QHBoxLayout;
    urlRow->addWidget(m_serverUrl, 1);
    urlRow->addWidget(m_check);
    auto* form = new QFormLayout(m_serverBox);
    form->addRow(tr("Server URL :"), urlRow);
    form->addRow(tr("Root Path :"), m_rootPath);
    form->addRow(tr("User ID :"), m_userId);
    form->addRow(tr("Password :"), m_password);
    auto* confirmRow = new QHBoxLayout;
    confirmRow->addStretch();
    confirmRow->addWidget(m_confirm);
    form->addRow(confirmRow);
    m_fieldColumn->addWidget(m_serverBox);

    // Below it, how the connection is made.
    m_protocol->addItems({tr("FTP"), tr("FTPS (explicit TLS)"), tr("FTPS (implicit TLS)"), tr("SFTP (SSH)")});
    m_passive->setToolTip(tr("The data connections go from this computer to the server: "
                             "needed behind most routers and firewalls"));
    m_keyFile->setPlaceholderText(tr("none: the SSH agent or the password"));
    m_browseKey->setAutoDefault(false);
    m_browseKey->setAccessibleName(tr("Choose the key file"));
    // Only shows the fingerprint the model has stored for the current protocol (see
    // EnableConnection); it is never edited here.
    m_pin->setReadOnly(true);
    m_pin->setPlaceholderText(tr("none: checked by the system"));
    auto* keyRow = new QHBoxLayout;
    keyRow->addWidget(m_keyFile, 1);
    keyRow->addWidget(m_browseKey);
    auto* connection = new QFormLayout(m_connectionBox);
    connection->addRow(tr("Protocol :"), m_protocol);
    connection->addRow(QString(), m_passive);
    connection->addRow(tr("SSH key file :"), keyRow);
    connection->addRow(tr("Trusted key :"), m_pin);
    m_fieldColumn->addWidget(m_connectionBox);
    m_fieldColumn->addStretch();

    auto* body = new QHBoxLayout;
    body->addLayout(left, 2);
    body->addLayout(m_fieldColumn, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(m_buttons);
    m_buttons->button(QDialogButtonBox::Ok)->setDefault(true);

    setTabOrder(m_tree, m_addGroup);
    setTabOrder(m_addGroup, m_addServer);
    setTabOrder(m_addServer, m_rename);
    setTabOrder(m_rename, m_delete);
    setTabOrder(m_delete, m_serverUrl);
    setTabOrder(m_serverUrl, m_check);
    setTabOrder(m_check, m_rootPath);
    setTabOrder(m_rootPath, m_userId);
    setTabOrder(m_userId, m_password);
    setTabOrder(m_password, m_confirm);
    setTabOrder(m_confirm, m_protocol);
    setTabOrder(m_protocol, m_passive);
    setTabOrder(m_passive, m_keyFile);
    setTabOrder(m_keyFile, m_browseKey);
    setTabOrder(m_browseKey, m_pin);
    setTabOrder(m_pin, m_buttons->button(QDialogButtonBox::Ok));
    setTabOrder(m_buttons->button(QDialogButtonBox::Ok), m_buttons->button(QDialogButtonBox::Cancel));

    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { OnSelectionChanged(current); });
    connect(m_addGroup, &QPushButton::clicked, this, &CServerInfoDlg::OnAddGroup);
    connect(m_addServer, &QPushButton::clicked, this, &CServerInfoDlg::OnAddServer);
    connect(m_rename, &QPushButton::clicked, this, &CServerInfoDlg::OnRename);
    connect(m_delete, &QPushButton::clicked, this, &CServerInfoDlg::OnDelete);
    connect(m_check, &QPushButton::clicked, this, &CServerInfoDlg::OnCheck);
    connect(m_confirm, &QPushButton::clicked, this, &CServerInfoDlg::OnConfirm);
    // The model takes what the user changes; a stored value the dialog does
    // not know stays as it is until another one is chosen.
    connect(m_protocol, &QComboBox::activated, this, &CServerInfoDlg::ChooseProtocol);
    // clicked and textEdited fire only for user actions, not for setChecked or setText in
    // ShowConnection, so showing a server never writes its values back into the model.
    connect(m_passive, &QCheckBox::clicked, this,
            [this](bool on) { m_model.m_ftpPassive = on ? "1" : "0"; });
    connect(m_keyFile, &QLineEdit::textEdited, this,
            [this](const QString& path) { m_model.m_sshKeyFile = path.toStdString(); });
    connect(m_browseKey, &QPushButton::clicked, this, [this] {
        // With no key file set, browsing starts in the home folder's .ssh.
        const QString start = m_keyFile->text().isEmpty() ? QDir::homePath() + "/.ssh" : m_keyFile->text();
        // m_chooseKeyFile, when set, takes the place of the file dialog; an empty answer, as on
        // Cancel, changes neither the field nor the model.
        const QString path = m_chooseKeyFile ? m_chooseKeyFile(start)
                                             : QFileDialog::getOpenFileName(this, tr("SSH key file"), start);
        if (path.isEmpty())
            return;
        m_keyFile->setText(path);
        m_model.m_sshKeyFile = path.toStdString();
    });
    connect(m_buttons, &QDialogButtonBox::accepted, this, &CServerInfoDlg::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The model selects the given group and server, and the tree and fields are then drawn from
    // that selection.
    m_model.Open(group, server);
    RebuildTree();
    ShowFields();
    m_tree->setFocus();
}

// Maps the model's field identifiers to their edits; None gives nullptr, which OnConfirm takes as
// nothing to focus.
QLineEdit* CServerInfoDlg::Field(ServerField field) const
{
    switch (field) {
    case ServerField::ServerUrl: return m_serverUrl;
    case ServerField::RootPath: return m_rootPath;
    case ServerField::UserId: return m_userId;
    case ServerField::Password: return m_password;
    case ServerField::None: break;
    }
    return nullptr;
}

// All four fields are copied even when a group or nothing is selected; the model's selection
// decides what they belong to.
void CServerInfoDlg::FieldsToModel()
{
    m_model.m_serverUrl = m_serverUrl->text().toStdString();
    m_model.m_rootPath = m_rootPath->text().toStdString();
    m_model.m_userId = m_userId->text().toStdString();
    m_model.m_password = m_password->text().toStdString();
}

// The model's fields on show; they only mean something for a server.
void CServerInfoDlg::ShowFields()
{
    m_serverUrl->setText(Q(m_model.m_serverUrl));
    m_rootPath->setText(Q(m_model.m_rootPath));
    m_userId->setText(Q(m_model.m_userId));
    m_password->setText(Q(m_model.m_password));
    const int selected = m_model.Selected();
    // kNone or a group disables both boxes; for a server the title names it and its group, as in
    // "Server Main of group Web".
    const bool server = selected != CServerInfoModel::kNone && m_model.IsServer(selected);
    m_serverBox->setEnabled(server);
    m_serverBox->setTitle(server ? tr("Server %1 of group %2").arg(Q(m_model.Name(selected)),
                                                                   Q(m_model.Name(m_model.Parent(selected))))
                                 : tr("Server"));
    m_rename->setEnabled(selected != CServerInfoModel::kNone);
    m_delete->setEnabled(selected != CServerInfoModel::kNone);
    m_connectionBox->setEnabled(server);
    ShowConnection();
}

void CServerInfoDlg::ShowConnection()
{
    // SFTP wins over any TLS setting, and the comparisons ignore case: protocol "SFTP" with ftpTls
    // "explicit" shows SFTP. An empty, "none" or unknown value shows plain FTP.
    int protocol = ProtocolFtp;
    using vesper::ToLowerAscii;
    if (ToLowerAscii(m_model.m_protocol) == "sftp")
        protocol = ProtocolSftp;
    else if (ToLowerAscii(m_model.m_ftpTls) == "explicit")
        protocol = ProtocolFtpsExplicit;
    else if (ToLowerAscii(m_model.m_ftpTls) == "implicit")
        protocol = ProtocolFtpsImplicit;
    // These constants are used as combo indices, so they must follow the order of the addItems
    // call in the constructor.
    m_protocol->setCurrentIndex(protocol);
    m_passive->setChecked(m_model.m_ftpPassive == "1");
    m_keyFile->setText(Q(m_model.m_sshKeyFile));
    EnableConnection();
}

// Passive mode is FTP's; the key file and the host key are SSH's.
void CServerInfoDlg::EnableConnection()
{
    const bool sftp = m_protocol->currentIndex() == ProtocolSftp;
    m_passive->setEnabled(!sftp);
    m_keyFile->setEnabled(sftp);
    m_browseKey->setEnabled(sftp);
    // Switching between SFTP and the FTP kinds also switches which stored fingerprint the
    // read-only field shows: the host key or the certificate.
    m_pin->setText(Q(sftp ? m_model.m_sshHostKeySha256 : m_model.m_ftpCertSha256));
}

void CServerInfoDlg::ChooseProtocol(int protocol)
{
    // Indexed by the FTP kinds' protocol values, so these must stay in the combo's order for FTP,
    // explicit TLS and implicit TLS.
    static const char* const kTls[] = {"none", "explicit", "implicit"};
    m_protocol->setCurrentIndex(protocol);
    if (protocol == ProtocolSftp) {
        m_model.m_protocol = "sftp";
    } else {
        m_model.m_protocol.clear();
        // Choosing FTP keeps an empty TLS value empty instead of writing "none"; after "explicit",
        // choosing FTP writes "none", and choosing implicit TLS writes "implicit".
        m_model.m_ftpTls = protocol == ProtocolFtp && m_model.m_ftpTls.empty() ? "" : kTls[protocol];
    }
    EnableConnection();
}

// The tree as the model has it, the model's selection current.
void CServerInfoDlg::RebuildTree()
{
    // Blocked because clearing and refilling the tree would fire currentItemChanged, which runs
    // OnSelectionChanged and changes the model's selection mid-build.
    const QSignalBlocker block(m_tree);
    m_tree->clear();
    m_items.clear();
    for (int g : m_model.Groups()) {
        auto* group = new QTreeWidgetItem(m_tree, {Q(m_model.Name(g))});
        group->setData(0, kIdRole, g);
        group->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
        m_items.insert(g, group);
        for (int s : m_model.Children(g)) {
            auto* server = new QTreeWidgetItem(group, {Q(m_model.Name(s))});
            server->setData(0, kIdRole, s);
            server->setIcon(0, style()->standardIcon(QStyle::SP_DriveNetIcon));
            m_items.insert(s, server);
        }
    }
    m_tree->expandAll();
    // value() gives nullptr for kNone or an id with no item, which leaves the tree with no current
    // item.
    QTreeWidgetItem* current = m_items.value(m_model.Selected());
    m_tree->setCurrentItem(current);
    if (current)
        m_tree->scrollToItem(current);
}

void CServerInfoDlg::OnSelectionChanged(QTreeWidgetItem* current)
{
    // The fields still show the previously selected server, so they go into the model before the
    // selection moves.
    FieldsToModel();
    m_model.Select(current ? current->data(0, kIdRole).toInt() : CServerInfoModel::kNone);
    ShowFields();
}

std::optional<QString> CServerInfoDlg::AskName(const QString& title, const QString& label, const QString& group)
{
    // Asks again until the name is acceptable or the user cancels; an answer from m_askName is
    // taken only once.
    for (;;) {
        std::optional<QString> name;
        if (m_askName) {
            name = m_askName(title, label, group);
        } else {
            CAddNameDlg dlg(title, label, group, this);
            if (dlg.exec() == QDialog::Accepted)
                name = dlg.Name();
        }
        if (!name || AcceptableName(*name))
            return name;
        if (m_askName)
            return std::nullopt; // a scripted answer is not asked again
    }
}

void CServerInfoDlg::OnAddGroup()
{
    const std::optional<QString> name = AskName(tr("Add Group"), tr("Group Name :"), QString());
    if (!name)
        return;
    // The name dialog is modal, so the fields still hold what the user typed for the selected
    // server.
    FieldsToModel();
    m_model.AddGroup(name->toStdString());
    RebuildTree();
    ShowFields();
}

void CServerInfoDlg::OnAddServer()
{
    FieldsToModel();
    std::string group;
    // The model gives the group the new server goes into; false ends the command before any name
    // is asked.
    if (!m_model.BeginAddServer(group))
        return;
    const std::optional<QString> name = AskName(tr("Add Server"), tr("Server Name :"), Q(group));
    if (!name)
        return;
    m_model.AddServer(name->toStdString());
    RebuildTree();
    ShowFields();
}

void CServerInfoDlg::OnRename()
{
    const int selected = m_model.Selected();
    if (selected == CServerInfoModel::kNone)
        return;
    const bool server = m_model.IsServer(selected);
    const std::optional<QString> name =
        AskName(server ? tr("Rename Server") : tr("Rename Group"),
                server ? tr("Server Name :") : tr("Group Name :"),
                server ? Q(m_model.Name(m_model.Parent(selected))) : QString());
    // Cancel and an empty name both leave everything unchanged.
    if (!name || name->isEmpty())
        return;
    // A clash with a sibling's name is refused before the model is touched, with a message
    // matching the entry's kind.
    if (m_model.SiblingNamed(name->toStdString())) {
        vesper::ShowMessage(server ? "This group already has a server of that name."
                                   : "A group of that name already exists.");
        return;
    }
    FieldsToModel();
    // The tree is redrawn even when saving failed, so it shows whatever the model now holds.
    if (!m_model.Rename(name->toStdString()))
        vesper::ShowMessage("The settings could not be saved to \"" + CategoryIniPath() + "\".");
    RebuildTree();
    ShowFields();
}

void CServerInfoDlg::OnDelete()
{
    FieldsToModel();
    // Deletes the model's current selection; this handler asks for no confirmation.
    m_model.Delete();
    RebuildTree();
    ShowFields();
}

void CServerInfoDlg::OnCheck()
{
    FieldsToModel();
    // The check uses the fields as they stand, including edits not yet saved.
    m_model.Check();
}

void CServerInfoDlg::OnConfirm()
{
    FieldsToModel();
    // Confirm names the field that needs attention; its text is selected so that the user can
    // retype it at once.
    if (QLineEdit* field = Field(m_model.Confirm())) {
        field->setFocus();
        field->selectAll();
    }
}

void CServerInfoDlg::accept()
{
    FieldsToModel();
    // Ok writes both ini files; QDialog::accept is reached only after it succeeds.
    if (!m_model.Ok()) {
        // Nothing is lost: the dialog stays open with every change.
        vesper::ShowMessage("The server settings could not be saved to \"" + VesperIniPath() + "\" or \"" +
                            CategoryIniPath() + "\".");
        return;
    }
    QDialog::accept();
}
