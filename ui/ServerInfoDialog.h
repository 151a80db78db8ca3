#pragma once
// "Server Information": the tree of groups and their servers beside the
// selected server's fields, with add, rename, delete and the two checks.
// The behaviour (what is stored when, the checks and their messages) is
// CServerInfoModel's; this dialog shows the tree and the fields and hands
// every action to it.
//
// The fields sit in a column of group boxes; a "Connection" box for the
// transfer choices of a server goes below the "Server" box.

#include "publish/ServerConfig.h"

#include <QDialog>
#include <QHash>

#include <functional>
#include <optional>

class QDialogButtonBox;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class CHoverButton;

// "Add Group" / "Add Server": one name. The label says what the name is;
// a server's dialog also shows its group.
class CAddNameDlg : public QDialog {
    Q_OBJECT
public:
    CAddNameDlg(const QString& title, const QString& label, const QString& group, QWidget* parent);
    QString Name() const;
    QLineEdit* NameEdit() const { return m_name; }

private:
    QLineEdit* m_name;
};

class CServerInfoDlg : public QDialog {
    Q_OBJECT
public:
    // Opens the tree with `server` of `group` selected when there is one.
    CServerInfoDlg(const std::string& group, const std::string& server, QWidget* parent = nullptr);

    vesper::CServerInfoModel& Model() { return m_model; }
    QTreeWidget* Tree() const { return m_tree; }
    QLineEdit* Field(vesper::ServerField field) const;
    QPushButton* CheckButton() const { return m_check; }
    QPushButton* ConfirmButton() const { return m_confirm; }
    CHoverButton* AddGroupButton() const { return m_addGroup; }
    CHoverButton* AddServerButton() const { return m_addServer; }
    CHoverButton* RenameButton() const { return m_rename; }
    CHoverButton* DeleteButton() const { return m_delete; }
    // The column of field boxes, for boxes added below "Server".
    QVBoxLayout* FieldColumn() const { return m_fieldColumn; }
    // The connection: protocol (FTP, FTPS explicit, FTPS implicit, SFTP),
    // passive mode, the SSH key file, and the pinned certificate or host key.
    enum Protocol { ProtocolFtp, ProtocolFtpsExplicit, ProtocolFtpsImplicit, ProtocolSftp };
    QComboBox* ProtocolBox() const { return m_protocol; }
    QCheckBox* PassiveBox() const { return m_passive; }
    QLineEdit* KeyFileEdit() const { return m_keyFile; }
    QLineEdit* PinEdit() const { return m_pin; }
    void ChooseProtocol(int protocol);

    // Replaceable key file chooser (tests): start folder in, path out.
    std::function<QString(const QString&)> m_chooseKeyFile;

    // Replaceable name dialog (tests): title, label, group -> name, or
    // nothing for Cancel.
    std::function<std::optional<QString>(const QString&, const QString&, const QString&)> m_askName;

    void OnAddGroup();
    void OnAddServer();
    void OnRename();
    void OnDelete();
    void OnCheck();
    void OnConfirm();

public slots:
    void accept() override;

private:
    void OnSelectionChanged(QTreeWidgetItem* current);
    void FieldsToModel();
    void ShowFields();
    void RebuildTree();
    void ShowConnection();
    void EnableConnection();
    std::optional<QString> AskName(const QString& title, const QString& label, const QString& group);

    vesper::CServerInfoModel m_model;
    QTreeWidget* m_tree;
    QHash<int, QTreeWidgetItem*> m_items; // model id -> tree item
    CHoverButton* m_addGroup;
    CHoverButton* m_addServer;
    CHoverButton* m_rename;
    CHoverButton* m_delete;
    QGroupBox* m_serverBox;
    QLineEdit* m_serverUrl;
    QLineEdit* m_rootPath;
    QLineEdit* m_userId;
    QLineEdit* m_password;
    QPushButton* m_check;
    QPushButton* m_confirm;
    QVBoxLayout* m_fieldColumn;
    QGroupBox* m_connectionBox;
    QComboBox* m_protocol;
    QCheckBox* m_passive;
    QLineEdit* m_keyFile;
    QPushButton* m_browseKey;
    QLineEdit* m_pin;
    QDialogButtonBox* m_buttons;
};
