/*
 * A lazily filled file browser, where each QTreeWidgetItem holds its path under PathRole and its
 * type under TypeRole. Expanding the root lists the drives, and expanding a folder lists its
 * subfolders and the files the current kind can use; collapsing deletes the children. For that
 * reason m_anchor, m_last and m_pressItem must be dropped before any list is replaced. Mouse and
 * key handlers keep their own multiple selection, from m_anchor to m_last, and start drags by
 * hand, filling the shared drag session. A double click adds the file to the document, and
 * SelectPath reopens the tree down to a given path.
 */
#include "views/FileTree.h"

#include "common/Paths.h"
#include "document/VesperAuthorDoc.h"
#include "ui/DragSession.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStorageInfo>
#include <QStyle>
#include <QTreeWidgetItemIterator>
#include <QUrl>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace {

// The endings each kind can use, indexed by kind + 1 (NoKind first).
const char* const kEndings[6][7] = {
    {".jpg", ".gif", ".gsm", ".wav", ".mpg", ".avi", nullptr}, // none
    {".jpg", ".gif", ".gsm", ".wav", nullptr},                 // slide show
    {".gif", ".gsm", ".wav", nullptr},                         // banner
    {".jpg", ".gif", ".gsm", ".wav", ".mpg", ".avi", nullptr}, // panorama
    {".jpg", ".gif", nullptr},                                 // motion
    {".gsm", ".wav", nullptr},                                 // audio
};

bool HasEnding(const QString& name, const char* const* endings)
{
    const std::string n = name.toStdString();
    // Walks the null-terminated ending list, matching case-insensitively.
    for (; *endings; ++endings)
        if (vesper::HasEndingNoCase(n, *endings))
            return true;
    return false;
}

bool LessByName(const QString& a, const QString& b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    // Orders case-insensitively and breaks ties by a case-sensitive compare, so "A.jpg" sorts
    // before "a.jpg" and the order is always fixed.
    return c != 0 ? c < 0 : a < b;
}

QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(QString::fromLatin1(name), QApplication::style()->standardIcon(fallback));
}

QIcon FileIcon(const QString& name)
{
    // Built once, on the first call.
    static const QIcon picture = ThemeIcon("image-x-generic", QStyle::SP_FileIcon);
    static const QIcon sound = ThemeIcon("audio-x-generic", QStyle::SP_MediaVolume);
    static const QIcon video = ThemeIcon("video-x-generic", QStyle::SP_MediaPlay);
    const std::string n = name.toStdString();
    // Sound is checked before video; every other name, including unmatched endings, gets the
    // picture icon.
    if (IsSoundFile(n))
        return sound;
    if (IsVideoFile(n))
        return video;
    return picture;
}

QIcon FolderIcon()
{
    static const QIcon folder = QFileIconProvider().icon(QFileIconProvider::Folder);
    return folder;
}

// Volumes worth offering beside home and "/": real disks and media, and
// network mounts; not the system's own pseudo and boot file systems.
// Known weakness: asking a hung network mount for its state blocks, as any
// file manager listing mounts does.
bool IsUserVolume(const QStorageInfo& v)
{
    const QString root = v.rootPath();
    // "/" is refused because ListDrives already adds it as "File System".
    if (!v.isValid() || !v.isReady() || root == QLatin1String("/"))
        return false;
    for (const char* hidden : {"/boot", "/proc", "/sys", "/dev", "/snap", "/var", "/etc", "/usr"})
        if (root == QLatin1String(hidden) || root.startsWith(QLatin1String(hidden) + '/'))
            return false;
    const QByteArray type = v.fileSystemType();
    static const char* const kNetwork[] = {"nfs", "nfs4", "cifs", "smb3", "fuse.sshfs"};
    for (const char* t : kNetwork)
        if (type == t)
            return true;
    // Besides the network types, only volumes backed by a /dev device count, and squashfs images
    // are left out.
    return v.device().startsWith("/dev/") && !type.startsWith("squashfs");
}

QIcon VolumeIcon(const QStorageInfo& v)
{
    const QString root = v.rootPath();
    const QByteArray type = v.fileSystemType();
    if (type.startsWith("nfs") || type == "cifs" || type == "smb3" || type == "fuse.sshfs")
        return ThemeIcon("folder-remote", QStyle::SP_DriveNetIcon);
    if (root.startsWith(QLatin1String("/media/")) || root.startsWith(QLatin1String("/run/media/")))
        return ThemeIcon("drive-removable-media", QStyle::SP_DriveCDIcon);
    return ThemeIcon("drive-harddisk", QStyle::SP_DriveHDIcon);
}

