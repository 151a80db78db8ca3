/*
 * CTextView is a scroll area that displays a CTextBuffer and keeps the caret, selection, keys,
 * mouse and bookmarks; CTextEditView builds editing on it through the virtual HandleKey,
 * ResetView, WantsTab and StartTextDrag. Positions are a line and a byte offset into that line's
 * UTF-8 text, and VisualColumn, CharAtColumn, PointOf and PosAt convert them to tab-expanded
 * columns and viewport pixels. Font metrics are resolved lazily by EnsureMetrics and dropped
 * whenever the font changes. Each drawn line is cached as an image until OnBufferUpdate reports
 * that line changed, or the font or tab size changes. The vertical scroll bar counts whole lines,
 * so its value is the top line shown.
 */
#include "views/TextView.h"

#include "views/TextLine.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QtMath>

#include <algorithm>
#include <cctype>

using namespace textline;

namespace {

constexpr int kLeftMargin = 14;      // pixels before the text: the bookmark marks
constexpr int kBlinkMs = 500;
constexpr int kMaxLineImageWidth = 8192; // longer lines are drawn directly
const QColor kSelectionColour(173, 214, 255);

} // namespace

// A named face is used only if it is installed and resolves to a fixed-pitch font. FixedSys,
// Courier, an empty name or a proportional match all fall back to the system fixed font. A height
// of zero keeps the default size, and a negative one is taken by its magnitude.
QFont ResolveEditorFont(const QString& face, int height, int weight, bool italic)
{
    QFont font;
    const bool stockFace = face.compare(QLatin1String("FixedSys"), Qt::CaseInsensitive) == 0 ||
                           face.compare(QLatin1String("Courier"), Qt::CaseInsensitive) == 0 || face.isEmpty();
    if (!stockFace && QFontDatabase::families().contains(face, Qt::CaseInsensitive)) {
        font = QFont(face);
        font.setFixedPitch(true);
        // QFontInfo reports the font actually matched, which may differ from the one asked for, so
        // the fixed-pitch request is checked here rather than assumed.
        if (!QFontInfo(font).fixedPitch())
            font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    } else {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    }
    if (height != 0)
        font.setPixelSize(std::abs(height)); // a logical height: pixels either way
    // A weight of zero or below means normal, 400; other weights are held to 100..900, so 950
    // becomes 900 and 50 becomes 100.
    font.setWeight(static_cast<QFont::Weight>(std::clamp(weight <= 0 ? 400 : weight, 100, 900)));
    font.setItalic(italic);
    return font;
}

// ---------------------------------------------------------------------------

