#pragma once
// "Publish": the server to publish to (group, server, its web address), the
// image and HTML folders below its root, the page's file name and "Preview"
// (open the page when done). Choosing a server puts its stored address and
// log-on into the document at once, as the job reads them from there.

#include "publish/PublishJob.h"

#include <QDialog>

class CVesperAuthorDoc;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;

class CPublishDlg : public QDialog {
    Q_OBJECT
public:
    CPublishDlg(CVesperAuthorDoc& doc, const vesper::PublishDialogValues& values, QWidget* parent = nullptr);

    // The fields as they stand (after OK: what the job takes).
    vesper::PublishDialogValues Values() const;

    QLineEdit* ServerUrl() const { return m_serverUrl; }
    QLineEdit* ImagePath() const { return m_imagePath; }
    QLineEdit* HtmlPath() const { return m_htmlPath; }
    QLineEdit* HtmlFile() const { return m_htmlFile; }
    QComboBox* Groups() const { return m_groups; }
    QListWidget* Servers() const { return m_servers; }
    QCheckBox* Preview() const { return m_preview; }

    // The Publish command's dialog step: shows the dialog over `parent`;
    // false for Cancel.
    static bool Run(CVesperAuthorDoc& doc, vesper::PublishDialogValues& values, QWidget* parent);

private:
    void FillServers(const std::string& group);
    void OnGroupChanged();
    void OnServerChanged();

    CVesperAuthorDoc& m_doc;
    QLineEdit* m_serverUrl;
    QLineEdit* m_imagePath;
    QLineEdit* m_htmlPath;
    QLineEdit* m_htmlFile;
    QComboBox* m_groups;
    QListWidget* m_servers;
    QCheckBox* m_preview;
};
