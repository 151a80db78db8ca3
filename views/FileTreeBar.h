#pragma once
// The "File Select Bar": a docking, resizable bar whose upper two thirds
// hold the tab "File" with the file browser's tree and whose lower third is
// the preview pane of the selected file.

#include <QRect>
#include <QWidget>

#include <functional>

class CFileTree;
class CPreView;
class CVesperAuthorDoc;
class QDockWidget;
class QMainWindow;
class QTabWidget;

// Rectangles of the bar's parts for a client of `size`: the tab control
// takes the top two thirds, the preview pane the rest below a 2-pixel gap,
// all inside a margin of 2 pixels (docked) or 4 (floating).
struct FileBarLayout {
    QRect tabs;
    QRect preview;
};
FileBarLayout LayoutFileBar(QSize size, bool docked);

class CFileTreeBar : public QWidget {
    Q_OBJECT
public:
    explicit CFileTreeBar(QWidget* parent = nullptr);

    CFileTree* Tree() const { return m_tree; }
    CPreView* Preview() const { return m_preview; }
    QTabWidget* Tabs() const { return m_tabs; }
    void SetDocumentSource(std::function<CVesperAuthorDoc*()> source);

    QSize sizeHint() const override { return {200, 200}; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void ShowFile(const QString& path);

    QTabWidget* m_tabs = nullptr;
    CFileTree* m_tree = nullptr;
    CPreView* m_preview = nullptr;
};

// The bar's place (docked width, or floating and its geometry), kept with
// the frame's placement in the "Frame" group of the settings.
void SaveBarPlacement(const QDockWidget* dock);
void RestoreBarPlacement(QMainWindow* frame, QDockWidget* dock);
