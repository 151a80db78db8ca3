/*
 * A drop-down colour picker. CColourPicker is a fixed-size button that draws a colour box and an
 * arrow. Clicking it creates a frameless CColourDropWindow popup holding the kColourTable grid,
 * with an optional default button above the grid and a custom button below it. The popup sends
 * each highlight change to PopupHighlight and its single result to PopupEnded, then deletes
 * itself. The picker turns these calls into its Notify signals, tagged with m_id. The custom
 * button opens QColorDialog unless SetColourDialog has installed a replacement, which is shared by
 * all popups.
 */
#include "ui/ColourPicker.h"

#include <QApplication>
#include <QColorDialog>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>
#include <qdrawutil.h>

#include <algorithm>

// Table order is grid order: entry i sits at row i / kColourColumns, column i % kColourColumns,
// and its name becomes that cell's tooltip.
const NamedColour kColourTable[kColourCount] = {
    {MakeColourRef(0, 0, 0), "Black"},
    {MakeColourRef(165, 42, 0), "Brown"},
    {MakeColourRef(0, 64, 64), "Dark Olive Green"},
    {MakeColourRef(0, 85, 0), "Dark Green"},
    {MakeColourRef(0, 0, 94), "Dark Teal"},
    {MakeColourRef(0, 0, 139), "Dark blue"},
    {MakeColourRef(75, 0, 130), "Indigo"},
    {MakeColourRef(40, 40, 40), "Dark grey"},
    {MakeColourRef(139, 0, 0), "Dark red"},
    {MakeColourRef(255, 104, 32), "Orange"},
    {MakeColourRef(139, 139, 0), "Dark yellow"},
    {MakeColourRef(0, 147, 0), "Green"},
    {MakeColourRef(56, 142, 142), "Teal"},
    {MakeColourRef(0, 0, 255), "Blue"},
    {MakeColourRef(123, 123, 192), "Blue-grey"},
    {MakeColourRef(102, 102, 102), "Grey - 40"},
    {MakeColourRef(255, 0, 0), "Red"},
    {MakeColourRef(255, 173, 91), "Light orange"},
    {MakeColourRef(50, 205, 50), "Lime"},
    {MakeColourRef(60, 179, 113), "Sea green"},
    {MakeColourRef(127, 255, 212), "Aqua"},
    {MakeColourRef(125, 158, 192), "Light blue"},
    {MakeColourRef(128, 0, 128), "Violet"},
    {MakeColourRef(127, 127, 127), "Grey - 50"},
    {MakeColourRef(255, 192, 203), "Pink"},
    {MakeColourRef(255, 215, 0), "Gold"},
    {MakeColourRef(255, 255, 0), "Yellow"},
    {MakeColourRef(0, 255, 0), "Bright green"},
    {MakeColourRef(64, 224, 208), "Turquoise"},
    {MakeColourRef(192, 255, 255), "Skyblue"},
    {MakeColourRef(72, 0, 72), "Plum"},
    {MakeColourRef(192, 192, 192), "Light grey"},
    {MakeColourRef(255, 228, 225), "Rose"},
    {MakeColourRef(210, 180, 140), "Tan"},
    {MakeColourRef(255, 255, 224), "Light yellow"},
    {MakeColourRef(152, 251, 152), "Pale green "},
    {MakeColourRef(175, 238, 238), "Pale turquoise"},
    {MakeColourRef(104, 131, 139), "Pale blue"},
    {MakeColourRef(230, 230, 250), "Lavender"},
    {MakeColourRef(255, 255, 255), "White"},
};

namespace {

// Ceiling division, so a partly filled last row still counts; for example, 41 colours in 8 columns
// give 6 rows.
constexpr int kRows = (kColourCount + kColourColumns - 1) / kColourColumns;
constexpr int kEdge = 2; // the 3-D edge width the sizes are built from

// A function-local static, so one hook serves every popup; while it is empty, End falls back to
// QColorDialog.
CColourDropWindow::ColourDialog& ColourDialogHook()
{
    static CColourDropWindow::ColourDialog hook;
    return hook;
}

} // namespace

