#pragma once
// The upper pane of the project window: a film strip of every entry in
// project order, each a thumbnail over its file name. Entries are selected
// by click or keys, reordered by dragging, deleted with Delete, and added
// by dropping files. Slide shows and banners carry a display-time slider
// above each thumbnail, audio pages a check box; a right click on a sound
// offers Play and Stop.

#include "views/ViewLayout.h"

#include <QAbstractScrollArea>
#include <QRect>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

class CVesperAuthorDoc;
class CWave;
class QCheckBox;
class QMenu;
class QPainter;
class QSlider;

class CThumbnailView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit CThumbnailView(CVesperAuthorDoc& doc, QWidget* parent = nullptr);
    ~CThumbnailView() override;

    // Adds the files of `paths` (local paths) whose endings the strip takes,
    // in order, before the entry at `index` (-1 or the count: at the end).
    // Returns how many entries were added. The one road for every drop.
    int InsertFiles(const QStringList& paths, int index);
    // True for the endings a drop may add: ".jpg", ".gif", ".gsm", ".wav",
    // ".mpg", ".avi" (any case).
    static bool AcceptsFile(const QString& path);

    // The thumbnail height, fixed when the view first shows.
    int ThumbHeight() const { return m_thumbHeight; }
    void SetThumbHeight(int T);
    const std::vector<QRect>& Cells() const { return m_cells; }
    int ScrollX() const;
    int InsertionMarker() const { return m_insertAt; }
    bool Reordering() const { return m_reorder; }
    // Paint count, so a test can see that a change did not repaint.
    int RepaintRequests() const { return m_repaints; }

    QSlider* TimeSlider(int i) const;
    QCheckBox* IncludeBox(int i) const;

    // Right-click menu actions on a sound entry.
    void PlaySound();
    void StopSound();
    QString MenuSound() const { return QString::fromStdString(m_soundDir + m_soundFile); }

    // Draws the strip (as on screen) onto a printer page or picture.
    void Render(QPainter& painter, int scrollX) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dragMoveEvent(QDragMoveEvent*) override;
    void dragLeaveEvent(QDragLeaveEvent*) override;
    void dropEvent(QDropEvent*) override;

private:
    void OnDocument(int hint);
    void LayOut();
    void SyncControls();
    void PlaceControls();
    void UpdateScrollRange();
    void Repaint(QRect logical);
    void RepaintItems(int a, int b);
    void Select(int index);
    void StepTo(int index, bool ensureRight);
    void EnsureVisible(int index, bool rightEdge);
    void AutoScroll(int viewportX);
    void SetMarker(int index);
    bool DragRefused(const class QMimeData* mime) const;
    QStringList LocalFiles(const class QMimeData* mime) const;
    QPoint Logical(QPoint viewportPoint) const;
    int ItemAt(QPoint logical) const;

    CVesperAuthorDoc& m_doc;
    int m_listener = 0;
    int m_thumbHeight = 100;
    bool m_heightFixed = false;
    std::vector<QRect> m_cells;
    std::vector<QSlider*> m_sliders;
    std::vector<QCheckBox*> m_boxes;

    bool m_reorder = false;
    QRect m_outline;
    int m_outlineStartX = 0;
    int m_reorderFrom = -1;
    int m_insertAt = -1;
    int m_repaints = 0;

    std::string m_soundDir, m_soundFile;
    std::unique_ptr<CWave> m_player;
    QMenu* m_soundMenu = nullptr;
};