CTextView::CTextView(QWidget* parent) : QAbstractScrollArea(parent)
{
    // Strong focus lets both clicks and Tab give the view the keyboard. Input method events are
    // enabled so composed text can reach inputMethodEvent.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(true);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    viewport()->setPalette(pal);
    viewport()->setBackgroundRole(QPalette::Base);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

CTextView::~CTextView()
{
    // Detaching undoes the Attach made in AttachBuffer, so the buffer is told this view is
    // leaving.
    if (m_buffer)
        m_buffer->Detach(this);
}

void CTextView::AttachBuffer(CTextBuffer* buffer)
{
    // The old buffer is detached before the new one is attached, and null leaves the view empty.
    // ResetView then puts the caret, selection and scroll back at the top for the new text.
    if (m_buffer)
        m_buffer->Detach(this);
    m_buffer = buffer;
    if (m_buffer)
        m_buffer->Attach(this);
    ResetView();
}

void CTextView::ResetView()
{
    // Font metrics are dropped along with the line images, so the UpdateScrollRanges call below
    // runs EnsureMetrics afresh. m_maxLength must be set before that call because the horizontal
    // range is derived from it.
    m_lineImages.clear();
    m_font = QFont();
    m_lineHeight = m_ascent = -1;
    m_charWidth = -1;
    m_caret = m_anchor = CTextPos{};
    m_goalColumn = -1;
    m_hasLastSearch = false; // the profile still offers it to the Find dialog
    m_maxLength = (m_buffer && m_buffer->HasText()) ? m_buffer->MaxLineLength() : 0;
    UpdateScrollRanges();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
    emit StatusChanged();
}

// Images are invalidated first: UpdateLinesFrom drops the images of the line and every later one,
// while UpdateLine drops only that line. A reset hint rebuilds the whole view. Line hints then
// clamp caret and anchor into text that may have shrunk. Only UpdateLinesFrom, where the line
// count can change, recomputes the scroll ranges; other hints just repaint the one line.
void CTextView::OnBufferUpdate(ITextBufferView*, unsigned hint, uint32_t, int line)
{
    if (hint & UpdateLinesFrom)
        DropLineImages(line);
    else if (hint & UpdateLine)
        m_lineImages.remove(line);
    if (hint & UpdateReset) {
        ResetView();
        return;
    }
    if (hint & (UpdateLine | UpdateLinesFrom)) {
        // The longest-line length only grows here; a line that gets shorter leaves the horizontal
        // range as it is until the next reset.
        if (m_buffer && line >= 0 && line < m_buffer->LineCount())
            m_maxLength = std::max(m_maxLength, m_buffer->LineLength(line));
        m_caret = Clamp(m_caret);
        m_anchor = Clamp(m_anchor);
        if (hint & UpdateLinesFrom)
            UpdateScrollRanges();
        UpdateLines(line, (hint & UpdateLinesFrom) ? -1 : line);
        emit StatusChanged();
    } else {
        UpdateLines(line, line);
    }
}

void CTextView::SetFontDescription(const QString& face, int height, int weight, bool italic)
{
    // Only the description is stored here. A line height of -1 marks the metrics stale, and
    // UpdateScrollRanges below resolves the new font at once through EnsureMetrics.
    m_face = face;
    m_height = height;
    m_weight = weight;
    m_italic = italic;
    m_lineImages.clear();
    m_font = QFont();
    m_lineHeight = m_ascent = -1;
    m_charWidth = -1;
    UpdateScrollRanges();
    viewport()->update();
}

QFont CTextView::ViewFont() const
{
    EnsureMetrics();
    return m_font;
}

void CTextView::SetTabSize(int size)
{
    // Held to 1..64, so 0 becomes 1 and 100 becomes 64; a zero would divide by zero in the column
    // arithmetic. Cached images hold expanded tabs, so they are dropped.
    m_tabSize = std::clamp(size, 1, 64);
    m_lineImages.clear();
    viewport()->update();
}

void CTextView::EnsureMetrics() const
{
    // A positive line height is the only sign that metrics are current; ResetView and
    // SetFontDescription set it to -1. The members are written from const methods, so the first
    // caller to need them rebuilds the cache.
    if (m_lineHeight > 0)
        return;
    m_font = ResolveEditorFont(m_face, m_height, m_weight, m_italic);
    m_italicFont = m_font;
    m_italicFont.setItalic(true);
    const QFontMetrics fm(m_font);
    // At least one pixel, because visible line counts divide by it.
    m_lineHeight = std::max(1, fm.lineSpacing());
    // Fractional: glyph runs drawn apart must land where one run would put them.
    m_charWidth = std::max<qreal>(1, QFontMetricsF(m_font).horizontalAdvance(QLatin1Char('x')));
    m_ascent = fm.ascent();
}

int CTextView::LineHeight() const
{
    EnsureMetrics();
    return m_lineHeight;
}

int CTextView::CharWidth() const
{
    EnsureMetrics();
    // Rounded up for whole-pixel uses such as the scroll step and scroll margins; a width of 7.2
    // gives 8.
    return qCeil(m_charWidth);
}

int CTextView::ColumnX(int column) const
{
    // Reads m_charWidth without EnsureMetrics, so callers load the metrics first. With a width of
    // 7.2, column 3 lands at 21.6, rounded to 22.
    return qRound(column * m_charWidth);
}

int CTextView::TopLine() const
{
    // The vertical scroll bar counts lines, so its value is the first line shown.
    return verticalScrollBar()->value();
}

// ---- positions ----------------------------------------------------------------

CTextPos CTextView::Clamp(CTextPos pos) const
{
    // An empty or missing buffer yields the default position. Otherwise line and offset are held
    // to the text, and an offset inside a multibyte character backs up to its lead byte. In "aé",
    // where é takes bytes 1 and 2, offset 2 becomes 1.
    if (!m_buffer || !m_buffer->HasText() || m_buffer->LineCount() == 0)
        return {};
    pos.line = std::clamp(pos.line, 0, m_buffer->LineCount() - 1);
    pos.ch = std::clamp(pos.ch, 0, m_buffer->LineLength(pos.line));
    const std::string_view text = m_buffer->LineText(pos.line);
    while (pos.ch > 0 && pos.ch < static_cast<int>(text.size()) && IsContinuation(text[static_cast<size_t>(pos.ch)]))
        --pos.ch;
    return pos;
}

CTextPos CTextView::NextChar(CTextPos pos) const
{
    // At the end of a line the next character is the start of the following line; at the end of
    // the last line the position stays put. Inside a line it steps over continuation bytes, so in
    // "aé" offset 1 goes to 3.
    if (!m_buffer || !m_buffer->HasText())
        return {};
    const std::string_view text = m_buffer->LineText(pos.line);
    if (pos.ch >= static_cast<int>(text.size()))
        return pos.line + 1 < m_buffer->LineCount() ? CTextPos{pos.line + 1, 0} : pos;
    ++pos.ch;
    while (pos.ch < static_cast<int>(text.size()) && IsContinuation(text[static_cast<size_t>(pos.ch)]))
        ++pos.ch;
    return pos;
}

CTextPos CTextView::PrevChar(CTextPos pos) const
{
    // Offset 0 steps back to the end of the previous line, or stays at the start of the text.
    // Otherwise it backs up to the lead byte of the character before.
    if (!m_buffer || !m_buffer->HasText())
        return {};
    if (pos.ch == 0)
        return pos.line > 0 ? CTextPos{pos.line - 1, m_buffer->LineLength(pos.line - 1)} : pos;
    const std::string_view text = m_buffer->LineText(pos.line);
    --pos.ch;
    while (pos.ch > 0 && IsContinuation(text[static_cast<size_t>(pos.ch)]))
        --pos.ch;
    return pos;
}

CTextPos CTextView::WordStart(CTextPos pos) const
{
    // Blanks before the position are skipped, then a run of one class: word characters, or other
    // non-blank characters, so punctuation runs form their own stops. In "ab  cd" from offset 4,
    // the two blanks and "ab" are passed, giving 0. It never leaves the line.
    if (!m_buffer || !m_buffer->HasText())
        return {};
    const std::string_view text = m_buffer->LineText(pos.line);
    int i = pos.ch;
    while (i > 0 && std::isspace(static_cast<unsigned char>(text[static_cast<size_t>(i - 1)])))
        --i;
    if (i > 0) {
        const bool word = IsWordChar(text[static_cast<size_t>(i - 1)]);
        while (i > 0 && IsWordChar(text[static_cast<size_t>(i - 1)]) == word &&
               !std::isspace(static_cast<unsigned char>(text[static_cast<size_t>(i - 1)])))
            --i;
    }
    return {pos.line, i};
}

CTextPos CTextView::WordEnd(CTextPos pos) const
{
    // The mirror of WordStart: a run of one class first, then any blanks after it. From offset 0
    // in "ab  cd" the result is 4, the start of the next word.
    if (!m_buffer || !m_buffer->HasText())
        return {};
    const std::string_view text = m_buffer->LineText(pos.line);
    const int n = static_cast<int>(text.size());
    int i = pos.ch;
    if (i < n) {
        const bool word = IsWordChar(text[static_cast<size_t>(i)]);
        while (i < n && IsWordChar(text[static_cast<size_t>(i)]) == word &&
               !std::isspace(static_cast<unsigned char>(text[static_cast<size_t>(i)])))
            ++i;
    }
    while (i < n && std::isspace(static_cast<unsigned char>(text[static_cast<size_t>(i)])))
        ++i;
    return {pos.line, i};
}

int CTextView::VisualColumn(int line, int ch) const
{
    // Counts the way ExpandLine draws. A tab moves to the next multiple of the tab size, and every
    // other byte except UTF-8 continuation bytes adds one. With tab size 4, offset 2 in "a\tb" is
    // column 4.
    if (!m_buffer || !m_buffer->HasText())
        return 0;
    const std::string_view text = m_buffer->LineText(line);
    int col = 0;
    for (int i = 0; i < ch && i < static_cast<int>(text.size()); ++i) {
        const char c = text[static_cast<size_t>(i)];
        if (c == '\t')
            col = (col / m_tabSize + 1) * m_tabSize;
        else if (!IsContinuation(c))
            ++col;
    }
    return col;
}

int CTextView::CharAtColumn(int line, int column) const
{
    // The inverse of VisualColumn, rounding to the nearer character boundary. With tab size 4 in
    // "\tx", column 3 is nearer the tab's end and gives offset 1, while column 1 gives 0. A column
    // past the text gives the line's length.
    if (!m_buffer || !m_buffer->HasText())
        return 0;
    const std::string_view text = m_buffer->LineText(line);
    int col = 0;
    int i = 0;
    const int n = static_cast<int>(text.size());
    while (i < n) {
        const char c = text[static_cast<size_t>(i)];
        const int next = c == '\t' ? (col / m_tabSize + 1) * m_tabSize : col + 1;
        if (next > column) {
            // nearer to this character's start or its end?
            if (column - col > next - column)
                i = NextChar({line, i}).ch;
            break;
        }
        col = next;
        i = NextChar({line, i}).ch;
    }
    return i;
}

QPoint CTextView::PointOf(CTextPos pos) const
{
    // Viewport coordinates of the top-left of the character cell. Lines outside the view give y
    // values below zero or past the viewport's height.
    EnsureMetrics();
    const int x = kLeftMargin + ColumnX(VisualColumn(pos.line, pos.ch)) - horizontalScrollBar()->value();
    const int y = (pos.line - TopLine()) * m_lineHeight;
    return {x, y};
}

CTextPos CTextView::PosAt(QPoint point) const
{
    EnsureMetrics();
    if (!m_buffer || !m_buffer->HasText())
        return {};
    // Integer division truncates toward zero, so a point just above the viewport would map to the
    // top line; one is subtracted for negative y. With 16-pixel lines, y = -5 gives the line above
    // the top. The result is held to the text's lines.
    const int line = std::clamp(TopLine() + (point.y() < 0 ? (point.y() / m_lineHeight - 1) : point.y() / m_lineHeight),
                                0, m_buffer->LineCount() - 1);
    const int x = point.x() - kLeftMargin + horizontalScrollBar()->value();
    // Adding half a cell rounds to the nearest column boundary: with 8-pixel cells, x = 13 gives
    // column 2 and x = 11 gives 1.
    const int column = std::max(0, qFloor((x + m_charWidth / 2) / m_charWidth));
    return {line, CharAtColumn(line, column)};
}

// ---- caret and selection ---------------------------------------------------------

void CTextView::MoveCaret(CTextPos pos, bool extend, bool keepColumn)
{
    // The old selection is read before moving, so the repaint below covers both the lines that
    // were selected and those that now are. Without extend, the anchor follows the caret and the
    // selection collapses. keepColumn preserves the goal column for Up, Down and page moves.
    const CTextPos oldStart = SelectionStart(), oldEnd = SelectionEnd();
    m_caret = Clamp(pos);
    if (!extend)
        m_anchor = m_caret;
    if (!keepColumn)
        m_goalColumn = -1;
    EnsureVisible(m_caret);
    UpdateLines(std::min(oldStart.line, SelectionStart().line), std::max(oldEnd.line, SelectionEnd().line));
    CaretMoved();
}

void CTextView::CaretMoved()
{
    // Each move shows the caret and restarts the blink, so the caret does not vanish right after
    // moving. Without focus no timer is started, and focusOutEvent stops any running one.
    m_caretShown = true;
    if (hasFocus()) {
        if (m_blinkTimer)
            killTimer(m_blinkTimer);
        m_blinkTimer = startTimer(kBlinkMs);
    }
    emit StatusChanged();
}

void CTextView::SetCaretPos(CTextPos pos, bool extendSelection)
{
    MoveCaret(pos, extendSelection);
}

void CTextView::SetSelection(CTextPos anchor, CTextPos caret)
{
    // The repaint range spans both the old and the new ends, read before they are replaced.
    const int first = std::min({m_anchor.line, m_caret.line, anchor.line, caret.line});
    const int last = std::max({m_anchor.line, m_caret.line, anchor.line, caret.line});
    m_anchor = Clamp(anchor);
    m_caret = Clamp(caret);
    m_goalColumn = -1;
    EnsureVisible(m_caret);
    UpdateLines(first, last);
    CaretMoved();
}

void CTextView::ToggleBookmark(int line)
{
    // Lines outside the text are ignored. The mark is kept in the buffer's line flags, where
    // paintEvent reads it.
    if (!m_buffer || !m_buffer->HasText() || line < 0 || line >= m_buffer->LineCount())
        return;
    const bool marked = m_buffer->LineFlags(line) & CTextBuffer::kBookmarkFlag;
    m_buffer->SetFlag(line, CTextBuffer::kBookmarkFlag, !marked, false);
}

void CTextView::SelectAll()
{
    if (!m_buffer || !m_buffer->HasText())
        return;
    const int last = m_buffer->LineCount() - 1;
    SetSelection({0, 0}, {last, m_buffer->LineLength(last)});
}

QString CTextView::SelectedText() const
{
    // Line breaks in the copy are joined with "\n", whatever the file's line-end style.
    if (!m_buffer || !HasSelection())
        return {};
    const CTextPos s = SelectionStart(), e = SelectionEnd();
    return QString::fromUtf8(m_buffer->CopyRange(s.line, s.ch, e.line, e.ch, "\n"));
}

void CTextView::copy()
{
    if (HasSelection())
        QApplication::clipboard()->setText(SelectedText());
}

void CTextView::EnsureVisible(CTextPos pos)
{
    // Vertically it scrolls as little as needed, making the line the first or last shown.
    // Horizontally, a caret left of the view is shown with four cells to spare before it, and one
    // past the right edge with four cells after it, widening the range when the text has outgrown
    // it. With 8-pixel cells and a 400-pixel viewport, x = 500 scrolls to 132.
    EnsureMetrics();
    const int visible = std::max(1, viewport()->height() / m_lineHeight);
    QScrollBar* v = verticalScrollBar();
    if (pos.line < v->value())
        v->setValue(pos.line);
    else if (pos.line >= v->value() + visible)
        v->setValue(pos.line - visible + 1);
    const int x = kLeftMargin + ColumnX(VisualColumn(pos.line, pos.ch));
    const int cw = CharWidth();
    QScrollBar* h = horizontalScrollBar();
    if (x - kLeftMargin < h->value())
        h->setValue(std::max(0, x - kLeftMargin - 4 * cw));
    else if (x + cw > h->value() + viewport()->width()) {
        if (x + cw > h->maximum() + viewport()->width())
            h->setMaximum(x + 8 * cw - viewport()->width());
        h->setValue(x + 4 * cw - viewport()->width());
    }
}

void CTextView::UpdateScrollRanges()
{
    // The vertical range ends where the last line sits at the bottom: 100 lines with 20 visible
    // give 0..80. The horizontal range covers the margin plus m_maxLength and two more cells, so a
    // caret after the longest line still fits.
    EnsureMetrics();
    const int lines = (m_buffer && m_buffer->HasText()) ? m_buffer->LineCount() : 0;
    const int visible = std::max(1, viewport()->height() / m_lineHeight);
    QScrollBar* v = verticalScrollBar();
    v->setRange(0, std::max(0, lines - visible));
    v->setPageStep(visible);
    v->setSingleStep(1);
    QScrollBar* h = horizontalScrollBar();
    const int width = kLeftMargin + ColumnX(m_maxLength + 2);
    h->setRange(0, std::max(0, width - viewport()->width()));
    h->setPageStep(viewport()->width());
    h->setSingleStep(CharWidth());
}

void CTextView::UpdateLines(int first, int last)
{
    EnsureMetrics();
    const int top = TopLine();
    const int y0 = std::max(0, (first - top) * m_lineHeight);
    const int y1 = last < 0 ? viewport()->height() : (last - top + 1) * m_lineHeight;
    if (y1 > 0 && y0 < viewport()->height())
        viewport()->update(0, y0, viewport()->width(), y1 - y0);
}

QString CTextView::PositionPaneText() const
{
    // The column counts characters, not bytes or tab stops: every byte except UTF-8 continuation
    // bytes counts one, so a tab counts once. After "é" the caret is at byte 2 and the pane shows
    // Col 2.
    int column = m_caret.ch;
    if (m_buffer && m_buffer->HasText()) {
        const std::string_view text = m_buffer->LineText(m_caret.line).substr(0, static_cast<size_t>(m_caret.ch));
        column = static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuation(c); }));
    }
    return QStringLiteral("Ln %1, Col %2").arg(m_caret.line + 1).arg(column + 1);
}