QColor ToQColor(ColourRef c)
{
    // Red comes from bits 0–7, green from bits 8–15 and blue from bits 16–23.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

ColourRef FromQColor(const QColor& c)
{
    return MakeColourRef(c.red(), c.green(), c.blue());
}

// Maps an arrow key to the next cell. Grid indices are walked in reading order, and the default
// and custom buttons are joined on at the ends, so movement wraps around. For example, with 8
// columns and 40 colours, Down from 35 would reach 43, which is past 39, so it goes to custom,
// else default, else 0. Keys other than arrows return the cell unchanged.
int NextColourCell(int cell, int key, bool hasDefault, bool hasCustom)
{
    const int last = kColourCount - 1;
    // After the grid (or from a button going forward): custom, else default, else 0.
    auto pastEnd = [&] { return hasCustom ? kCellCustom : hasDefault ? kCellDefault : 0; };
    // Before the grid going backward: default, else custom, else last.
    auto beforeStart = [&] { return hasDefault ? kCellDefault : hasCustom ? kCellCustom : last; };
    const int row = cell / kColourColumns;

    switch (key) {
    case Qt::Key_Down:
    case Qt::Key_Right:
        if (cell == kCellDefault)
            return 0;
        if (cell == kCellCustom)
            return hasDefault ? kCellDefault : 0;
        // Any other negative value, where nothing is highlighted yet, starts forward movement at
        // the first cell.
        if (cell < 0)
            return 0;
        if (key == Qt::Key_Down)
            return cell + kColourColumns <= last ? cell + kColourColumns : pastEnd();
        return cell < last ? cell + 1 : pastEnd();
    case Qt::Key_Up:
        if (cell == kCellDefault)
            return hasCustom ? kCellCustom : last;
        if (cell == kCellCustom)
            return last;
        if (cell < 0)
            return last;
        // Up from the top row leaves the grid for the buttons before it.
        return row == 0 ? beforeStart() : cell - kColourColumns;
    case Qt::Key_Left:
        if (cell == kCellDefault)
            return hasCustom ? kCellCustom : last;
        if (cell == kCellCustom)
            return last;
        if (cell < 0)
            return last;
        // From the first column this is the last column of the row above.
        return cell == 0 ? beforeStart() : cell - 1;
    default:
        return cell;
    }
}

// Clamps the popup horizontally; the left clamp runs last, so a popup wider than the screen keeps
// its left edge visible. If the bottom overflows, the popup flips above the picker. Example: a
// picker spanning y 900–919 (height 20) opens a popup at top 920 with height 200 on a screen
// ending at 1000; the new top is 920−200−20=700, so the popup ends at 899, just above the picker.
QRect KeepPopupOnScreen(QRect popup, const QRect& screen, int pickerHeight)
{
    if (popup.right() > screen.right())
        popup.moveRight(screen.right());
    if (popup.left() < screen.left())
        popup.moveLeft(screen.left());
    if (popup.bottom() > screen.bottom())
        popup.moveTop(popup.top() - popup.height() - pickerHeight);
    return popup;
}

// ---------------------------------------------------------------------------
// CColourDropWindow

void CColourDropWindow::SetColourDialog(ColourDialog dialog)
{
    // Affects only popups that reach End after this call.
    ColourDialogHook() = std::move(dialog);
}

CColourDropWindow::CColourDropWindow(QPoint topLeft, ColourRef initial, CColourPicker* picker,
                                     const QString& defaultText, const QString& customText)
    : QWidget(picker, Qt::Popup | Qt::FramelessWindowHint),
      m_initial(initial), m_report(initial), m_defaultText(defaultText),
      m_customText(customText), m_picker(picker)
{
    // The mouse press that closes the popup is not replayed onto the picker, so clicking the
    // picker to dismiss the popup does not open it again.
    setAttribute(Qt::WA_NoMouseReplay);
    // Tracking lets hover move the highlight without a button held down.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setFont(QApplication::font("QMessageBox"));

    m_margin = kEdge;
    // Keeps at least 7 px of swatch inside the margins on each side; with a margin of 2, the box
    // is at least 11 px.
    if (m_boxSize - 2 * m_margin - 7 < 0)
        m_boxSize = 2 * m_margin + 7;

    // Size of the window: the grid, and the two text buttons around it.
    const QFontMetrics fm(font());
    int textWidth = std::max(fm.horizontalAdvance(m_customText), fm.horizontalAdvance(m_defaultText));
    const int textHeight = fm.height() + 4 * m_margin + 2;
    textWidth += 2 * m_margin;

    int width = kColourColumns * m_boxSize + 2 * m_margin;
    int height = kRows * m_boxSize + 2 * m_margin;
    // Widens only when a text button will be shown, so its label fits.
    if (!m_defaultText.isEmpty() || !m_customText.isEmpty())
        width = std::max(width, textWidth);
    if (!m_defaultText.isEmpty()) {
        m_defaultRect = QRect(QPoint(m_margin, m_margin),
                              QPoint(width - m_margin - 1, textHeight + 2 * m_margin - 1));
        // The grid is pushed down by the default button plus one margin; CellRect applies the same
        // offset.
        height += 2 * m_margin + m_defaultRect.height();
    }
    if (!m_customText.isEmpty()) {
        // m_defaultRect is already set at this point, so CellRect places the last cell below the
        // default button, and the custom button goes under it.
        const int gridBottom = CellRect(kColourCount - 1).bottom() + 1 + m_margin;
        m_customRect = QRect(QPoint(m_margin, gridBottom),
                             QPoint(width - m_margin - 1, gridBottom + m_margin + textHeight - 1));
        height = m_customRect.bottom() + 1 + m_margin;
    }

    QRect geometry(topLeft, QSize(width, height));
    const QScreen* screen = QGuiApplication::screenAt(topLeft);
    // Falls back to the primary screen; if there is no screen at all, the geometry is used
    // unadjusted.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        geometry = KeepPopupOnScreen(geometry, screen->availableGeometry(),
                                     picker ? picker->height() : 0);
    setGeometry(geometry);

    // The initial cell.
    if (m_initial == DefaultColour && !m_defaultText.isEmpty()) {
        m_chosen = kCellDefault;
    } else {
        m_chosen = !m_customText.isEmpty() ? kCellCustom : kCellNone;
        for (int i = 0; i < kColourCount; ++i) {
            if (kColourTable[i].colour == m_initial) {
                m_chosen = i;
                break;
            }
        }
    }
    // The highlight (m_current) starts on the marked cell (m_chosen); the two differ once the user
    // moves.
    m_current = m_chosen;

    // Focus is taken at once, so arrow keys reach keyPressEvent without a click first.
    show();
    activateWindow();
    setFocus();
}

