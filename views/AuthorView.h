#pragma once
// The lower pane of the project window ("Design"): the selected entry's
// picture fitted to the pane under its information panel. For a panorama
// it shows the panorama picture with its hot spots, which are placed by a
// click, moved by dragging and edited or deleted by a double click. It also
// runs "Image play", a timed walk through every picture.

#include "views/ViewLayout.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QTimer>

#include <functional>
#include <vector>

class CStackWnd;
class CVesperAuthorDoc;
class ItemInfoPanel;
class PanoramaInfoPanel;
class QLabel;
class QPainter;
class QPrinter;
struct LinkValues;

class CVesperAuthorView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit CVesperAuthorView(CVesperAuthorDoc& doc, QWidget* parent = nullptr);
    ~CVesperAuthorView() override;

    int PanelHeight() const { return m_panelHeight; }
    CStackWnd* PanelHost() const { return m_host; }
    ItemInfoPanel* ItemPanel() const { return m_itemPanel; }
    PanoramaInfoPanel* PanoramaPanel() const { return m_panoramaPanel; }

    // The layout of the last paint (or of the current size when none yet).
    compose::Fit CurrentFit() const;
    // Caption labels of the panorama's links, in link order.
    const std::vector<QLabel*>& LinkLabels() const { return m_labels; }
    // Index of the first link hit at a viewport point, -1 when none.
    int LinkAt(QPoint viewportPoint) const;
    bool MovingLink() const { return m_movingLink >= 0; }

    // Panel services for the document.
    void RefreshPanel();
    void ClearPanel();

    // "Image play": shows every picture in turn for a span proportional to
    // its display time; Escape or a click stops it. The window keeps
    // painting and taking input meanwhile.
    void ImagePlay();
    void StopImagePlay();
    bool ImagePlaying() const { return m_playIndex >= 0; }
    static constexpr int kPlayMsPerTimeUnit = 1000;

    // Prints the picture as shown, fitted to the page.
    void Print(QPrinter& printer);
    void Render(QPainter& painter, QSize client, QPoint scroll);

    // The link dialogs (replaceable for tests): values in, accepted values
    // out; `remove` is set when the update dialog's Delete was pressed.
    std::function<bool(LinkValues& values)> m_newLinkDialog;
    std::function<bool(LinkValues& values, bool& remove)> m_updateLinkDialog;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dropEvent(QDropEvent*) override;
    bool eventFilter(QObject*, QEvent*) override;

private:
    void OnDocument(int hint);
    void CreatePanels();
    const class CProjectItem* ShownItem() const;
    void PictureScale(double& sx, double& sy, int& originalWidth, int& originalHeight) const;
    void UpdateLayout();
    void RebuildLabels();
    void PlaceLabels();
    void PlaceHost();
    QPoint Logical(QPoint viewportPoint) const;
    void AddLinkAt(QPoint logical);
    void EditLink(int index);
    void NextPlayPicture();
    QString DroppedSound(const class QMimeData* mime) const;

    CVesperAuthorDoc& m_doc;
    int m_listener = 0;
    int m_panelHeight = compose::kPanelHeight;
    compose::Fit m_fit;
    bool m_haveFit = false;
    CStackWnd* m_host = nullptr;
    ItemInfoPanel* m_itemPanel = nullptr;
    PanoramaInfoPanel* m_panoramaPanel = nullptr;
    int m_panelKind = -2;
    std::vector<QLabel*> m_labels;
    int m_movingLink = -1;
    QCursor m_moveCursor;

    QTimer m_playTimer;
    int m_playIndex = -1;
};