QString CTextView::LineEndPaneText() const
{
    if (!m_buffer || !m_buffer->HasText())
        return {};
    // Styles without a name here give an empty pane.
    switch (m_buffer->GetLineEndStyle()) {
    case LineEndCrLf: return QStringLiteral("DOS");
    case LineEndLf: return QStringLiteral("UNIX");
    case LineEndLfCr: return QStringLiteral("LF CR");
    default: return {};
    }
}

// ---- painting ---------------------------------------------------------------------

void CTextView::LineSpans(int, std::vector<Span>&) {}

void CTextView::DrawSelection(QPainter& p, int line, int y, int left)
{
    // A selected line end shows as one cell.
    const CTextPos s = SelectionStart(), e = SelectionEnd();
    if (!HasSelection() || line < s.line || line > e.line)
        return;
    const int c0 = line == s.line ? VisualColumn(line, s.ch) : 0;
    // Lines before the last one are selected through their end, which adds one cell past the last
    // column. The rectangle uses the fractional cell width so it lines up with the glyphs.
    const int c1 = line == e.line ? VisualColumn(line, e.ch) : VisualColumn(line, m_buffer->LineLength(line)) + 1;
    p.fillRect(QRectF(left + c0 * m_charWidth, y, (c1 - c0) * m_charWidth, m_lineHeight), kSelectionColour);
}

