/*
 * Builds the Options sheet from five tab pages that share one base. The base pairs a server group
 * and server list, read from the ini file at VesperIniPath(), with HTML and image paths. Each page
 * adds its own fields as labelled rows, bound to COptionPage members through member pointers. Load
 * copies values into the widgets. Store checks the added fields, stops at the first bad one with a
 * message and refocuses it, and only then writes back. The dialog stores the page being left on
 * each tab change and every page on Apply or OK, returning to a failing page before the apply
 * function runs.
 */
#include "ui/OptionSheet.h"

#include "common/UserPrompt.h"
#include "document/IniFile.h"
#include "publish/ServerConfig.h"
#include "ui/ServerInfoDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s); }

// The first row equal to `name` as a whole, ignoring case; -1 for none.
int FindNoCase(const QStringList& rows, const std::string& name)
{
    const QString wanted = Q(name);
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QLineEdit* RootField(QWidget* parent)
{
    // Root fields only display the selected server's root: read-only and skipped by Tab.
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setToolTip(QObject::tr("Root path of the selected server"));
    return edit;
}

// A field that failed its check: the message, then the user is put back.
bool Refuse(QLineEdit* edit, const std::string& message)
{
    vesper::ShowMessage(message);
    edit->setFocus();
    edit->selectAll();
    // Always false, so a check can return it directly as its failure.
    return false;
}

} // namespace

// ---- the common part of a page ---------------------------------------------

