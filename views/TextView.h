#pragma once
// CTextView: a view of a CTextBuffer that paints the lines itself (no second
// copy of the text), with caret, selection by keys and mouse, scrolling, the
// status panes, Find / Find Next / Find Previous and printing.
// CTextEditView (TextEditView.h) adds the editing commands.

#include "editor/TextBuffer.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QString>

#include <string>
#include <string_view>

#include <vector>

class QPrinter;
class CFindDlg;

struct CTextPos {
    int line = 0;
    int ch = 0; // byte offset in the line
    friend bool operator==(const CTextPos&, const CTextPos&) = default;
    friend auto operator<=>(const CTextPos& a, const CTextPos& b) = default;
};

// Bits of a search's flags.
enum FindFlag : unsigned { FindMatchCase = 0x1, FindWholeWord = 0x2, FindDirectionUp = 0x10 };

// The view font: "FixedSys" and "Courier" (and any face this system lacks or
// that is not fixed-width) become the system's fixed-width font.
QFont ResolveEditorFont(const QString& face, int height, int weight, bool italic);

// A search for one text in line after line: a Horspool skip table over
// bytes folded to lower case (ASCII) unless the case must match, so a long
// buffer is searched in steps of about the text's length.
class CLineSearch {
public:
    CLineSearch(std::string_view what, unsigned flags);
    // The match in `line` at or after byte `from` (FindDirectionUp: the last
    // one starting before `from`). -1 when there is none.
    int Find(std::string_view line, int from) const;

private:
    bool MatchAt(std::string_view line, size_t at) const;
    std::string m_what; // folded
    unsigned m_flags;
    size_t m_skip[256];
};

// One search, once.
int FindInLine(std::string_view line, std::string_view what, int from, unsigned flags);

// Page margins of the "TextEditor\PageSetup" profile section, in thousandths
// of an inch (1000 each by default).
struct CPageMargins {
    int left = 1000, right = 1000, top = 1000, bottom = 1000;
    static CPageMargins Load();
    void Save() const;
};

class CTextView : public QAbstractScrollArea, public ITextBufferView {
    Q_OBJECT
public:
    explicit CTextView(QWidget* parent = nullptr);
    ~CTextView() override;

    // The buffer shown (not owned); nullptr shows nothing.
    void AttachBuffer(CTextBuffer* buffer);
    CTextBuffer* Buffer() const { return m_buffer; }

    // Font description; fonts and metrics are made from it on demand.
    void SetFontDescription(const QString& face, int height, int weight = 400, bool italic = false);
    QFont ViewFont() const;
    int TabSize() const { return m_tabSize; }
    void SetTabSize(int size);

    // Caret and selection.
    CTextPos CaretPos() const { return m_caret; }
    void SetCaretPos(CTextPos pos, bool extendSelection = false);
    void SetSelection(CTextPos anchor, CTextPos caret);
    bool HasSelection() const { return m_anchor != m_caret; }
    CTextPos SelectionStart() const { return std::min(m_anchor, m_caret); }
    CTextPos SelectionEnd() const { return std::max(m_anchor, m_caret); }
    QString SelectedText() const;
    void SelectAll();
    // Marks or unmarks a line (the buffer's bookmark flag; the text stays).
    void ToggleBookmark(int line);
    void EnsureVisible(CTextPos pos);
    int TopLine() const;

    // Status panes: "Ln %d, Col %d" and the line-end style.
    QString PositionPaneText() const;
    QString LineEndPaneText() const;

    // Searching. FindText looks from `from` (wrapping around the text) and
    // selects the match; true when found.
    bool FindText(const QString& what, unsigned flags, CTextPos from);
    bool HasLastSearch() const { return m_hasLastSearch; }
    QString LastSearchText() const { return m_lastSearch; }
    unsigned LastSearchFlags() const { return m_lastSearchFlags; }
    void SetLastSearch(const QString& text, unsigned flags);
    // The Find dialog filled as it opens; FinishFind keeps its values.
    void PrepareFindDialog(CFindDlg& dlg) const;
    void FinishFindDialog(const CFindDlg& dlg);
    // Find Next from the dialog: searches and reports a miss.
    bool SearchAndReport(const QString& what, unsigned flags);

