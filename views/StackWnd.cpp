/*
 * Stacks child panels vertically, each below a caption bar that toggles collapse on click, and
 * lets the user drag the whole content when it exceeds the window. Panel records hold each widget,
 * its flags, its natural size and a caption rectangle in content coordinates. LayOut recomputes
 * those rectangles and places the widgets offset by m_scroll, which ClampScroll keeps between the
 * overflow and zero. After changing flags, scroll or size, the code calls ClampScroll, then
 * LayOut, then update. Panning must be armed first: the rest timer sets m_panReady, a press then
 * enters pan mode, and the event filter applies the same steps over panel backgrounds.
 */
#include "views/StackWnd.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <qdrawutil.h>

#include <algorithm>

namespace {
constexpr int kRestMs = 300; // pointer at rest this long arms panning
}

CStackWnd::CStackWnd(QWidget* parent) : QWidget(parent)
{
    // Tracking delivers move events without a button held, which the rest timer needs in order to
    // notice that the pointer has stopped.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    m_restTimer.setInterval(kRestMs);
    connect(&m_restTimer, &QTimer::timeout, this, [this] {
        m_restTimer.stop();
        // Panning arms only if the pointer is still exactly where ArmPan last recorded it and the
        // content still overflows the window.
        if (mapFromGlobal(QCursor::pos()) == m_lastPoint && ContentLarger()) {
            m_panReady = true;
            setCursor(Qt::SizeAllCursor);
        }
    });
}

CStackWnd::~CStackWnd() = default; // panels are children and go with us

bool CStackWnd::AddPanel(QWidget* panel, const QString& caption, int flags, int position)
{
    if (!panel)
        return false;
    // Reparenting puts the panel into this widget's coordinates, and the filter lets presses on
    // its background start a pan.
    panel->setParent(this);
    panel->installEventFilter(this);
    panel->setMouseTracking(true);
    PanelRecord r;
    r.widget = panel;
    r.caption = caption;
    // Only Visible and Collapsed are taken from the caller; Pressed belongs to the caption under
    // the mouse.
    r.flags = flags & (Visible | Collapsed);
    panel->adjustSize();
    // The stored size is at least the panel's minimum hint and is set only here; LayOut always
    // gives the panel this size.
    r.size = panel->size().expandedTo(panel->minimumSizeHint());
    const int count = PanelCount();
    // Negative or out-of-range positions append. For example, with 3 panels, position 5 gives
    // index 3 and position 1 gives index 1, after the first panel.
    const int at = position < 0 || position >= count ? count : (position == 0 ? 0 : position);
    m_panels.insert(m_panels.begin() + at, r);
    panel->setProperty("vesperPanelId", kFirstPanelId + at);
    // Content width is the widest panel added so far and does not shrink here.
    m_contentWidth = std::max(m_contentWidth, r.size.width());
    LayOut();
    update();
    return true;
}

QWidget* CStackWnd::Panel(int i) const
{
    return i >= 0 && i < PanelCount() ? m_panels[size_t(i)].widget : nullptr;
}

QString CStackWnd::Caption(int i) const
{
    return i >= 0 && i < PanelCount() ? m_panels[size_t(i)].caption : QString();
}

bool CStackWnd::IsCollapsed(int i) const
{
    return i >= 0 && i < PanelCount() && (m_panels[size_t(i)].flags & Collapsed);
}

QRect CStackWnd::CaptionRect(int i) const
{
    // Stored rectangles are in content coordinates; adding the scroll offset gives widget
    // coordinates.
    return i >= 0 && i < PanelCount() ? m_panels[size_t(i)].captionRect.translated(m_scroll) : QRect();
}

QSize CStackWnd::sizeHint() const
{
    return QSize(m_contentWidth > 0 ? m_contentWidth : kDefaultSize, kDefaultSize);
}

void CStackWnd::LayOut()
{
    // In fixed mode the bars span only the content width; otherwise they reach at least the window
    // width.
    const int barWidth = m_fixedWidth ? m_contentWidth : std::max(width(), m_contentWidth);
    int y = 0;
    for (PanelRecord& r : m_panels) {
        if (!(r.flags & Visible)) {
            r.captionRect = QRect();
            r.widget->hide();
            continue;
        }
        const bool collapsed = r.flags & Collapsed;
        // Each visible panel takes its bar, the gap and, when expanded, its stored height. For
        // example, an expanded 120-pixel panel occupies 18+2+120 = 140 pixels, and a collapsed one
        // occupies 20.
        const int h = kCaptionHeight + kCaptionGap + (collapsed ? 0 : r.size.height());
        r.captionRect = QRect(0, y, barWidth, h);
        // Collapsed panels still get their geometry, so expanding them only has to show them.
        r.widget->setGeometry(m_scroll.x(), m_scroll.y() + y + kCaptionHeight + kCaptionGap,
                              r.size.width(), r.size.height());
        r.widget->setVisible(!collapsed);
        y += h;
    }
    // Hidden panels add nothing to the content height.
    m_contentHeight = y;
}