// Returns an empty rect for any other out-of-range index. Example: with 8 columns, index 10 is row
// 1, column 2, so left is 2 × box + margin.
QRect CColourDropWindow::CellRect(int index) const
{
    if (index == kCellDefault)
        return m_defaultRect;
    if (index == kCellCustom)
        return m_customRect;
    if (index < 0 || index >= kColourCount)
        return {};
    int top = (index / kColourColumns) * m_boxSize + m_margin;
    if (!m_defaultText.isEmpty())
        top += m_defaultRect.height() + m_margin;
    const int left = (index % kColourColumns) * m_boxSize + m_margin;
    return QRect(left, top, m_boxSize, m_boxSize);
}

int CColourDropWindow::CellAt(QPoint pos) const
{
    // The buttons are tested before the grid, and positions between cells give kCellNone.
    if (!m_defaultText.isEmpty() && m_defaultRect.contains(pos))
        return kCellDefault;
    if (!m_customText.isEmpty() && m_customRect.contains(pos))
        return kCellCustom;
    for (int i = 0; i < kColourCount; ++i)
        if (CellRect(i).contains(pos))
            return i;
    return kCellNone;
}

QString CColourDropWindow::ToolTipAt(QPoint pos) const
{
    const int cell = CellAt(pos);
    // Only grid cells have tooltips; the buttons and gaps give an empty string, which makes
    // event() hide the tip.
    return cell >= 0 ? QString::fromUtf8(kColourTable[cell].name) : QString();
}