bool IsUnder(const QTreeWidgetItem* item, const QTreeWidgetItem* ancestor)
{
    // Starts at the item's parent, so an item is never under itself; a null item gives false.
    for (const QTreeWidgetItem* p = item ? item->parent() : nullptr; p; p = p->parent())
        if (p == ancestor)
            return true;
    return false;
}

} // namespace

bool IsUsableFile(const QString& name, int kind)
{
    // Any kind outside NoKind..Audio has no row of endings and is refused.
    if (kind < NoKind || kind > Audio)
        return false;
    return HasEnding(name, kEndings[kind + 1]);
}

bool IsBrowserFile(const QString& name)
{
    return IsUsableFile(name, NoKind);
}

CFileTree::CFileTree(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(false); // drags start here, by the rules below
    setUniformRowHeights(true);
    // Long names scroll sideways rather than being cut short.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    connect(this, &QTreeWidget::itemExpanded, this, &CFileTree::OnExpanded);
    connect(this, &QTreeWidget::itemCollapsed, this, &CFileTree::OnCollapsed);
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) { OnCurrentChanged(current); });
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { OnDoubleClicked(item); });
    Initialise();
}

void CFileTree::Initialise()
{
    // The raw pointers are cleared before clear() deletes the items they point into.
    m_anchor = m_last = m_pressItem = nullptr;
    m_lastSelected.clear();
    clear();
    m_root = new QTreeWidgetItem(this, {tr("Drives")});
    m_root->setData(0, TypeRole, RootItem);
    m_root->setIcon(0, ThemeIcon("computer", QStyle::SP_ComputerIcon));
    // The indicator lets the root be expanded before it has any children; its drives are listed in
    // OnExpanded.
    m_root->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    m_root->setExpanded(true);
}

QString CFileTree::PathOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, PathRole).toString() : QString();
}

int CFileTree::TypeOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, TypeRole).toInt() : 0;
}

std::string CFileTree::SelectedFolder() const
{
    const QTreeWidgetItem* item = currentItem();
    // A file resolves to its folder. The root or no item gives an empty string.
    if (TypeOf(item) == FileItem)
        item = item->parent();
    if (TypeOf(item) != FolderItem && TypeOf(item) != DriveItem)
        return {};
    return QFile::encodeName(PathOf(item)).toStdString();
}

QTreeWidgetItem* CFileTree::AddItem(QTreeWidgetItem* parent, const QString& text, const QString& path, int type)
{
    // Created without a parent, so ListFolder can insert a whole listing with one addChildren
    // call.
    auto* item = new QTreeWidgetItem({text});
    item->setData(0, PathRole, path);
    item->setData(0, TypeRole, type);
    if (type == FileItem) {
        item->setIcon(0, FileIcon(text));
    } else {
        if (type == FolderItem)
            item->setIcon(0, FolderIcon());
        // Folders and drives show an indicator while still empty, so they can be expanded and
        // their contents loaded then.
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    if (parent)
        parent->addChild(item);
    return item;
}

void CFileTree::ListDrives()
{
    // The drives are listed again on every expansion of the root, replacing the old children.
    qDeleteAll(m_root->takeChildren());
    AddItem(m_root, tr("Home"), QDir::homePath() + '/', DriveItem)->setIcon(0, ThemeIcon("user-home", QStyle::SP_DirHomeIcon));
    AddItem(m_root, tr("File System"), QStringLiteral("/"), DriveItem)->setIcon(0, ThemeIcon("drive-harddisk", QStyle::SP_DriveHDIcon));
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        if (!IsUserVolume(v))
            continue;
        QString path = v.rootPath();
        // Drive paths end in '/', so SelectPath's prefix test and ListFolder's joining of path and
        // name work: "/media/usb" becomes "/media/usb/".
        if (!path.endsWith('/'))
            path += '/';
        AddItem(m_root, v.displayName(), path, DriveItem)->setIcon(0, VolumeIcon(v));
    }
}