const QImage* CTextView::LineImage(int line, std::vector<Span>& spans)
{
    // Returns the cached image of the line, drawing it on a miss. Lines wider than
    // kMaxLineImageWidth get null, and paintEvent then draws them directly. The image spans the
    // whole line, so it does not depend on horizontal scrolling and stays valid until the line
    // changes.
    auto it = m_lineImages.constFind(line);
    if (it != m_lineImages.constEnd())
        return &it.value();
    const int width = ColumnX(VisualColumn(line, m_buffer->LineLength(line)) + 1);
    if (width > kMaxLineImageWidth)
        return nullptr;
    const int visible = std::max(1, viewport()->height() / m_lineHeight);
    // With 20 visible lines, the cache is emptied once it holds more than 96 images.
    if (m_lineImages.size() > 4 * visible + 16)
        m_lineImages.clear(); // the images of lines long scrolled away
    const qreal dpr = viewport()->devicePixelRatioF();
    // Sized in device pixels and tagged with the ratio so text stays sharp on high-density
    // screens. The transparent fill lets the selection painted beneath show through.
    QImage image(QSize(qCeil(width * dpr), qCeil(m_lineHeight * dpr)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter ip(&image);
        ip.setFont(m_font);
        ip.setPen(viewport()->palette().color(QPalette::Text));
        // The remembered font and colour must match the fresh painter's state, because drawRun
        // changes them only when they differ.
        m_paintItalic = 0;
        m_paintColour = viewport()->palette().color(QPalette::Text).rgba();
        DrawLineText(ip, line, 0, 0, width, spans);
    }
    return &m_lineImages.insert(line, std::move(image)).value();
}

void CTextView::DropLineImages(int from)
{
    if (from <= 0) {
        m_lineImages.clear();
        return;
    }
    for (auto it = m_lineImages.begin(); it != m_lineImages.end();)
        it = it.key() >= from ? m_lineImages.erase(it) : std::next(it);
}

void CTextView::DrawLineText(QPainter& p, int line, int y, int left, int clipWidth, std::vector<Span>& spans)
{
    // Spans come from LineSpans as byte offsets and are drawn in order. Each is clamped to start
    // no earlier than the previous one ended, so overlaps are cut and gaps are drawn plain. On a
    // 10-byte line, spans 2..5 and 4..8 draw 0..2 plain, 2..5 and 5..8 coloured, and 8..10 plain.
    const std::string_view text = m_buffer->LineText(line);
    if (text.empty())
        return;
    std::vector<int> column;
    const QString shown = ExpandLine(text, m_tabSize, &column);

    spans.clear();
    LineSpans(line, spans);
    // Walk the line in runs of one colour; a run's text is the shown text
    // between the columns of its bytes.
    const QColor plain = viewport()->palette().color(QPalette::Text);
    auto drawRun = [&](int b0, int b1, const QColor& colour, bool italic) {
        if (b1 <= b0)
            return;
        const int c0 = column[static_cast<size_t>(b0)], c1 = column[static_cast<size_t>(b1)];
        const qreal x = left + c0 * m_charWidth;
        // Runs wholly left of zero or right of the clip width are skipped.
        if (x > clipWidth || x + (c1 - c0) * m_charWidth < 0)
            return;
        const QString run = shown.mid(c0, c1 - c0);
        if (run.trimmed().isEmpty())
            return; // blanks: nothing to draw
        // The painter's font and pen change only when a run needs it.
        const int wantItalic = italic ? 1 : 0;
        if (m_paintItalic != wantItalic) {
            p.setFont(italic ? m_italicFont : m_font);
            m_paintItalic = wantItalic;
        }
        if (m_paintColour != colour.rgba()) {
            p.setPen(colour);
            m_paintColour = colour.rgba();
        }
        p.drawText(QPointF(x, y + m_ascent), run);
    };
    // Columns index the shown text only while each shown character is one
    // QChar; past the first other one, the whole line is drawn as one run.
    const bool simple = shown.size() == column.back();
    int at = 0;
    if (simple) {
        for (const Span& sp : spans) {
            const int b0 = std::clamp(sp.start, at, static_cast<int>(text.size()));
            const int b1 = std::clamp(sp.start + sp.length, b0, static_cast<int>(text.size()));
            drawRun(at, b0, plain, false);
            drawRun(b0, b1, sp.colour, sp.italic);
            at = b1;
        }
    }
    if (!simple) {
        p.setFont(m_font);
        p.setPen(plain);
        m_paintItalic = 0;
        m_paintColour = plain.rgba();
        // This fallback draws the whole shown line in the plain colour, so span colours are not
        // applied on such a line.
        p.drawText(left, y + m_ascent, shown);
    } else {
        drawRun(at, static_cast<int>(text.size()), plain, false);
    }
}

void CTextView::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    p.fillRect(event->rect(), viewport()->palette().color(QPalette::Base));
    if (!m_buffer || !m_buffer->HasText())
        return;
    EnsureMetrics();
    const int left = kLeftMargin - horizontalScrollBar()->value();
    const int top = TopLine();
    const int first = top + event->rect().top() / m_lineHeight;
    const int last = std::min(m_buffer->LineCount() - 1, top + event->rect().bottom() / m_lineHeight);
    // Each line's text is drawn once into an image kept until the line
    // changes; the selection goes beneath it.
    std::vector<Span> spans;
    for (int line = first; line <= last; ++line) {
        const int y = (line - top) * m_lineHeight;
        DrawSelection(p, line, y, left);
        if (const QImage* image = LineImage(line, spans)) {
            p.drawImage(QPointF(left, y), *image);
        } else {
            // Direct drawing uses the same run logic, so the painter state is set and remembered
            // just as LineImage does it.
            p.setFont(m_font);
            p.setPen(viewport()->palette().color(QPalette::Text));
            m_paintItalic = 0;
            m_paintColour = viewport()->palette().color(QPalette::Text).rgba();
            DrawLineText(p, line, y, left, viewport()->width(), spans);
        }
    }

    // Bookmarks: a mark in the margin (it scrolls away with the text).
    const int hscroll = horizontalScrollBar()->value();
    // Marks are drawn only while part of the margin is on screen. Their size is the smaller of the
    // line height less 4 and the margin less 5, so 16-pixel lines give 9.
    if (hscroll < kLeftMargin) {
        p.setRenderHint(QPainter::Antialiasing);
        for (int line = first; line <= last; ++line) {
            if (m_buffer->LineFlags(line) & CTextBuffer::kBookmarkFlag) {
                const int y = (line - top) * m_lineHeight;
                const int d = std::min(m_lineHeight - 4, kLeftMargin - 5);
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(38, 110, 200));
                p.drawEllipse(QRectF(2 - hscroll, y + (m_lineHeight - d) / 2.0, d, d));
            }
        }
        p.setRenderHint(QPainter::Antialiasing, false);
    }

    // The caret is a 2-pixel bar, drawn only in the shown half of the blink and while the view has
    // focus.
    if (m_caretShown && hasFocus()) {
        const QPoint c = PointOf(m_caret);
        p.fillRect(c.x(), c.y(), 2, m_lineHeight, viewport()->palette().color(QPalette::Text));
    }
}