ColourRef CColourDropWindow::ColourOfCell(int index) const
{
    if (index == kCellDefault)
        return DefaultColour;
    if (index >= 0 && index < kColourCount)
        return kColourTable[index].colour;
    // Custom and none report the initial colour, because custom has no colour until its dialog
    // runs.
    return m_initial;
}

void CColourDropWindow::ChangeHighlight(int index)
{
    // Any index past the grid is taken as the custom button.
    if (index >= kColourCount)
        index = kCellCustom;
    m_current = index;
    update();
    // m_report is what End hands back when a grid cell or the default button is accepted.
    m_report = ColourOfCell(index);
    if (m_picker)
        m_picker->PopupHighlight(m_report);
}

void CColourDropWindow::End(bool choice)
{
    // Runs once. m_ended is set before hide(), because hide() triggers hideEvent, which would
    // otherwise call End(false) again.
    if (m_ended)
        return;
    m_ended = true;
    hide();

    bool chosen = choice;
    // On cancel, or on a cancelled custom dialog, the initial colour is reported.
    ColourRef colour = m_initial;
    if (choice && m_current == kCellCustom) {
        std::optional<QColor> picked;
        if (ColourDialogHook()) {
            picked = ColourDialogHook()(ToQColor(m_initial), m_picker);
        } else {
            const QColor c = QColorDialog::getColor(ToQColor(m_initial), m_picker, QString());
            // An invalid QColor means the user closed the dialog without picking.
            if (c.isValid())
                picked = c;
        }
        chosen = picked.has_value();
        if (picked)
            colour = FromQColor(*picked);
    } else if (choice) {
        colour = m_report;
    }
    if (m_picker)
        m_picker->PopupEnded(colour, chosen);
    // Deferred deletion, because End runs from inside this widget's own event handlers.
    deleteLater();
}

void CColourDropWindow::mouseMoveEvent(QMouseEvent* e)
{
    const int cell = CellAt(e->position().toPoint());
    // Hovering a gap keeps the last highlight instead of clearing it.
    if (cell != kCellNone && cell != m_current)
        ChangeHighlight(cell);
}

void CColourDropWindow::mouseReleaseEvent(QMouseEvent* e)
{
    // A release inside the popup accepts the highlighted cell; a release outside cancels.
    End(rect().contains(e->position().toPoint()));
}

void CColourDropWindow::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        ChangeHighlight(NextColourCell(m_current, e->key(), !m_defaultText.isEmpty(),
                                       !m_customText.isEmpty()));
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    // Accepts the highlight; on the custom button this opens the colour dialog.
    case Qt::Key_Space:
        End(true);
        break;
    case Qt::Key_Escape:
        m_report = m_initial;
        End(false);
        break;
    default:
        QWidget::keyPressEvent(e);
    }
}

void CColourDropWindow::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    // Closed from outside (a click elsewhere, another window activated).
    if (!m_ended)
        End(false);
}

bool CColourDropWindow::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const QString tip = ToolTipAt(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this, CellRect(CellAt(help->pos())));
        return true;
    }
    return QWidget::event(e);
}

void CColourDropWindow::DrawCell(QPainter& p, int index) const
{
    const QRect r = CellRect(index);
    const QPalette& pal = palette();
    // Chosen (the marked colour) is drawn sunken on Highlight, and current (the highlight) is
    // drawn raised on Light; when both apply, the raised panel sits 1 px inside the sunken one.
    const bool isChosen = index == m_chosen;
    const bool isCurrent = index == m_current;
    QColor back = pal.color(QPalette::Button);
    if (isCurrent)
        back = pal.color(QPalette::Light); // lifted, so the raised edge shows on any style
    else if (isChosen)
        back = pal.color(QPalette::Highlight);
    p.fillRect(r, back);
    if (isChosen)
        qDrawShadePanel(&p, r, pal, true, 1);
    if (isCurrent)
        qDrawShadePanel(&p, isChosen ? r.adjusted(1, 1, -1, -1) : r, pal, false, 1);
    const QRect swatch = r.adjusted(m_margin + 1, m_margin + 1, -(m_margin + 1), -(m_margin + 1));
    p.setPen(pal.color(QPalette::Dark));
    p.setBrush(ToQColor(kColourTable[index].colour));
    // The rect is shrunk by one pixel because the pen outline adds a pixel on the right and
    // bottom, which keeps it inside the swatch.
    p.drawRect(swatch.adjusted(0, 0, -1, -1));
}