COptionPageBase::COptionPageBase(bool plainLabels, QWidget* parent)
    : QWidget(parent), m_kindGrid(new QGridLayout), m_htmlName(new QLineEdit(this)),
      m_htmlPath(new QLineEdit(this)), m_imagePath(new QLineEdit(this)), m_htmlRoot(RootField(this)),
      m_imageRoot(RootField(this)), m_groups(new QComboBox(this)), m_servers(new QListWidget(this)),
      m_configure(new QPushButton(tr("Configure"), this))
{
    // Configure never becomes the dialog's default button when focused, so Enter stays with OK.
    m_configure->setAutoDefault(false);
    m_servers->setSelectionMode(QAbstractItemView::SingleSelection);
    // The server list is 4 to 7 text lines tall.
    m_servers->setMinimumHeight(4 * fontMetrics().lineSpacing());
    m_servers->setMaximumHeight(7 * fontMetrics().lineSpacing());

    auto* serverBox = new QGroupBox(tr("Server"), this);
    auto* serverGrid = new QGridLayout(serverBox);
    // plainLabels only drops the trailing " :" from the two labels; only the slide page passes
    // true.
    serverGrid->addWidget(new QLabel(plainLabels ? tr("Group Name") : tr("Group Name :"), serverBox), 0, 0);
    serverGrid->addWidget(m_groups, 0, 1);
    serverGrid->addWidget(new QLabel(plainLabels ? tr("Server Name") : tr("Server Name :"), serverBox), 1, 0,
                          Qt::AlignTop);
    serverGrid->addWidget(m_servers, 1, 1);
    serverGrid->addWidget(m_configure, 0, 2);
    serverGrid->setColumnStretch(1, 1);

    // The paths: the server's root (read-only) in front of the editable
    // folder below it.
    auto* pageBox = new QGroupBox(tr("Page"), this);
    // m_kindGrid is the page box's grid, so rows added later by AddRow go below HTML Name.
    auto* pageGrid = m_kindGrid;
    pageBox->setLayout(pageGrid);
    pageGrid->addWidget(new QLabel(tr("HTML Path"), pageBox), 0, 0);
    pageGrid->addWidget(m_htmlRoot, 0, 1);
    pageGrid->addWidget(m_htmlPath, 0, 2);
    pageGrid->addWidget(new QLabel(tr("Image Path"), pageBox), 1, 0);
    pageGrid->addWidget(m_imageRoot, 1, 1);
    pageGrid->addWidget(m_imagePath, 1, 2);
    pageGrid->addWidget(new QLabel(tr("HTML Name"), pageBox), 2, 0);
    pageGrid->addWidget(m_htmlName, 2, 1, 1, 2);
    pageGrid->setColumnStretch(1, 1);
    pageGrid->setColumnStretch(2, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(serverBox);
    layout->addWidget(pageBox);
    layout->addStretch();

    // Tab moves through the server choice first, then the three path fields; AddRow chains each
    // added field after these.
    setTabOrder(m_groups, m_servers);
    setTabOrder(m_servers, m_configure);
    setTabOrder(m_configure, m_htmlPath);
    setTabOrder(m_htmlPath, m_imagePath);
    setTabOrder(m_imagePath, m_htmlName);

    // A new group refills the servers, a new server selection redraws the roots, and Configure
    // edits servers and then reloads both lists.
    connect(m_groups, &QComboBox::currentIndexChanged, this, [this] { OnGroupChanged(); });
    connect(m_servers, &QListWidget::itemSelectionChanged, this, [this] { ShowRootPath(); });
    connect(m_configure, &QPushButton::clicked, this, [this] { OnConfigure(); });
}

QLineEdit* COptionPageBase::AddRow(const QString& label, const QString& unit)
{
    auto* edit = new QLineEdit(this);
    // rowCount is one past the last used row, so the first added field lands in row 3, under HTML
    // Name, and each later one below the previous.
    const int row = m_kindGrid->rowCount();
    m_kindGrid->addWidget(new QLabel(label, this), row, 0);
    m_kindGrid->addWidget(edit, row, 1);
    if (!unit.isEmpty())
        m_kindGrid->addWidget(new QLabel(unit, this), row, 2);
    // Tab goes from HTML Name to the first added field, then from each field to the next.
    QWidget* before = m_fields.empty() ? static_cast<QWidget*>(m_htmlName) : m_fields.back().edit;
    setTabOrder(before, edit);
    return edit;
}

void COptionPageBase::AddIntField(const QString& label, int COptionPage::*member, const QString& unit)
{
    // Only the member pointer matching the kind is set; Load and StoreField switch on the kind to
    // pick it.
    Field f{FieldKind::Int, AddRow(label, unit)};
    f.intMember = member;
    m_fields.push_back(f);
}

void COptionPageBase::AddUnitField(const QString& label, double COptionPage::*member)
{
    Field f{FieldKind::Unit01, AddRow(label, QString())};
    f.doubleMember = member;
    m_fields.push_back(f);
}

void COptionPageBase::AddTextField(const QString& label, std::string COptionPage::*member)
{
    Field f{FieldKind::Text, AddRow(label, QString())};
    f.textMember = member;
    m_fields.push_back(f);
}

QLineEdit* COptionPageBase::KindField(int index) const
{
    // An index out of range gives null; indices follow the order in which fields were added.
    return index >= 0 && index < int(m_fields.size()) ? m_fields[size_t(index)].edit : nullptr;
}

void COptionPageBase::Load(const COptionPage& values)
{
    m_htmlName->setText(Q(values.htmlName));
    m_htmlPath->setText(Q(values.htmlPath));
    m_imagePath->setText(Q(values.imagePath));
    for (const Field& f : m_fields) {
        switch (f.kind) {
        case FieldKind::Int: f.edit->setText(QString::number(values.*f.intMember)); break;
        // 15 significant digits keep a value such as 0.1234567 whole, where the default 6 would
        // show 0.123457.
        case FieldKind::Unit01: f.edit->setText(QString::number(values.*f.doubleMember, 'g', 15)); break;
        case FieldKind::Text: f.edit->setText(Q(values.*f.textMember)); break;
        }
    }
    m_group = values.group;
    m_server = values.server;
    FillLists(m_group, m_server);
}

void COptionPageBase::FillLists(const std::string& group, const std::string& server)
{
    // Blocking keeps clear and addItems from calling OnGroupChanged and ShowRootPath midway; the
    // roots are shown once at the end.
    const QSignalBlocker blockGroups(m_groups);
    const QSignalBlocker blockServers(m_servers);
    m_groups->clear();
    m_servers->clear();
    // The ini file is read afresh on each fill, so servers changed through Configure show up.
    CIniFile vesperIni;
    vesperIni.Load(VesperIniPath());
    QStringList groups, servers;
    for (const std::string& g : vesper::ReadGroupNames(vesperIni))
        groups << Q(g);
    // The servers of the group as named, as the lists were stored.
    for (const std::string& s : vesper::ReadServerNames(vesperIni, group))
        servers << Q(s);
    m_groups->addItems(groups);
    m_servers->addItems(servers);
    // A group no longer listed gives -1 and leaves no group current; an unknown server leaves no
    // row selected. Either way the root fields end up empty.
    m_groups->setCurrentIndex(FindNoCase(groups, group));
    const int row = FindNoCase(servers, server);
    if (row >= 0)
        m_servers->setCurrentRow(row);
    ShowRootPath();
}

void COptionPageBase::OnGroupChanged()
{
    // Blocking the list keeps clearing and refilling from calling ShowRootPath on each change.
    const QSignalBlocker block(m_servers);
    m_servers->clear();
    CIniFile vesperIni;
    vesperIni.Load(VesperIniPath());
    for (const std::string& s : vesper::ReadServerNames(vesperIni, m_groups->currentText().toStdString()))
        m_servers->addItem(Q(s));
    ShowRootPath(); // no server chosen yet: no root
}

void COptionPageBase::ShowRootPath()
{
    const QList<QListWidgetItem*> chosen = m_servers->selectedItems();
    QString root;
    // A root needs both a current group and a selected server; otherwise both root fields are
    // emptied.
    if (m_groups->currentIndex() >= 0 && !chosen.isEmpty())
        root = Q(vesper::ReadServerValues(m_groups->currentText().toStdString(),
                                          chosen.front()->text().toStdString())
                     .rootPath);
    for (QLineEdit* field : {m_htmlRoot, m_imageRoot}) {
        field->setText(root);
        // end(false) moves the cursor to the end without selecting, so a long root shows its last
        // part, next to the editable path.
        field->end(false);
    }
}

void COptionPageBase::OnConfigure()
{
    const QList<QListWidgetItem*> chosen = m_servers->selectedItems();
    const std::string group = m_groups->currentText().toStdString();
    // With no server selected, the dialog gets an empty server name.
    const std::string server = chosen.isEmpty() ? std::string() : chosen.front()->text().toStdString();
    CServerInfoDlg dlg(group, server, this);
    dlg.exec();
    // OK or Cancel: servers' values may have been stored either way.
    FillLists(group, server);
}

void COptionPageBase::showEvent(QShowEvent* event)
{
    // Records that the page was shown at least once; Store then lets the lists' choice replace the
    // loaded group and server.
    m_shown = true;
    QWidget::showEvent(event);
}

bool COptionPageBase::StoreField(const Field& f, COptionPage& values)
{
    // Surrounding spaces are ignored for numbers, while text fields take the untrimmed text.
    const QString text = f.edit->text().trimmed();
    bool ok = false;
    // Set before each check and cleared by Store only when every field passes, so after a failure
    // it points at the refusing field.
    m_failed = f.edit;
    switch (f.kind) {
    case FieldKind::Int: {
        // toInt fails on empty or non-integer text, for example "12a" or "1.5".
        const int n = text.toInt(&ok);
        if (!ok)
            return Refuse(f.edit, "Please enter an integer.");
        values.*f.intMember = n;
        return true;
    }
    case FieldKind::Unit01: {
        const double d = text.toDouble(&ok);
        if (!ok)
            return Refuse(f.edit, "Please enter a number.");
        // 0 and 1 themselves pass; 1.2 or -0.1 are refused.
        if (d < 0.0 || d > 1.0)
            return Refuse(f.edit, "Please enter a number between 0 and 1.");
        values.*f.doubleMember = d;
        return true;
    }
    case FieldKind::Text:
        values.*f.textMember = f.edit->text().toStdString();
        return true;
    }
    return true;
}

bool COptionPageBase::Store(COptionPage& values)
{
    // Working on a copy means a failing field leaves the caller's values untouched, including
    // fields already checked.
    COptionPage v = values;
    for (const Field& f : m_fields)
        if (!StoreField(f, v))
            return false;
    m_failed = nullptr;
    v.htmlName = m_htmlName->text().toStdString();
    v.htmlPath = m_htmlPath->text().toStdString();
    v.imagePath = m_imagePath->text().toStdString();
    // A page the user saw takes the lists' choice: both or neither.
    if (m_shown) {
        const QList<QListWidgetItem*> chosen = m_servers->selectedItems();
        const bool both = m_groups->currentIndex() >= 0 && !chosen.isEmpty();
        v.group = both ? m_groups->currentText().toStdString() : std::string();
        v.server = both ? chosen.front()->text().toStdString() : std::string();
    }
    values = v;
    return true;
}

// ---- the five pages --------------------------------------------------------

CShowWindowPage::CShowWindowPage(QWidget* parent) : COptionPageBase(true, parent)
{
    // The slide and banner pages both add the two timebar limits, in seconds.
    AddIntField(tr("Max Timebar"), &COptionPage::maxTime, tr("sec"));
    AddIntField(tr("Min Timebar"), &COptionPage::minTime, tr("sec"));
}

CVesperBannerPage::CVesperBannerPage(QWidget* parent) : COptionPageBase(false, parent)
{
    AddIntField(tr("Max Timebar"), &COptionPage::maxTime, tr("sec"));
    AddIntField(tr("Min Timebar"), &COptionPage::minTime, tr("sec"));
}

CVesperPanoramaPage::CVesperPanoramaPage(QWidget* parent) : COptionPageBase(false, parent)
{
    AddIntField(tr("Width"), &COptionPage::width);
    AddIntField(tr("Height"), &COptionPage::height);
    // Distortion must lie between 0 and 1, as checked in StoreField.
    AddUnitField(tr("Distortion"), &COptionPage::distortion);
}

// The motion page has only the shared server and path rows.
CVesperMotionPage::CVesperMotionPage(QWidget* parent) : COptionPageBase(false, parent) {}

CVesperAudioPage::CVesperAudioPage(QWidget* parent) : COptionPageBase(false, parent)
{
    // The audio page's name is free text, stored without trimming.
    AddTextField(tr("Name"), &COptionPage::name);
}

// ---- the sheet ---------------------------------------------------------------

COptionSheetDlg::COptionSheetDlg(const COptionSheet& values, ApplyFunction apply, QWidget* parent)
    : QDialog(parent), m_values(values), m_apply(std::move(apply)), m_tabs(new QTabWidget(this)),
      m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply,
                                     this))
{
    setWindowTitle(tr("Options"));
    // Pages are created without a parent; addTab below reparents each one into the tab widget.
    m_pages[SlideShow] = new CShowWindowPage;
    m_pages[Banner] = new CVesperBannerPage;
    m_pages[Panorama] = new CVesperPanoramaPage;
    m_pages[Motion] = new CVesperMotionPage;
    m_pages[Audio] = new CVesperAudioPage;
    // captions are indexed by the page constants, so their order must match SlideShow to Audio.
    const char* const captions[5] = {"VSlide", "VBanner", "VPanorama", "VMotion", "VAudio"};
    for (int k = SlideShow; k <= Audio; ++k) {
        m_pages[k]->Load(m_values.pages[k]);
        m_tabs->addTab(m_pages[k], tr(captions[k]));
    }
    // A stored page out of range, such as 7 or -1, opens the first tab.
    m_pageIndex = (values.activePage >= SlideShow && values.activePage <= Audio) ? values.activePage : 0;
    // This happens before currentChanged is connected, so the initial switches store nothing.
    m_tabs->setCurrentIndex(m_pageIndex);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_buttons);
    m_buttons->button(QDialogButtonBox::Ok)->setDefault(true);

    connect(m_tabs, &QTabWidget::currentChanged, this, &COptionSheetDlg::OnPageChanged);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &COptionSheetDlg::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The result is not used here; a failure has already switched to the failing page.
    connect(ApplyButton(), &QPushButton::clicked, this, [this] { Apply(); });
}

