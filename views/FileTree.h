#pragma once
// The file browser's tree: "Drives" (the home folder, the file system root
// and the mounted volumes), their folders listed afresh on every expand,
// and the files the current page kind can use. Files reach the project by
// double click or by a drag that carries text/uri-list, so they drop onto
// the strip, the composition view, the item panel or another program alike.

#include <QTreeWidget>

#include <functional>
#include <string>

class CVesperAuthorDoc;
class QMimeData;

// True when `name` is a file the kind lists (endings in any case); NoKind
// lists all six endings.
bool IsUsableFile(const QString& name, int kind);
// Any of the six endings.
bool IsBrowserFile(const QString& name);

class CFileTree : public QTreeWidget {
    Q_OBJECT
public:
    enum ItemType { RootItem = 1, DriveItem, FolderItem, FileItem };
    enum Role { PathRole = Qt::UserRole, TypeRole };

    explicit CFileTree(QWidget* parent = nullptr);

    // The open project (null: none), for double clicks.
    void SetDocumentSource(std::function<CVesperAuthorDoc*()> source) { m_document = std::move(source); }

    // Drops everything and inserts the root "Drives", expanded.
    void Initialise();
    // Expands along `path` and selects the deepest item reached. Each
    // component is matched exactly first, then without regard to case.
    void SelectPath(const std::string& path);
    // Initialises again and selects the folder last expanded.
    void Refresh();

    QTreeWidgetItem* Root() const { return m_root; }
    // Full path of an item: folders and drives end in "/"; "" for the root.
    static QString PathOf(const QTreeWidgetItem* item);
    static int TypeOf(const QTreeWidgetItem* item);
    // The folder of the selection: a folder itself, a file's folder; "" when none.
    std::string SelectedFolder() const;
    // The child of `parent` named `name` (exact match first, then any case).
    static QTreeWidgetItem* FindChild(QTreeWidgetItem* parent, const QString& name);

    // Multiple selection (Ctrl and Shift clicks on usable files).
    bool HasMultipleSelection() const { return m_anchor != nullptr; }
    void ClearMultipleSelection();
    // The files a drag carries: the multiple selection in tree order, else
    // the current item when it is a usable file.
    QStringList SelectedFiles() const;
    // Data of a drag of `files` (text/uri-list), and the shared session set
    // up for it: source this tree, the first file's folder and name.
    QMimeData* MakeDragData(const QStringList& files);

signals:
    // A usable file became the selection (full path).
    void FileSelected(const QString& path);

protected:
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;

private:
    void OnExpanded(QTreeWidgetItem* item);
    void OnCollapsed(QTreeWidgetItem* item);
    void OnCurrentChanged(QTreeWidgetItem* current);
    void OnDoubleClicked(QTreeWidgetItem* item);
    void ForgetItemsUnder(QTreeWidgetItem* item);
    void ListDrives();
    void ListFolder(QTreeWidgetItem* item);
    // Lists an item's children again, whether or not it is expanded already.
    void Rebuild(QTreeWidgetItem* item);
    QTreeWidgetItem* AddItem(QTreeWidgetItem* parent, const QString& text, const QString& path, int type);
    bool IsUsableItem(const QTreeWidgetItem* item) const;
    void SelectRange(QTreeWidgetItem* from, QTreeWidgetItem* to);
    void StartDrag(const QStringList& files);

    QTreeWidgetItem* m_root = nullptr;
    QString m_lastExpanded;      // path of the item last expanded
    QString m_lastSelected;      // to skip repeated selection notices
    QTreeWidgetItem* m_anchor = nullptr; // first item of a multiple selection
    QTreeWidgetItem* m_last = nullptr;   // last item added to it
    bool m_dragCandidate = false; // Ctrl or Shift pressed on a usable file
    bool m_swallowed = false;    // the press was handled here, not by the view
    bool m_deferClear = false;   // a plain press on the multiple selection
    QTreeWidgetItem* m_pressItem = nullptr;
    QPoint m_pressPos;
    std::function<CVesperAuthorDoc*()> m_document;
};
