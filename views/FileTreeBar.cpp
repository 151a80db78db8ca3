/*
 * Builds the file bar, with a tab widget holding the file tree in the upper part and the preview
 * pane below it. Each resize lays the two out again through LayoutFileBar. When the tree reports a
 * usable file in FileSelected, ShowFile turns the path into a preview source and loads it.
 * SaveBarPlacement and RestoreBarPlacement keep the dock's floating state and its geometry or
 * docked width in the "Frame" settings group.
 */
#include "views/FileTreeBar.h"

#include "common/Paths.h"
#include "views/FileTree.h"
#include "views/PreView.h"
#include "ui/SoundChooser.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QPointer>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>

#include <memory>

namespace {
const char kGroup[] = "Frame";
const char kWidthKey[] = "TreeBarWidth";
const char kFloatingKey[] = "TreeBarFloating";
const char kGeometryKey[] = "TreeBarGeometry";
} // namespace

FileBarLayout LayoutFileBar(QSize size, bool docked)
{
    const int margin = docked ? 2 : 4;
    const QRect client = QRect(QPoint(0, 0), size).adjusted(margin, margin, -margin, -margin);
    if (client.width() <= 0 || client.height() <= 0)
        return {};
    // Worked example: a docked size of 200x200 gives a client area of 196x196 at (2,2), and upper
    // = 196*2/3 = 130. So tabs are (2,2,196,130) and the preview is (2,134,196,64).
    const int upper = client.height() * 2 / 3;
    FileBarLayout layout;
    layout.tabs = QRect(client.left(), client.top(), client.width(), upper);
    layout.preview = QRect(client.left(), client.top() + upper + 2, client.width(), client.height() - upper - 2);
    return layout;
}

CFileTreeBar::CFileTreeBar(QWidget* parent) : QWidget(parent)
{
    m_tabs = new QTabWidget(this);
    m_tabs->setTabPosition(QTabWidget::South);
    m_tabs->setDocumentMode(true);
    m_tree = new CFileTree;
    m_tree->setAccessibleName(tr("Folders and files"));
    m_tabs->addTab(m_tree, tr("File"));
    m_preview = new CPreView(this);
    m_preview->setAccessibleName(tr("Preview"));

    connect(m_tree, &CFileTree::FileSelected, this, &CFileTreeBar::ShowFile);
    // The sound chooser starts, the first time, where the browser is.
    QPointer<CFileTree> tree(m_tree);
    // The QPointer lets the lambda return an empty string once the tree has been destroyed,
    // instead of touching a dangling pointer.
    SetSoundBrowserFolder([tree]() -> std::string { return tree ? tree->SelectedFolder() : std::string(); });
}

void CFileTreeBar::SetDocumentSource(std::function<CVesperAuthorDoc*()> source)
{
    m_tree->SetDocumentSource(std::move(source));
}

void CFileTreeBar::ShowFile(const QString& path)
{
    const QString source = PreviewSource(path, QString::fromStdString(vesper::ProgramDir()));
    if (!source.isEmpty())
        m_preview->Load(source);
}

void CFileTreeBar::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const auto* dock = qobject_cast<const QDockWidget*>(parentWidget());
    // The bar counts as docked when its parent is not a dock widget or the dock is not floating.
    // Only the margin depends on this.
    const FileBarLayout layout = LayoutFileBar(size(), !dock || !dock->isFloating());
    m_tabs->setGeometry(layout.tabs);
    m_preview->setGeometry(layout.preview);
    // An empty preview rectangle, whether from a too-small client or the default layout, hides the
    // pane.
    m_preview->setVisible(!layout.preview.isEmpty());
}

void SaveBarPlacement(const QDockWidget* dock)
{
    QSettings settings;
    settings.beginGroup(QLatin1String(kGroup));
    settings.setValue(QLatin1String(kFloatingKey), dock->isFloating() ? 1 : 0);
    if (dock->isFloating())
        settings.setValue(QLatin1String(kGeometryKey), dock->geometry());
    else if (dock->isVisible()) // a hidden bar keeps the width it last had
        settings.setValue(QLatin1String(kWidthKey), dock->width());
    settings.endGroup();
}

void RestoreBarPlacement(QMainWindow* frame, QDockWidget* dock)
{
    QSettings settings;
    settings.beginGroup(QLatin1String(kGroup));
    const bool floating = settings.value(QLatin1String(kFloatingKey), 0).toInt() != 0;
    const QRect geometry = settings.value(QLatin1String(kGeometryKey)).toRect();
    const int width = settings.value(QLatin1String(kWidthKey), 0).toInt();
    settings.endGroup();
    // Saved geometry wins only when it is valid. A floating restore ignores the stored width.
    if (floating && geometry.isValid()) {
        dock->setFloating(true);
        dock->setGeometry(geometry);
        return;
    }
    if (width <= 0)
        return;
    // A docked width takes effect once the bar is laid out, on its first showing.
    QPointer<QMainWindow> owner(frame);
    // The connection lives in a shared_ptr so the lambda can disconnect itself: only the first
    // visible=true signal applies the width.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(dock, &QDockWidget::visibilityChanged, dock, [owner, dock, width, connection](bool visible) {
        if (!visible || !owner)
            return;
        QObject::disconnect(*connection);
        // The zero-delay timer defers the resize until the showing has finished. The dock is
        // checked again because it may have been floated in between.
        QTimer::singleShot(0, dock, [owner, dock, width] {
            if (owner && !dock->isFloating())
                owner->resizeDocks({dock}, {width}, Qt::Horizontal);
        });
    });
}