QPushButton* COptionSheetDlg::ApplyButton() const { return m_buttons->button(QDialogButtonBox::Apply); }

// Leaving a page checks it; a failing page is shown again.
void COptionSheetDlg::OnPageChanged(int index)
{
    const int left = m_pageIndex;
    // If the page being left fails, the tab goes back with signals blocked, so the reversal does
    // not call this handler again.
    if (left != index && !m_pages[left]->Store(m_values.pages[left])) {
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(left);
        return;
    }
    m_pageIndex = index;
}

bool COptionSheetDlg::Apply()
{
    // Every page is stored in order, including pages never shown; the first failure switches to
    // its tab and stops, leaving later pages unstored.
    for (int k = SlideShow; k <= Audio; ++k) {
        if (!m_pages[k]->Store(m_values.pages[k])) {
            const QSignalBlocker block(m_tabs);
            m_tabs->setCurrentIndex(k);
            // Set by hand because the blocked tab change did not reach OnPageChanged.
            m_pageIndex = k;
            // A page that was not on show could not take the focus before.
            if (QLineEdit* field = m_pages[k]->FailedField())
                field->setFocus();
            return false;
        }
    }
    // The active page is recorded only after every page has passed.
    m_values.activePage = m_tabs->currentIndex();
    // Without an apply function a successful store counts as applied; otherwise its result
    // decides, and OK closes only on true.
    return !m_apply || m_apply(m_values);
}

void COptionSheetDlg::accept()
{
    if (Apply())
        QDialog::accept();
}