void CTextView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The number of visible lines and the viewport width both feed the ranges.
    UpdateScrollRanges();
}

void CTextView::scrollContentsBy(int, int)
{
    // Everything is placed from TopLine and the horizontal value at paint time, so a scroll just
    // repaints the viewport.
    viewport()->update();
}

void CTextView::timerEvent(QTimerEvent* event)
{
    // Other timers go to the base class.
    if (event->timerId() != m_blinkTimer)
        return QAbstractScrollArea::timerEvent(event);
    m_caretShown = !m_caretShown;
    EnsureMetrics();
    const QPoint c = PointOf(m_caret);
    // Only a strip around the caret is repainted, from one pixel before it to one pixel past the
    // 2-pixel bar.
    viewport()->update(c.x() - 1, c.y(), 4, m_lineHeight);
}

void CTextView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // CaretMoved starts the blink timer now that the view has focus.
    CaretMoved();
    viewport()->update();
}

void CTextView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    // Stopping the timer and repainting hides the caret, as paintEvent draws it only with focus.
    if (m_blinkTimer) {
        killTimer(m_blinkTimer);
        m_blinkTimer = 0;
    }
    viewport()->update();
}

// ---- keys ---------------------------------------------------------------------------

bool CTextView::event(QEvent* event)
{
    // Tab indents in a view that edits instead of moving the focus on.
    if (event->type() == QEvent::KeyPress && WantsTab()) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Tab with Ctrl or Alt is left to the base class.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(key);
            return true;
        }
    }
    // Keys the view uses itself go to keyPressEvent before any window shortcut.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Accepting a shortcut override makes Qt deliver the key to keyPressEvent instead of
        // firing a matching window shortcut.
        static const QKeySequence::StandardKey kOwn[] = {
            QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste, QKeySequence::Undo,
            QKeySequence::Redo, QKeySequence::SelectAll, QKeySequence::Find, QKeySequence::FindNext,
            QKeySequence::FindPrevious, QKeySequence::Delete, QKeySequence::Replace,
        };
        for (QKeySequence::StandardKey k : kOwn) {
            if (key->matches(k)) {
                event->accept();
                return true;
            }
        }
        // These combinations are claimed as well when none of the standard sequences above
        // matched.
        const int mods = key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        if ((key->key() == Qt::Key_Insert && (mods == Qt::ControlModifier || mods == Qt::ShiftModifier)) ||
            (key->key() == Qt::Key_Delete && mods == Qt::ShiftModifier) ||
            (key->key() == Qt::Key_Backspace && mods == Qt::AltModifier) ||
            (key->key() == Qt::Key_Y && mods == Qt::ControlModifier) ||
            (key->key() == Qt::Key_H && mods == Qt::ControlModifier)) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void CTextView::keyPressEvent(QKeyEvent* event)
{
    if (HandleKey(event))
        event->accept();
    else
        QAbstractScrollArea::keyPressEvent(event);
}

