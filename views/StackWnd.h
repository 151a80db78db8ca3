#pragma once
// A roll-up container: panels stacked one under the other, each under a
// caption bar that collapses or expands it with a click. When the panels
// are larger than the window the content can be dragged with the mouse
// (the four-way cursor appears once the pointer rests for 300 ms).

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

class CStackWnd : public QWidget {
    Q_OBJECT
public:
    enum Flag { Visible = 1, Collapsed = 2, Pressed = 0x8000 };
    static constexpr int kCaptionHeight = 18;
    static constexpr int kCaptionGap = 2;
    static constexpr int kDefaultSize = 100;
    static constexpr int kFirstPanelId = 59649;

    explicit CStackWnd(QWidget* parent = nullptr);
    ~CStackWnd() override;

    // Takes `panel` (reparented), under `caption`; position -1 appends, 0
    // puts it first, k after the k-th panel. False (and `panel` deleted)
    // when there is none.
    bool AddPanel(QWidget* panel, const QString& caption, int flags = Visible, int position = -1);
    int PanelCount() const { return int(m_panels.size()); }
    QWidget* Panel(int i) const;
    QString Caption(int i) const;
    bool IsCollapsed(int i) const;
    QRect CaptionRect(int i) const;

    void CollapsePanel(int i) { SetPanelState(i, true, true, true); }
    void ExpandPanel(int i) { SetPanelState(i, true, false, true); }
    void SetPanelState(int i, bool visible, bool collapsed, bool scrollIntoView);
    void CollapseAll();
    void ExpandAll();

    // Caption bars span the client width (false) or the content width (true).
    void SetFixedWidthMode(bool fixed) { m_fixedWidth = fixed; LayOut(); }
    QSize ContentSize() const { return QSize(m_contentWidth, m_contentHeight); }
    QPoint ScrollOffset() const { return m_scroll; }
    bool PanReady() const { return m_panReady; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject*, QEvent*) override;

private:
    struct PanelRecord {
        QWidget* widget = nullptr;
        QString caption;
        int flags = Visible;
        QSize size;
        QRect captionRect; // content coordinates
    };

    void LayOut();
    void ClampScroll();
    int CaptionAt(QPoint p) const; // -1 when none
    bool ContentLarger() const;
    void ArmPan(QPoint p);
    void PanTo(QPoint p);
    void PaintCaption(class QPainter& painter, const PanelRecord& r) const;

    std::vector<PanelRecord> m_panels;
    int m_contentWidth = 0;
    int m_contentHeight = 0;
    QPoint m_scroll;           // <= 0: applied to every caption and panel
    bool m_fixedWidth = false;
    int m_pressed = -1;        // caption under a button press
    bool m_panMode = false;
    bool m_panReady = false;
    QPoint m_lastPoint;
    QTimer m_restTimer;
};
