/*
 * Runs the Publish dialog: the group and server lists come from the ini file at VesperIniPath, and
 * the other fields come from the values passed in. The constructor builds the layout, selects the
 * given group and server by exact, case-sensitive name, and only then connects the change
 * handlers, so opening the dialog never counts as a new choice. Changing the group refills the
 * server list and picks its first server. Choosing a server passes the document, group and server
 * to vesper::ChoosePublishServer and puts the returned address in the URL field. Run copies the
 * fields back through Values only when the user presses Publish.
 */
#include "ui/PublishDialog.h"

#include "document/IniFile.h"
#include "document/VesperAuthorDoc.h"
#include "publish/ServerConfig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s); }

// Reads the ini file afresh on each call, so every group change lists the servers as they are
// stored now.
std::vector<std::string> StoredServers(const std::string& group)
{
    CIniFile vesperIni;
    vesperIni.Load(VesperIniPath());
    return vesper::ReadServerNames(vesperIni, group);
}

} // namespace

CPublishDlg::CPublishDlg(CVesperAuthorDoc& doc, const vesper::PublishDialogValues& values, QWidget* parent)
    : QDialog(parent), m_doc(doc), m_serverUrl(new QLineEdit(Q(values.serverUrl), this)),
      m_imagePath(new QLineEdit(Q(values.imagePath), this)), m_htmlPath(new QLineEdit(Q(values.htmlPath), this)),
      m_htmlFile(new QLineEdit(Q(values.htmlName), this)), m_groups(new QComboBox(this)),
      m_servers(new QListWidget(this)), m_preview(new QCheckBox(tr("Preview"), this))
{
    setWindowTitle(tr("Publish"));
    m_preview->setChecked(values.browse);
    m_preview->setToolTip(tr("Open the published page in the browser"));
    m_servers->setMinimumHeight(4 * fontMetrics().lineSpacing());
    m_servers->setMaximumHeight(7 * fontMetrics().lineSpacing());
    m_serverUrl->setMinimumWidth(260);

    auto* serverBox = new QGroupBox(tr("Server"), this);
    auto* serverForm = new QFormLayout(serverBox);
    serverForm->addRow(tr("Group Name :"), m_groups);
    serverForm->addRow(tr("Server Name :"), m_servers);
    serverForm->addRow(tr("Server URL"), m_serverUrl);

    auto* pageBox = new QGroupBox(tr("Page"), this);
    auto* pageForm = new QFormLayout(pageBox);
    pageForm->addRow(tr("Image Path"), m_imagePath);
    pageForm->addRow(tr("HTML Path"), m_htmlPath);
    pageForm->addRow(tr("HTML File"), m_htmlFile);
    pageForm->addRow(QString(), m_preview);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Publish"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(serverBox);
    layout->addWidget(pageBox);
    layout->addWidget(buttons);

    // The lists as stored, the document's group and server chosen (exact
    // names) without acting as a new choice.
    CIniFile vesperIni;
    vesperIni.Load(VesperIniPath());
    for (const std::string& g : vesper::ReadGroupNames(vesperIni))
        m_groups->addItem(Q(g));
    // findText gives -1 for a group that is not listed (or listed with other case), which leaves
    // no group current.
    m_groups->setCurrentIndex(m_groups->findText(Q(values.group), Qt::MatchExactly | Qt::MatchCaseSensitive));
    FillServers(values.group);
    const QList<QListWidgetItem*> found = m_servers->findItems(Q(values.server), Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A server is only selected under a current group, which is the same rule OnServerChanged
    // applies before it acts.
    if (!found.isEmpty() && m_groups->currentIndex() >= 0)
        m_servers->setCurrentItem(found.front());

    // These are connected after the initial selection; otherwise loading would run OnServerChanged
    // and overwrite the URL that was passed in.
    connect(m_groups, &QComboBox::currentIndexChanged, this, [this] { OnGroupChanged(); });
    connect(m_servers, &QListWidget::itemSelectionChanged, this, [this] { OnServerChanged(); });

    setTabOrder(m_groups, m_servers);
    setTabOrder(m_servers, m_serverUrl);
    setTabOrder(m_serverUrl, m_imagePath);
    setTabOrder(m_imagePath, m_htmlPath);
    setTabOrder(m_htmlPath, m_htmlFile);
    setTabOrder(m_htmlFile, m_preview);
    m_groups->setFocus();
}

void CPublishDlg::FillServers(const std::string& group)
{
    // Blocked so that clearing and refilling the list fires no itemSelectionChanged;
    // OnGroupChanged calls OnServerChanged itself, once, after the fill.
    const QSignalBlocker block(m_servers);
    m_servers->clear();
    for (const std::string& s : StoredServers(group))
        m_servers->addItem(Q(s));
}

// Another group: its servers, the first one chosen.
void CPublishDlg::OnGroupChanged()
{
    FillServers(m_groups->currentText().toStdString());
    // A group without servers selects nothing, so the OnServerChanged call below returns at once
    // and leaves the URL field as it was.
    if (m_servers->count() > 0) {
        const QSignalBlocker block(m_servers);
        m_servers->setCurrentRow(0);
    }
    OnServerChanged();
}

void CPublishDlg::OnServerChanged()
{
    const QList<QListWidgetItem*> chosen = m_servers->selectedItems();
    // With no group or no server chosen, the URL field keeps whatever it shows.
    if (m_groups->currentIndex() < 0 || chosen.isEmpty())
        return;
    const std::string url = vesper::ChoosePublishServer(m_doc, m_groups->currentText().toStdString(),
                                                        chosen.front()->text().toStdString());
    m_serverUrl->setText(Q(url));
}

vesper::PublishDialogValues CPublishDlg::Values() const
{
    vesper::PublishDialogValues v;
    v.serverUrl = m_serverUrl->text().toStdString();
    v.imagePath = m_imagePath->text().toStdString();
    v.htmlPath = m_htmlPath->text().toStdString();
    v.htmlName = m_htmlFile->text().toStdString();
    v.group = m_groups->currentText().toStdString();
    const QList<QListWidgetItem*> chosen = m_servers->selectedItems();
    // With no server selected, the server comes back as an empty string.
    v.server = chosen.isEmpty() ? std::string() : chosen.front()->text().toStdString();
    v.browse = m_preview->isChecked();
    return v;
}

bool CPublishDlg::Run(CVesperAuthorDoc& doc, vesper::PublishDialogValues& values, QWidget* parent)
{
    CPublishDlg dlg(doc, values, parent);
    // Cancel, Escape or closing the window leaves `values` untouched.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    values = dlg.Values();
    return true;
}