bool CTextView::HandleKey(QKeyEvent* event)
{
    // HandleKey is virtual, and CTextEditView overrides it. With no text nothing is handled here,
    // so every key goes on to the base class.
    if (!m_buffer || !m_buffer->HasText())
        return false;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int mods = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (event->matches(QKeySequence::Copy) || (event->key() == Qt::Key_Insert && mods == Qt::ControlModifier)) {
        copy();
        return true;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
        return true;
    }
    if (event->matches(QKeySequence::Find)) {
        OnEditFind();
        return true;
    }
    if (event->key() == Qt::Key_F3) {
        shift ? OnEditFindPrevious() : OnEditRepeat();
        return true;
    }
    EnsureMetrics();
    // A page is one line less than the visible count, so one line stays in view across the jump;
    // 20 visible lines give 19.
    const int page = std::max(1, viewport()->height() / m_lineHeight - 1);
    const int lastLine = m_buffer->LineCount() - 1;
    // The first vertical move records the caret's visual column as the goal, and keepColumn stops
    // MoveCaret from clearing it. So passing through a short line returns to the same column on
    // the next long one; any other move clears the goal.
    auto vertical = [&](int lines) {
        if (m_goalColumn < 0)
            m_goalColumn = VisualColumn(m_caret.line, m_caret.ch);
        const int line = std::clamp(m_caret.line + lines, 0, lastLine);
        MoveCaret({line, CharAtColumn(line, m_goalColumn)}, shift, true);
    };
    switch (event->key()) {
    // Ctrl+Left at the start of a line crosses to the end of the previous one; elsewhere it stops
    // at word starts within the line.
    case Qt::Key_Left:
        // Left or Right without Shift or Ctrl collapses a selection to the side the key points to
        // instead of moving.
        if (!shift && HasSelection() && !ctrl)
            MoveCaret(SelectionStart(), false);
        else
            MoveCaret(ctrl ? (m_caret.ch == 0 ? PrevChar(m_caret) : WordStart(m_caret)) : PrevChar(m_caret), shift);
        return true;
    case Qt::Key_Right:
        if (!shift && HasSelection() && !ctrl)
            MoveCaret(SelectionEnd(), false);
        else
            MoveCaret(ctrl ? (m_caret.ch == m_buffer->LineLength(m_caret.line) ? NextChar(m_caret) : WordEnd(m_caret))
                           : NextChar(m_caret),
                      shift);
        return true;
    case Qt::Key_Up:
        // Ctrl with Up or Down scrolls one line and leaves the caret where it is.
        if (ctrl) {
            verticalScrollBar()->setValue(TopLine() - 1);
            return true;
        }
        vertical(-1);
        return true;
    case Qt::Key_Down:
        if (ctrl) {
            verticalScrollBar()->setValue(TopLine() + 1);
            return true;
        }
        vertical(1);
        return true;
    case Qt::Key_PageUp:
        // The view scrolls by a page and the caret moves by the same amount, so the caret keeps
        // its row on screen unless the scroll bar reaches its end.
        verticalScrollBar()->setValue(TopLine() - page);
        vertical(-page);
        return true;
    case Qt::Key_PageDown:
        verticalScrollBar()->setValue(TopLine() + page);
        vertical(page);
        return true;
    case Qt::Key_Home: {
        if (ctrl) {
            MoveCaret({0, 0}, shift);
            return true;
        }
        // First press: to the first non-blank; again: to the line's start.
        const std::string_view text = m_buffer->LineText(m_caret.line);
        int first = 0;
        while (first < static_cast<int>(text.size()) && (text[static_cast<size_t>(first)] == ' ' || text[static_cast<size_t>(first)] == '\t'))
            ++first;
        // In "  x", a caret at 3 goes to 2, and a caret at 2 goes to 0.
        MoveCaret({m_caret.line, m_caret.ch == first ? 0 : first}, shift);
        return true;
    }
    case Qt::Key_F2: {
        // Ctrl+F2 marks or unmarks the caret's line; F2 and Shift+F2 go to
        // the next and the previous mark, round the end of the text.
        if (ctrl) {
            ToggleBookmark(m_caret.line);
            return true;
        }
        // A negative result means there is no marked line, and the caret stays.
        const int line = shift ? m_buffer->PrevMarkedLine(m_caret.line) : m_buffer->NextMarkedLine(m_caret.line);
        if (line >= 0)
            MoveCaret({line, 0}, false);
        return true;
    }
    case Qt::Key_End:
        if (ctrl)
            MoveCaret({lastLine, m_buffer->LineLength(lastLine)}, shift);
        else
            MoveCaret({m_caret.line, m_buffer->LineLength(m_caret.line)}, shift);
        return true;
    default:
        return false;
    }
}