    // Printing: the text on pages with the profile's margins and the
    // "Page %d/%d" footer. The page count comes back (0 on failure).
    int PrintTo(QPrinter& printer);
    static QString FooterText(int page, int count);

    // Lines of the viewport in pixels (for tests and painting).
    int LineHeight() const;
    int CharWidth() const; // rounded up
    int ColumnX(int column) const; // x of a visual column from the text's left edge
    QPoint PointOf(CTextPos pos) const; // viewport coordinates of a position's top-left
    CTextPos PosAt(QPoint point) const; // the position nearest a viewport point

public slots:
    void copy();
    void selectAll() { SelectAll(); }
    void OnEditFind();
    void OnEditRepeat();       // Find Next
    void OnEditFindPrevious();
    void OnFilePageSetup();
    void OnFilePrint();

signals:
    // The caret moved, the selection or the buffer changed.
    void StatusChanged();

protected:
    // Colours of a line's bytes (none by default: plain text).
    struct Span {
        int start;
        int length;
        QColor colour;
        bool italic = false;
    };
    virtual void LineSpans(int line, std::vector<Span>& spans);
    // A view that edits handles more keys; true when the key was used.
    virtual bool HandleKey(QKeyEvent* event);
    virtual bool WantsTab() const { return false; }

    void OnBufferUpdate(ITextBufferView* source, unsigned hint, uint32_t flags, int line) override;
    virtual void ResetView();

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

    // Caret movement within the buffer.
    CTextPos Clamp(CTextPos pos) const;
    CTextPos NextChar(CTextPos pos) const;
    CTextPos PrevChar(CTextPos pos) const;
    CTextPos WordStart(CTextPos pos) const;
    CTextPos WordEnd(CTextPos pos) const;
    int VisualColumn(int line, int ch) const;
    int CharAtColumn(int line, int column) const;
    void MoveCaret(CTextPos pos, bool extend, bool keepColumn = false);
    void UpdateScrollRanges();
    void UpdateLines(int first, int last); // repaints lines first..last (last -1: to the end)
    void CaretMoved();
    bool InSelection(CTextPos pos) const;
    // Drags the selected text (copied; an editing view may move it).
    virtual void StartTextDrag();
    void PlaceDialog(QWidget& dlg) const;
    // Forget the drawn lines from `from` on (0: all), e.g. when their colours change.
    void DropLineImages(int from);

    CTextBuffer* m_buffer = nullptr;
    CTextPos m_caret, m_anchor;

private:
    void EnsureMetrics() const;
    void DrawSelection(QPainter& p, int line, int y, int left);
    void DrawLineText(QPainter& p, int line, int y, int left, int clipWidth, std::vector<Span>& spans);
    const QImage* LineImage(int line, std::vector<Span>& spans);

    QString m_face = QStringLiteral("FixedSys");
    int m_height = 0, m_weight = 400;
    bool m_italic = false;
    int m_tabSize = 4;
    mutable QFont m_font, m_italicFont;
    QHash<int, QImage> m_lineImages; // drawn text of lines, by line
    int m_paintItalic = 0;     // the painter's state during one paint
    QRgb m_paintColour = 0;
    mutable int m_lineHeight = -1, m_ascent = -1;
    mutable qreal m_charWidth = -1; // advance of one cell
    int m_maxLength = 0;     // longest line, bytes (scroll range)
    int m_goalColumn = -1;   // column kept by up and down
    bool m_caretShown = true;
    int m_blinkTimer = 0;
    bool m_dragging = false;  // selecting with the mouse
    bool m_maybeDrag = false; // pressed on the selection: a drag may start
    QPoint m_dragFrom;
    bool m_hasLastSearch = false;
    QString m_lastSearch;
    unsigned m_lastSearchFlags = 0;
};