// One pass over the folder: subfolders, then the files the kind can use,
// each group by name. Hidden entries are left out; a folder that cannot be
// read gets no children.
void CFileTree::ListFolder(QTreeWidgetItem* item)
{
    qDeleteAll(item->takeChildren());
    const QString path = PathOf(item);
    const QByteArray native = QFile::encodeName(path);
    DIR* dir = opendir(native.constData());
    if (!dir)
        return;
    const int kind = CurrentKind();
    QStringList folders, files;
    while (const dirent* e = readdir(dir)) {
        // Skips ".", ".." and every hidden dot entry.
        if (e->d_name[0] == '.')
            continue;
        const QString name = QFile::decodeName(e->d_name);
        bool isDir = e->d_type == DT_DIR;
        bool isFile = e->d_type == DT_REG;
        // Symlinks and unknown types are resolved with stat, which follows links. Any entry stat
        // cannot read is skipped. native ends in '/', so native + d_name is the full path.
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st;
            if (stat((native + e->d_name).constData(), &st) != 0)
                continue;
            isDir = S_ISDIR(st.st_mode);
            isFile = S_ISREG(st.st_mode);
        }
        // Folders are never filtered by kind; files are kept only when the kind can use their
        // ending.
        if (isDir)
            folders << name;
        else if (isFile && IsUsableFile(name, kind))
            files << name;
    }
    closedir(dir);
    std::sort(folders.begin(), folders.end(), LessByName);
    std::sort(files.begin(), files.end(), LessByName);
    QList<QTreeWidgetItem*> children;
    children.reserve(folders.size() + files.size());
    for (const QString& f : folders)
        children << AddItem(nullptr, f, path + f + '/', FolderItem);
    for (const QString& f : files)
        children << AddItem(nullptr, f, path + f, FileItem);
    item->addChildren(children);
}

// Items below `item` are about to go: nothing may keep pointing at them.
void CFileTree::ForgetItemsUnder(QTreeWidgetItem* item)
{
    // A multiple selection reaching into the doomed items is cleared as a whole, not just trimmed.
    if (m_anchor && (IsUnder(m_anchor, item) || IsUnder(m_last, item)))
        ClearMultipleSelection();
    if (IsUnder(m_pressItem, item))
        m_pressItem = nullptr;
}

void CFileTree::OnExpanded(QTreeWidgetItem* item)
{
    ForgetItemsUnder(item);
    // Expanding the root lists the drives and does not change m_lastExpanded.
    if (item == m_root) {
        ListDrives();
        return;
    }
    // Remembered so that Refresh can reopen this folder.
    m_lastExpanded = PathOf(item);
    ListFolder(item);
}

void CFileTree::OnCollapsed(QTreeWidgetItem* item)
{
    ForgetItemsUnder(item);
    // Current moves up to the collapsed folder before its children are deleted.
    if (IsUnder(currentItem(), item))
        setCurrentItem(item);
    qDeleteAll(item->takeChildren());
}

void CFileTree::Rebuild(QTreeWidgetItem* item)
{
    // Expanding an already open item changes nothing, so an open item is relisted directly.
    if (item->isExpanded())
        OnExpanded(item);
    else
        item->setExpanded(true);
}

QTreeWidgetItem* CFileTree::FindChild(QTreeWidgetItem* parent, const QString& name)
{
    // An exact match wins over a case-insensitive one: with both "Photos" and "photos" present,
    // "photos" finds itself.
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == name)
            return parent->child(i);
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i)->text(0).compare(name, Qt::CaseInsensitive) == 0)
            return parent->child(i);
    return nullptr;
}

void CFileTree::SelectPath(const std::string& path)
{
    const QString target = QFile::decodeName(QByteArray::fromStdString(path));
    // Only absolute paths are followed.
    if (!target.startsWith('/'))
        return;
    Rebuild(m_root);
    // The drive is the one whose folder holds the path most closely (home
    // before "/"), matched exactly, else without regard to case.
    QTreeWidgetItem* drive = nullptr;
    const QString slashed = target.endsWith('/') ? target : target + '/';
    for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        for (int i = 0; i < m_root->childCount(); ++i) {
            QTreeWidgetItem* d = m_root->child(i);
            // The longest matching drive path wins: for "/home/u/pics", both "/" and "/home/u/"
            // match, and home is chosen.
            if (slashed.startsWith(PathOf(d), cs) && (!drive || PathOf(d).size() > PathOf(drive).size()))
                drive = d;
        }
        if (drive)
            break;
    }
    QTreeWidgetItem* reached = m_root;
    if (drive) {
        reached = drive;
        Rebuild(drive);
        // The rest of the path is walked one name at a time, stopping at the first missing part;
        // the deepest item reached becomes current.
        const QStringList parts = target.mid(PathOf(drive).size()).split('/', Qt::SkipEmptyParts);
        for (const QString& part : parts) {
            QTreeWidgetItem* child = FindChild(reached, part);
            if (!child)
                break;
            reached = child;
            if (TypeOf(child) != FileItem)
                Rebuild(child);
        }
    }
    setCurrentItem(reached);
    // The first child, then the item itself, is scrolled into view.
    if (reached->childCount() > 0)
        scrollToItem(reached->child(0));
    scrollToItem(reached);
}

