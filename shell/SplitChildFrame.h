#pragma once
// The project window: a toolbar over a splitter of two rows, the thumbnail
// pane above and the composition pane below. The views that fill the panes
// are set with SetPanes; until then two plain panes stand in.

#include <QMdiSubWindow>

class QSplitter;
class QToolBar;

class CSplitChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit CSplitChildFrame(QWidget* parent = nullptr);
    ~CSplitChildFrame() override;

    QToolBar* ToolBar() const { return m_toolBar; }
    QSplitter* Splitter() const { return m_splitter; }
    // Pane (0,0): thumbnails; pane (1,0): composition.
    QWidget* Pane(int row) const;
    // Replaces the panes (the old ones are deleted).
    void SetPanes(QWidget* thumbnails, QWidget* composition);
    // Moves the focus to the next (or previous) pane.
    void NextPane(bool backward);

private:
    void ShowPlaceholders();

    QToolBar* m_toolBar;
    QSplitter* m_splitter;
};