// ---- mouse -------------------------------------------------------------------------

bool CTextView::InSelection(CTextPos pos) const
{
    // The end is excluded, so a press just after the selection starts a new one rather than a
    // drag.
    return HasSelection() && SelectionStart() <= pos && pos < SelectionEnd();
}

void CTextView::mousePressEvent(QMouseEvent* event)
{
    // Only the left button selects; other buttons go to the base class.
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    const CTextPos at = PosAt(event->position().toPoint());
    // A press on the selection may start dragging its text away.
    if (!(event->modifiers() & Qt::ShiftModifier) && InSelection(at)) {
        m_dragFrom = event->position().toPoint();
        m_maybeDrag = true;
        return;
    }
    MoveCaret(at, event->modifiers() & Qt::ShiftModifier);
    m_dragging = true;
}

void CTextView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_maybeDrag && (event->buttons() & Qt::LeftButton)) {
        // The drag starts once the pointer has moved the platform's start-drag distance, measured
        // as Manhattan length.
        if ((event->position().toPoint() - m_dragFrom).manhattanLength() >= QApplication::startDragDistance()) {
            m_maybeDrag = false;
            StartTextDrag();
        }
        return;
    }
    if (!m_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    // Past the edges the view scrolls with the pointer.
    MoveCaret(PosAt(event->position().toPoint()), true);
}

void CTextView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_maybeDrag) // a click on the selection: the caret goes there
        MoveCaret(PosAt(event->position().toPoint()), false);
    m_maybeDrag = false;
    m_dragging = false;
}

void CTextView::StartTextDrag()
{
    // Offers the selected text as a copy only. The QDrag is parented to the view, and exec runs
    // the drag to its end before returning.
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setText(SelectedText());
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
}

void CTextView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_buffer || !m_buffer->HasText())
        return;
    const CTextPos at = PosAt(event->position().toPoint());
    const std::string_view text = m_buffer->LineText(at.line);
    // Grows outward over word characters from the clicked offset, so a click at offset 5 in "foo
    // bar" selects 4..7.
    int b = at.ch, e = at.ch;
    while (b > 0 && IsWordChar(text[static_cast<size_t>(b - 1)]))
        --b;
    while (e < static_cast<int>(text.size()) && IsWordChar(text[static_cast<size_t>(e)]))
        ++e;
    SetSelection({at.line, b}, {at.line, e});
    // Clearing m_dragging keeps a move with the button still held from replacing the word with a
    // drag selection.
    m_dragging = false;
}