void CFileTree::Refresh()
{
    // Copied first, because SelectPath expands folders and so rewrites m_lastExpanded on the way
    // down.
    const QString last = m_lastExpanded;
    Initialise();
    if (!last.isEmpty())
        SelectPath(QFile::encodeName(last).toStdString());
    viewport()->update();
}

void CFileTree::OnCurrentChanged(QTreeWidgetItem* current)
{
    if (TypeOf(current) != FileItem)
        return;
    // The full path decides: the same name in another folder is another file.
    const QString path = PathOf(current);
    // Repeats of the same path emit nothing. Initialise clears m_lastSelected, so after a refresh
    // the file is announced again.
    if (path == m_lastSelected)
        return;
    m_lastSelected = path;
    emit FileSelected(path);
}

void CFileTree::OnDoubleClicked(QTreeWidgetItem* item)
{
    if (!IsUsableItem(item))
        return;
    std::string folder, file;
    vesper::SplitPath(QFile::encodeName(PathOf(item)).toStdString(), folder, file);
    // The shared drag session records the file. Nothing is added when m_document is unset or
    // returns null.
    TheDragSession().folder = folder;
    TheDragSession().file = file;
    CVesperAuthorDoc* doc = m_document ? m_document() : nullptr;
    if (doc)
        doc->AddItem(folder, file);
}

bool CFileTree::IsUsableItem(const QTreeWidgetItem* item) const
{
    // Usable means a file item whose name passes the NoKind ending list, whatever the current
    // kind.
    return TypeOf(item) == FileItem && IsBrowserFile(item->text(0));
}

void CFileTree::ClearMultipleSelection()
{
    m_anchor = m_last = nullptr;
    clearSelection();
    // After clearing, the current item alone stays selected.
    if (currentItem())
        currentItem()->setSelected(true);
}

// Selects the usable files from `from` to `to` in the order shown, upward or downward.
void CFileTree::SelectRange(QTreeWidgetItem* from, QTreeWidgetItem* to)
{
    clearSelection();
    // Tries downward first, then upward. Only a run that reaches `to` is applied, and within it
    // only usable files are selected; if neither direction reaches `to`, the selection stays
    // empty.
    for (bool down : {true, false}) {
        QList<QTreeWidgetItem*> run;
        for (QTreeWidgetItem* i = from; i; i = down ? itemBelow(i) : itemAbove(i)) {
            run << i;
            if (i == to)
                break;
        }
        if (run.last() != to)
            continue;
        for (QTreeWidgetItem* i : run)
            i->setSelected(IsUsableItem(i));
        return;
    }
}

QStringList CFileTree::SelectedFiles() const
{
    QStringList files;
    if (HasMultipleSelection()) {
        for (QTreeWidgetItemIterator it(const_cast<CFileTree*>(this), QTreeWidgetItemIterator::Selected); *it; ++it)
            if (IsUsableItem(*it))
                files << PathOf(*it);
    } else if (IsUsableItem(currentItem())) {
        files << PathOf(currentItem());
    }
    return files;
}

QMimeData* CFileTree::MakeDragData(const QStringList& files)
{
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& f : files)
        urls << QUrl::fromLocalFile(f);
    mime->setUrls(urls);
    DragSession& session = TheDragSession();
    // The session is reset and marked as a drag from this tree. Its folder and file come from the
    // first dragged path.
    session.Reset();
    session.dragging = true;
    session.source = this;
    if (!files.isEmpty())
        vesper::SplitPath(QFile::encodeName(files.front()).toStdString(), session.folder, session.file);
    return mime;
}

void CFileTree::StartDrag(const QStringList& files)
{
    auto* drag = new QDrag(this);
    drag->setMimeData(MakeDragData(files));
    QPixmap image = FileIcon(files.front()).pixmap(16, 16);
    if (files.size() > 1) { // a second page behind the first tells "several"
        QPixmap pair(22, 22);
        pair.fill(Qt::transparent);
        QPainter p(&pair);
        p.drawPixmap(6, 6, image);
        // The first icon is drawn last, so it sits on top of its offset copy.
        p.drawPixmap(0, 0, image);
        image = pair;
    }
    TheDragSession().image = image;
    drag->setPixmap(image);
    // A negative hot spot puts the image below and to the right of the pointer.
    drag->setHotSpot(QPoint(-10, -10));
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    // exec blocks until the drag ends, so the session is reset only after every drop has been
    // handled.
    TheDragSession().Reset();
}

