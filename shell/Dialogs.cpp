/*
 * Builds the shell's three modal dialogs in code. CProjectDlg shows the five kinds as icons in a
 * fixed order; its accept turns the selected row into the kind and will not close with nothing
 * selected. CCloseProjectDlg ends with its own Yes, No and Cancel codes, and Ask turns any other
 * result into Cancel. CAboutDlg only shows the icon and the version text.
 */
#include "shell/Dialogs.h"

#include "common/UserPrompt.h"
#include "ui/Resources.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

CProjectDlg::CProjectDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Project"));
    m_list = new QListWidget(this);
    m_list->setViewMode(QListView::IconMode);
    m_list->setIconSize(QSize(32, 32));
    m_list->setGridSize(QSize(92, 70));
    m_list->setMovement(QListView::Static);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setWrapping(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setFixedSize(480, 96);
    // The order of the names is the kind numbering: row 0 is VSlide and row 4 is VAudio. The
    // lowercase name picks the icon.
    static const char* const kNames[] = {"VSlide", "VBanner", "VPanorama", "VMotion", "VAudio"};
    for (const char* name : kNames)
        new QListWidgetItem(VesperIcon(QString::fromLatin1(name).toLower()), QString::fromLatin1(name), m_list);
    // Row 0 is current and selected from the start, so OK works at once.
    m_list->setCurrentRow(0);
    m_list->item(0)->setSelected(true);
    m_list->setFocus();
    // A double click on an entry chooses it.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { accept(); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CProjectDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CProjectDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
}

// The OK button and a double click both arrive here. With no selection a message appears and the
// dialog stays open.
void CProjectDlg::accept()
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty()) {
        vesper::ShowMessage("Please select a project!");
        return;
    }
    m_kind = m_list->row(selected.first());
    QDialog::accept();
}

CCloseProjectDlg::CCloseProjectDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Close Project"));
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    auto* text = new QLabel(tr("Do you want to save the project?"), this);
    auto* yes = new QPushButton(tr("&Yes"), this);
    auto* no = new QPushButton(tr("&No"), this);
    auto* cancel = new QPushButton(tr("&Cancel"), this);
    yes->setDefault(true);
    // done() with the enum values makes exec return those codes, and Ask depends on that.
    connect(yes, &QPushButton::clicked, this, [this] { done(Yes); });
    connect(no, &QPushButton::clicked, this, [this] { done(No); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(Cancel); });

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(text, 1);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(yes);
    row->addWidget(no);
    row->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(row);
}

// Any result other than the two button codes, such as QDialog::Rejected, becomes Cancel, so
// callers only ever see three values.
int CCloseProjectDlg::Ask()
{
    const int answer = exec();
    return (answer == Yes || answer == No) ? answer : Cancel;
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("About Vesper"));
    auto* icon = new QLabel(this);
    icon->setPixmap(VesperIcon(QStringLiteral("vesper")).pixmap(48, 48));
    auto* text = new QLabel(tr("Vesper 1.5"), this);
    QFont f = text->font();
    f.setBold(true);
    text->setFont(f);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(12);
    top->addWidget(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    // The width is at least 280 px and the height follows the layout. setFixedSize stops the user
    // from resizing.
    setFixedSize(sizeHint().expandedTo(QSize(280, 0)));
}
