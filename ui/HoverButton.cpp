/*
 * Paints a push button by hand from a hover flag and the button's pressed, focus and enabled
 * state. The flag is switched on only when the pointer enters a flat, enabled button without the
 * left button held. Leaving, releasing outside, losing focus or being disabled switch it off, and
 * each change repaints. paintEvent draws the background, frame, icon and text into a pixmap,
 * picking the in-icon and the active colours while the button is hovered or pressed.
 */
#include "ui/HoverButton.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionFocusRect>

CHoverButton::CHoverButton(QWidget* parent) : QPushButton(parent)
{
    Init();
}

CHoverButton::CHoverButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    Init();
}

void CHoverButton::Init()
{
    m_isDefault = isDefault() ? 1 : 0;
    // All four colours start from the palette without a repaint; both backs are the Button colour,
    // so hovering changes no colour until a caller sets one.
    SetDefaultInactiveBack(false);
    SetDefaultInactiveFore(false);
    SetDefaultActiveBack(false);
    SetDefaultActiveFore(false);
    // Makes Qt repaint the widget when the pointer enters or leaves it.
    setAttribute(Qt::WA_Hover);
}

void CHoverButton::SetDefaultInactiveBack(bool redraw)
{
    m_inactiveBack = palette().color(QPalette::Button);
    if (redraw)
        update();
}

void CHoverButton::SetDefaultInactiveFore(bool redraw)
{
    m_inactiveFore = palette().color(QPalette::ButtonText);
    if (redraw)
        update();
}

void CHoverButton::SetDefaultActiveBack(bool redraw)
{
    m_activeBack = palette().color(QPalette::Button);
    if (redraw)
        update();
}

void CHoverButton::SetDefaultActiveFore(bool redraw)
{
    m_activeFore = palette().color(QPalette::ButtonText);
    if (redraw)
        update();
}

void CHoverButton::SetIcons(const QIcon& in, const QIcon& out)
{
    m_iconIn = in;
    m_iconOut = out.isNull() ? in : out;
    const QList<QSize> sizes = in.availableSizes();
    // The drawing size follows the first listed size of the in-icon; an icon that lists none keeps
    // the current size, which starts at 16x16.
    if (!sizes.isEmpty())
        m_iconSize = sizes.first();
    update();
}

QIcon CHoverButton::ShownIcon() const
{
    return (m_hover || isDown()) ? m_iconIn : m_iconOut;
}

QSize CHoverButton::sizeHint() const
{
    const QFontMetrics fm(font());
    const bool withText = m_showText && !text().isEmpty();
    const QSize textSize = withText ? fm.size(Qt::TextShowMnemonic, text()) : QSize();
    const bool withIcon = !m_iconOut.isNull();
    int w = 8, h = 8;
    if (m_iconAlign == 0) {
        // Padding is 8 each way. Icon left of the text: a 16x16 icon and 40x14 text give 8+16+6+40
        // = 70 by 8+16 = 24. Icon above: 8+40 = 48 by 8+16+14 = 38.
        w += (withIcon ? m_iconSize.width() + 6 : 0) + textSize.width();
        h += std::max(withIcon ? m_iconSize.height() : 0, textSize.height());
    } else {
        w += std::max(withIcon ? m_iconSize.width() : 0, textSize.width());
        h += (withIcon ? m_iconSize.height() : 0) + textSize.height();
    }
    return QSize(w, h);
}

void CHoverButton::SetHover(bool hover)
{
    if (m_hover == int(hover))
        return;
    m_hover = hover ? 1 : 0;
    update();
}

void CHoverButton::enterEvent(QEnterEvent* e)
{
    QPushButton::enterEvent(e);
    // Entering with the left button held (a press begun elsewhere) does nothing.
    if (m_flat && isEnabled() && !(QApplication::mouseButtons() & Qt::LeftButton))
        SetHover(true);
}

void CHoverButton::leaveEvent(QEvent* e)
{
    QPushButton::leaveEvent(e);
    // While the press is in progress the button keeps the mouse (Qt's implicit
    // grab) and its pressed look; the hover ends with the leaving pointer.
    SetHover(false);
}

void CHoverButton::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Quick repeated clicks each count: the second click is a press too.
    mousePressEvent(e);
}

void CHoverButton::mouseReleaseEvent(QMouseEvent* e)
{
    QPushButton::mouseReleaseEvent(e);
    // Only a release with the pointer outside drops the hover; after a release inside, the pointer
    // still rests on the button.
    if (!rect().contains(e->position().toPoint()))
        SetHover(false);
}

void CHoverButton::focusOutEvent(QFocusEvent* e)
{
    QPushButton::focusOutEvent(e);
    SetHover(false);
}