void CColourDropWindow::DrawButton(QPainter& p, int index) const
{
    const QRect r = CellRect(index);
    const QPalette& pal = palette();
    const bool isChosen = index == m_chosen;
    const bool isCurrent = index == m_current;
    // A button that is chosen but not highlighted gets Midlight, so it reads as pressed.
    p.fillRect(r, isChosen && !isCurrent ? pal.color(QPalette::Midlight) : pal.color(QPalette::Button));
    if (index == kCellCustom) {
        // Etched line above the button.
        p.setPen(pal.color(QPalette::Dark));
        // An etched line, dark and then light one pixel lower, drawn in the margin gap between the
        // grid and the custom button.
        p.drawLine(r.left(), r.top() - m_margin, r.right(), r.top() - m_margin);
        p.setPen(pal.color(QPalette::Light));
        p.drawLine(r.left(), r.top() - m_margin + 1, r.right(), r.top() - m_margin + 1);
    }
    if (isCurrent)
        qDrawShadePanel(&p, r, pal, false, 1);
    else if (isChosen)
        qDrawShadePanel(&p, r, pal, true, 1);
    const QRect text = r.adjusted(m_margin + 1, m_margin + 1, -(m_margin + 1), -(m_margin + 1));
    // The default button gets an extra outline around its text.
    if (index == kCellDefault) {
        p.setPen(pal.color(QPalette::Dark));
        p.setBrush(Qt::NoBrush);
        p.drawRect(text.adjusted(0, 0, -1, -1));
    }
    p.setPen(pal.color(QPalette::ButtonText));
    p.drawText(text, Qt::AlignCenter | Qt::TextSingleLine,
               index == kCellDefault ? m_defaultText : m_customText);
}

void CColourDropWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    if (!m_defaultText.isEmpty())
        DrawButton(p, kCellDefault);
    for (int i = 0; i < kColourCount; ++i)
        DrawCell(p, i);
    if (!m_customText.isEmpty())
        DrawButton(p, kCellCustom);
    // The outer raised frame is painted last, so it stays on top of the cells.
    qDrawShadePanel(&p, rect(), palette(), false, 1);
}

// ---------------------------------------------------------------------------
// CColourPicker

CColourPicker::CColourPicker(QWidget* parent)
    : QPushButton(parent),
      m_boxColour(FromQColor(palette().color(QPalette::Button))),
      m_labelColour(FromQColor(palette().color(QPalette::ButtonText))),
      m_automaticText(tr("Automatic")), m_moreText(tr("More Colours..."))
{
    // A fixed policy makes the layout use sizeHint as the button's size.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QPushButton::clicked, this, &CColourPicker::OpenPopup);
}

ColourRef CColourPicker::CurrentColour() const
{
    // An m_selectionMode of 1 makes the picker edit the label colour; any other value edits the
    // box colour.
    return m_selectionMode == 1 ? m_labelColour : m_boxColour;
}

void CColourPicker::SetCurrentColour(ColourRef colour)
{
    if (m_selectionMode == 1)
        m_labelColour = colour;
    else
        m_boxColour = colour;
    update();
}

void CColourPicker::SetBoxColour(ColourRef colour)
{
    m_boxColour = colour;
    update();
}

void CColourPicker::SetLabelColour(ColourRef colour)
{
    m_labelColour = colour;
    update();
}

int CColourPicker::ArrowSize() const
{
    const int thumb = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // At least 10 px (5 × kEdge), or the style's scrollbar width if larger.
    return std::max(5 * kEdge, thumb);
}