bool CStackWnd::ContentLarger() const
{
    return m_contentWidth > width() || m_contentHeight > height();
}

void CStackWnd::ClampScroll()
{
    // The scroll runs from zero down to the overflow. For example, content 300 high in a 200-high
    // window allows y from -100 to 0, and content smaller than the window pins y at 0.
    const int minX = std::min(0, width() - m_contentWidth);
    const int minY = std::min(0, height() - m_contentHeight);
    m_scroll.setX(std::clamp(m_scroll.x(), minX, 0));
    m_scroll.setY(std::clamp(m_scroll.y(), minY, 0));
}

void CStackWnd::SetPanelState(int i, bool visible, bool collapsed, bool scrollIntoView)
{
    if (i < 0 || i >= PanelCount())
        return;
    PanelRecord& r = m_panels[size_t(i)];
    // Focus is checked before the change, so that it can be moved to the window instead of staying
    // in a panel that becomes hidden or collapsed.
    const bool hadFocus = r.widget->isAncestorOf(QApplication::focusWidget());
    r.flags = (visible ? Visible : 0) | (collapsed ? Collapsed : 0);
    // The first layout produces the new caption rectangle used for scrolling into view; the second
    // applies the clamped scroll.
    LayOut();
    if (scrollIntoView && visible) {
        const QRect c = r.captionRect.translated(m_scroll);
        // Bring the panel's far edges in, never pushing its near edges out.
        if (c.right() >= width())
            m_scroll.rx() -= std::min(c.right() - width() + 1, c.left());
        // For example, with a 200-high window, a panel spanning 150 to 400 shifts by min(201, 150)
        // = 150, which puts its caption at the top.
        if (c.bottom() >= height())
            m_scroll.ry() -= std::min(c.bottom() - height() + 1, c.top());
    }
    ClampScroll();
    LayOut();
    update();
    if (hadFocus && (!visible || collapsed)) {
        if (QWidget* frame = window())
            frame->setFocus(Qt::OtherFocusReason);
    }
}

void CStackWnd::CollapseAll()
{
    for (int i = 0; i < PanelCount(); ++i)
        SetPanelState(i, true, true, false);
}

void CStackWnd::ExpandAll()
{
    for (int i = 0; i < PanelCount(); ++i)
        SetPanelState(i, true, false, false);
}

int CStackWnd::CaptionAt(QPoint p) const
{
    for (int i = 0; i < PanelCount(); ++i) {
        const PanelRecord& r = m_panels[size_t(i)];
        if (!(r.flags & Visible))
            continue;
        QRect bar = r.captionRect.translated(m_scroll);
        // Only the bar counts as a hit, not the panel area below it.
        bar.setHeight(kCaptionHeight);
        if (bar.contains(p))
            return i;
    }
    return -1;
}

void CStackWnd::PaintCaption(QPainter& painter, const PanelRecord& r) const
{
    QRect bar = r.captionRect.translated(m_scroll);
    bar.setHeight(kCaptionHeight);
    // Expanded and pressed captions both draw sunken; only an expanded caption that is not being
    // pressed gets the checker fill.
    const bool sunken = !(r.flags & Collapsed) || (r.flags & Pressed);
    const QPalette& pal = palette();
    if (sunken && !(r.flags & Pressed)) {
        // Expanded: a light checker over the button face.
        painter.fillRect(bar, pal.button());
        painter.fillRect(bar, QBrush(pal.color(QPalette::Light), Qt::Dense4Pattern));
    } else {
        painter.fillRect(bar, pal.button());
    }
    qDrawShadePanel(&painter, bar, pal, sunken, 1);
    QFont f = painter.font();
    f.setBold(true);
    painter.setFont(f);
    painter.setPen(pal.color(QPalette::ButtonText));
    // Sunken text moves one pixel down and right, like a pushed button.
    painter.drawText(sunken ? bar.translated(1, 1) : bar, Qt::AlignCenter, r.caption);
}

void CStackWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().button());
    for (const PanelRecord& r : m_panels) {
        if (!(r.flags & Visible))
            continue;
        // Rectangles grow downwards in list order, so once one starts below the window, all later
        // ones do too.
        if (r.captionRect.translated(m_scroll).top() >= height())
            break;
        PaintCaption(painter, r);
    }
}

void CStackWnd::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const int i = CaptionAt(e->position().toPoint());
    // A press on a caption is ignored while another caption is held, and a caption press takes
    // priority over panning.
    if (i >= 0 && m_pressed < 0) {
        m_pressed = i;
        m_panels[size_t(i)].flags |= Pressed;
        update();
        return;
    }
    if (m_panReady && ContentLarger()) {
        m_panMode = true;
        m_lastPoint = e->position().toPoint();
    }
}

// Qt sends a double click instead of the second press; treating it as a press lets the following
// release toggle the caption again.
void CStackWnd::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void CStackWnd::ArmPan(QPoint p)
{
    // Over a caption, or with nothing to pan, arming is cancelled and the cursor is restored.
    if (!ContentLarger() || CaptionAt(p) >= 0) {
        m_restTimer.stop();
        m_panReady = false;
        unsetCursor();
        return;
    }
    if (m_panReady) {
        setCursor(Qt::SizeAllCursor);
    } else if (p != m_lastPoint) {
        m_lastPoint = p;
        m_restTimer.start();
    }
}

void CStackWnd::PanTo(QPoint p)
{
    // A drag by d moves the content by d only along the axes that overflow; ClampScroll then keeps
    // the offset in range.
    const QPoint d = p - m_lastPoint;
    m_lastPoint = p;
    if (m_contentWidth > width())
        m_scroll.rx() += d.x();
    if (m_contentHeight > height())
        m_scroll.ry() += d.y();
    ClampScroll();
    LayOut();
    update();
}

void CStackWnd::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    // While a caption is held, mouse moves only switch its pressed look as the pointer leaves and
    // re-enters the bar.
    if (m_pressed >= 0) {
        PanelRecord& r = m_panels[size_t(m_pressed)];
        const bool over = CaptionAt(p) == m_pressed;
        const int flags = over ? (r.flags | Pressed) : (r.flags & ~Pressed);
        if (flags != r.flags) {
            r.flags = flags;
            update();
        }
        return;
    }
    if (m_panMode) {
        PanTo(p);
        return;
    }
    ArmPan(p);
}

void CStackWnd::mouseReleaseEvent(QMouseEvent* e)
{
    // The release that ends a pan is swallowed so that it cannot toggle a caption.
    if (m_panMode) {
        m_panMode = false;
        return;
    }
    if (m_pressed < 0)
        return;
    const int i = m_pressed;
    m_pressed = -1;
    PanelRecord& r = m_panels[size_t(i)];
    // Releasing off the caption cancels the toggle; releasing on it flips Collapsed and scrolls
    // the panel into view.
    const bool over = CaptionAt(e->position().toPoint()) == i;
    r.flags &= ~Pressed;
    if (over)
        SetPanelState(i, true, !(r.flags & Collapsed), true);
    else
        update();
}

void CStackWnd::resizeEvent(QResizeEvent*)
{
    // A larger window can leave the old scroll outside the new range, so it is clamped before the
    // panels are placed.
    ClampScroll();
    LayOut();
    update();
}

// Mouse events on a panel's own background pan the content like the
// container's background does (not those of the panel's controls).
bool CStackWnd::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    // Events of anything other than a direct child pass through unchanged.
    if (!w || w->parentWidget() != this)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(event);
        // Points are mapped into container coordinates, so panning behaves as it does on the
        // container's own background.
        const QPoint p = w->mapTo(this, m->position().toPoint());
        if (m_panMode)
            PanTo(p);
        else
            ArmPan(p);
        // The cursor is set on the panel as well, because the panel's own cursor would otherwise
        // show over it.
        if (m_panReady)
            w->setCursor(Qt::SizeAllCursor);
        else
            w->unsetCursor();
        break;
    }
    case QEvent::MouseButtonPress:
        if (m_panReady && ContentLarger()) {
            m_panMode = true;
            m_lastPoint = w->mapTo(this, static_cast<QMouseEvent*>(event)->position().toPoint());
            // Consuming the press keeps the panel from acting on it while the content pans.
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_panMode) {
            m_panMode = false;
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
