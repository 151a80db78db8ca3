/*
 * Builds a question dialog listing server files that already exist, each split into a folder
 * column and a name column, with the caller's question text under the list; Yes accepts the dialog
 * and No rejects it.
 */
#include "ui/ExistingFilesDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

CExistingFilesDialog::CExistingFilesDialog(const std::string& question,
                                           const std::vector<std::string>& files, QWidget* parent)
    : QDialog(parent), m_list(new QTreeWidget(this))
{
    setWindowTitle(tr("File"));

    m_list->setColumnCount(2);
    m_list->setHeaderLabels({tr("Path"), tr("File")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->header()->resizeSection(0, 200);
    m_list->header()->resizeSection(1, 100);
    for (const std::string& f : files) {
        const QString path = QString::fromUtf8(f);
        // lastIndexOf gives -1 for a path without "/", so the Path column stays empty and File
        // holds the whole path; for "/a/b.jpg" slash is 2, giving "/a/" and "b.jpg".
        const int slash = path.lastIndexOf('/');
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, path.left(slash + 1));
        item->setText(1, path.mid(slash + 1));
        item->setToolTip(0, path);
    }

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* yes = buttons->addButton(tr("&Yes"), QDialogButtonBox::AcceptRole);
    buttons->addButton(tr("&No"), QDialogButtonBox::RejectRole);
    // Yes is the default button, so pressing Enter answers with overwrite.
    yes->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Following files already exist."), this));
    layout->addWidget(m_list);
    layout->addWidget(new QLabel(QString::fromUtf8(question), this));
    layout->addWidget(buttons);
    resize(360, 280);
}