QSize CColourPicker::sizeHint() const
{
    const int arrow = ArrowSize();
    // Example: a 16 px arrow gives a 36 × 20 hint, with the box taking the space left of the
    // arrow.
    return QSize(2 * (arrow + kEdge), arrow + 2 * kEdge);
}

QRect CColourPicker::ArrowRect() const
{
    const int arrow = ArrowSize();
    return QRect(QPoint(width() - arrow - kEdge, kEdge), QPoint(width() - kEdge - 1, height() - kEdge - 1));
}

void CColourPicker::OpenPopup()
{
    // Clicks are ignored while a popup exists; PopupEnded clears m_popup.
    if (m_popup)
        return;
    m_active = 1;
    update();
    const ColourRef initial = CurrentColour();
    // The popup opens at the button's bottom-left in global coordinates; KeepPopupOnScreen uses
    // height() to flip it above the button.
    m_popup = new CColourDropWindow(mapToGlobal(QPoint(0, height())), initial, this,
                                    m_automaticText, m_moreText);
    emit NotifyOpen(initial, m_id);
}

void CColourPicker::PopupHighlight(ColourRef colour)
{
    // With m_followHighlight set, the button previews each highlighted colour; PopupEnded then
    // sets the final one, which is the initial colour on cancel.
    if (m_followHighlight)
        SetCurrentColour(colour);
    emit NotifyHighlight(colour, m_id);
}

void CColourPicker::PopupEnded(ColourRef colour, bool chosen)
{
    m_active = 0;
    m_popup = nullptr;
    SetCurrentColour(colour);
    // NotifyClose is always emitted, followed by exactly one of NotifyChosen and NotifyCancelled.
    emit NotifyClose(colour, m_id);
    if (chosen)
        emit NotifyChosen(colour, m_id);
    else
        emit NotifyCancelled(colour, m_id);
}

void CColourPicker::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    const QRect all = rect();
    p.fillRect(all, pal.color(QPalette::Button));

    // The drop-down arrow, pressed while the popup is open.
    const QRect arrow = ArrowRect();
    QStyleOptionButton bevel;
    bevel.initFrom(this);
    bevel.rect = arrow;
    bevel.state = QStyle::State_Raised;
    if (isEnabled())
        bevel.state |= QStyle::State_Enabled;
    // The arrow looks pressed while the popup is open or the button is held, and its glyph shifts
    // 1 px down and right.
    if (m_active || isDown())
        bevel.state = (bevel.state & ~QStyle::State_Raised) | QStyle::State_Sunken;
    style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &bevel, &p, this);
    QStyleOption arrowOpt = bevel;
    arrowOpt.rect = arrow.adjusted(3, 3, -3, -3).translated((m_active || isDown()) ? QPoint(1, 1) : QPoint());
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrowOpt, &p, this);

    qDrawShadePanel(&p, all, pal, true, kEdge);

    // The colour box between the edge and the arrow.
    const QRect box(QPoint(kEdge + 1, kEdge + 1), QPoint(arrow.left() - 2, all.bottom() - kEdge - 1));
    const ColourRef c = CurrentColour();
    // The box shows the button colour when disabled or when the current colour is DefaultColour;
    // otherwise it shows m_boxColour, even in label mode.
    const QColor fill = (!isEnabled() || c == DefaultColour) ? pal.color(QPalette::Button) : ToQColor(m_boxColour);
    p.fillRect(box, fill);

    if (!text().isEmpty()) {
        if (isEnabled()) {
            // A DefaultColour label is drawn black.
            p.setPen(m_labelColour == DefaultColour ? QColor(Qt::black) : ToQColor(m_labelColour));
            p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text());
        } else {
            // Disabled text is engraved: a light copy offset by (1,1) under a dark copy.
            p.setPen(pal.color(QPalette::Light));
            p.drawText(box.translated(1, 1), Qt::AlignCenter | Qt::TextSingleLine, text());
            p.setPen(pal.color(QPalette::Dark));
            p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text());
        }
    }
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = all.adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}