void CFileTree::mousePressEvent(QMouseEvent* e)
{
    QTreeWidgetItem* item = itemAt(e->position().toPoint());
    // Only Ctrl and Shift take part in selection; other modifiers are masked off.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    m_pressItem = item;
    m_pressPos = e->position().toPoint();
    m_dragCandidate = false;
    m_swallowed = false;
    m_deferClear = false;
    if (e->button() != Qt::LeftButton) {
        QTreeWidget::mousePressEvent(e);
        return;
    }
    // Ctrl toggles the pressed file and Shift selects from the anchor. The first such press
    // anchors at the current usable item, or else at the pressed one. The base class never sees
    // the press, so it cannot reset the selection.
    if (mods && IsUsableItem(item)) {
        if (!m_anchor) {
            QTreeWidgetItem* current = currentItem();
            m_anchor = IsUsableItem(current) ? current : item;
            m_anchor->setSelected(true);
        }
        if (mods & Qt::ControlModifier)
            item->setSelected(!item->isSelected());
        else
            SelectRange(m_anchor, item);
        m_last = item;
        m_dragCandidate = true;
        m_swallowed = true;
        e->accept();
        return;
    }
    // Pressing on a file of the multiple selection may start dragging them
    // all; a plain click (no drag) clears the selection on release.
    if (m_anchor && item && item->isSelected() && IsUsableItem(item)) {
        m_dragCandidate = true;
        m_deferClear = true;
        m_swallowed = true;
        e->accept();
        return;
    }
    // A plain press anywhere else ends the multiple selection before normal handling.
    if (m_anchor)
        ClearMultipleSelection();
    QTreeWidget::mousePressEvent(e);
}

void CFileTree::mouseMoveEvent(QMouseEvent* e)
{
    if (!(e->buttons() & Qt::LeftButton)) {
        QTreeWidget::mouseMoveEvent(e);
        return;
    }
    // A drag starts once the press has moved startDragDistance by Manhattan length. Before that,
    // moves with the left button down do nothing at all.
    if (!m_pressItem || (e->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    QStringList files;
    // A selection press drags every selected usable file; otherwise only a usable pressed file is
    // dragged.
    if (m_dragCandidate)
        files = SelectedFiles();
    else if (IsUsableItem(m_pressItem))
        files << PathOf(m_pressItem);
    // Cleared so that one press starts at most one drag, and so the release cannot narrow the
    // selection.
    m_pressItem = nullptr;
    m_deferClear = false;
    if (!files.isEmpty())
        StartDrag(files);
}

void CFileTree::mouseReleaseEvent(QMouseEvent* e)
{
    QTreeWidgetItem* pressed = m_pressItem;
    m_pressItem = nullptr;
    m_dragCandidate = false;
    // A press on a selected file that never became a drag narrows the selection to that file.
    if (m_deferClear && pressed) {
        m_deferClear = false;
        ClearMultipleSelection();
        setCurrentItem(pressed);
        return;
    }
    // A press the base class never saw does not get its release either.
    if (m_swallowed) {
        m_swallowed = false;
        return;
    }
    QTreeWidget::mouseReleaseEvent(e);
}

void CFileTree::keyPressEvent(QKeyEvent* e)
{
    const int key = e->key();
    // Shift+Up or Shift+Down extends from m_last, setting the anchor on first use. NoUpdate moves
    // current without the base class changing the selection.
    if ((e->modifiers() & Qt::ShiftModifier) && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        QTreeWidgetItem* current = currentItem();
        if (!current)
            return;
        if (!m_anchor)
            m_anchor = current;
        QTreeWidgetItem* from = m_last ? m_last : current;
        QTreeWidgetItem* next = key == Qt::Key_Up ? itemAbove(from) : itemBelow(from);
        if (!next)
            return;
        SelectRange(m_anchor, next);
        m_last = next;
        setCurrentItem(next, 0, QItemSelectionModel::NoUpdate);
        scrollToItem(next);
        return;
    }
    switch (key) {
    // Navigation keys end the multiple selection before the base class moves the current item.
    case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_PageUp: case Qt::Key_PageDown:
    case Qt::Key_Home: case Qt::Key_End: case Qt::Key_Left: case Qt::Key_Right:
        if (m_anchor)
            ClearMultipleSelection();
        break;
    default:
        break;
    }
    QTreeWidget::keyPressEvent(e);
}

void CFileTree::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu menu(this);
    // Refresh rebuilds the tree from scratch and reopens the last expanded folder.
    menu.addAction(tr("Refresh"), this, &CFileTree::Refresh);
    menu.exec(e->globalPos());
}