void CHoverButton::changeEvent(QEvent* e)
{
    QPushButton::changeEvent(e);
    // Disabling drops the hover at once, and enterEvent will not restore it while the button stays
    // disabled.
    if (e->type() == QEvent::EnabledChange && !isEnabled())
        SetHover(false);
}

void CHoverButton::paintEvent(QPaintEvent*)
{
    // Drawn into a pixmap first and put on screen in one step.
    QPixmap buffer(size() * devicePixelRatioF());
    // Sized in device pixels and tagged with the ratio, so painting stays in logical coordinates
    // yet is sharp on high-DPI screens.
    buffer.setDevicePixelRatio(devicePixelRatioF());
    QPainter p(&buffer);
    const QPalette& pal = palette();
    QRect r = rect();
    const bool pressed = isDown();
    const bool enabled = isEnabled();
    const bool active = (m_hover || pressed) && enabled;

    // Raised buttons with focus or default status get a black outline, and everything else is
    // drawn one pixel inside it.
    if (!m_flat && (hasFocus() || isDefault())) {
        p.setPen(Qt::black);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    }

    // Transparent buttons take the parent's background colour, so the active and inactive backs
    // are not used then.
    if (m_transparent && parentWidget()) {
        p.fillRect(r, parentWidget()->palette().color(parentWidget()->backgroundRole()));
    } else {
        p.fillRect(r, active ? m_activeBack : m_inactiveBack);
    }

    const QColor light = pal.color(QPalette::Light);
    const QColor mid = pal.color(QPalette::Midlight);
    const QColor shadow = pal.color(QPalette::Mid);
    const QColor dark = pal.color(QPalette::Dark);
    auto frame = [&p](const QRect& q, const QColor& topLeft, const QColor& bottomRight) {
        p.setPen(topLeft);
        p.drawLine(q.topLeft(), q.topRight());
        p.drawLine(q.topLeft(), q.bottomLeft());
        p.setPen(bottomRight);
        p.drawLine(q.bottomLeft(), q.bottomRight());
        p.drawLine(q.topRight(), q.bottomRight());
    };
    // Pressed raised: one Mid rectangle. Pressed flat: a sunken frame. Idle raised: a double
    // raised frame. Idle flat: a raised frame only while hovered and enabled. m_drawBorder turns
    // off both flat frames.
    if (pressed && !m_flat) {
        p.setPen(shadow);
        p.drawRect(r.adjusted(0, 0, -1, -1));
    } else if (pressed && m_flat && m_drawBorder) {
        frame(r, shadow, light);
    } else if (!pressed && !m_flat) {
        frame(r, light, dark);
        frame(r.adjusted(1, 1, -1, -1), mid, shadow);
    } else if (!pressed && m_flat && m_hover && enabled && m_drawBorder) {
        frame(r, light, shadow);
    }

    // Icon and text areas.
    const bool withText = m_showText && !text().isEmpty();
    QRect textArea = r;
    const QIcon icon = ShownIcon();
    // Pressed contents shift by one pixel right and down to look pushed in.
    const QPoint shift = pressed ? QPoint(1, 1) : QPoint(0, 0);
    if (!icon.isNull()) {
        QRect iconRect(QPoint(0, 0), m_iconSize);
        if (m_iconAlign == 0) {
            if (withText) {
                // With r starting at x 0 and a 16-wide icon, the icon spans x 3..18 and the text
                // area starts at x 22.
                iconRect.moveTopLeft(QPoint(r.left() + 3, r.top() + (r.height() - m_iconSize.height()) / 2));
                textArea.setLeft(iconRect.right() + 1 + 3);
            } else {
                iconRect.moveCenter(r.center());
            }
        } else {
            iconRect.moveCenter(r.center());
            if (withText) {
                // With text under it, the icon moves to 2 pixels below the top and the text takes
                // the space beneath.
                iconRect.moveTop(r.top() + 2);
                textArea.setTop(iconRect.bottom() + 1);
            }
        }
        icon.paint(&p, iconRect.translated(shift), Qt::AlignCenter,
                   enabled ? QIcon::Normal : QIcon::Disabled);
    }
    if (withText) {
        p.setPen(enabled ? (active ? m_activeFore : m_inactiveFore) : pal.color(QPalette::Disabled, QPalette::ButtonText));
        p.drawText(textArea.translated(shift), Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, text());
    }

    if (hasFocus() && (!m_flat || m_flatFocus)) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The focus rectangle sits 3 pixels inside the whole widget; flat buttons draw it only
        // when m_flatFocus is set.
        focus.rect = rect().adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
    p.end();
    QPainter screen(this);
    screen.drawPixmap(0, 0, buffer);
}
