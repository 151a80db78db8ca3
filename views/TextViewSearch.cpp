// Searching in the text views: the line search and the Find commands.
#include "views/TextView.h"

#include "common/UserPrompt.h"
#include "views/FindDialogs.h"
#include "views/TextLine.h"

#include <algorithm>

using namespace textline;

// Builds the Horspool table: every byte skips the text's length (1 for an empty text, so the step
// is never zero). Each byte before the last gets its distance from its last such place to the end.
// For "abca": a 3, b 2, c 1, all others 4.
CLineSearch::CLineSearch(std::string_view what, unsigned flags) : m_what(what), m_flags(flags)
{
    if (!(flags & FindMatchCase))
        for (char& c : m_what)
            c = Lower(c);
    const size_t n = m_what.size();
    for (size_t& skip : m_skip)
        skip = n ? n : 1;
    for (size_t i = 0; i + 1 < n; ++i)
        m_skip[static_cast<unsigned char>(m_what[i])] = n - 1 - i;
}

// Compares from the last byte back, folding the line's bytes as the text was folded. The caller
// keeps at + size within the line. A whole word needs a non-word byte or a line edge on each side.
bool CLineSearch::MatchAt(std::string_view line, size_t at) const
{
    const bool fold = !(m_flags & FindMatchCase);
    for (size_t i = m_what.size(); i-- > 0;) {
        const char c = fold ? Lower(line[at + i]) : line[at + i];
        if (c != m_what[i])
            return false;
    }
    if (m_flags & FindWholeWord) {
        if (at > 0 && IsWordChar(line[at - 1]))
            return false;
        if (at + m_what.size() < line.size() && IsWordChar(line[at + m_what.size()]))
            return false;
    }
    return true;
}

int CLineSearch::Find(std::string_view line, int from) const
{
    const size_t n = m_what.size();
    // An empty text or one longer than the line never matches.
    if (n == 0 || n > line.size())
        return -1;
    const int last = static_cast<int>(line.size() - n);
    // Upward the search steps back one byte at a time from before `from`, capped at the last place
    // a match fits. A `from` of 0 or less finds nothing.
    if (m_flags & FindDirectionUp) {
        for (int i = std::min(from - 1, last); i >= 0; --i)
            if (MatchAt(line, static_cast<size_t>(i)))
                return i;
        return -1;
    }
    const bool fold = !(m_flags & FindMatchCase);
    for (size_t i = static_cast<size_t>(std::max(from, 0)); i <= static_cast<size_t>(last);) {
        if (MatchAt(line, i))
            return static_cast<int>(i);
        const char tail = line[i + n - 1];
        // The skip comes from the line byte under the text's last byte, folded because the table
        // was built from folded bytes.
        i += m_skip[static_cast<unsigned char>(fold ? Lower(tail) : tail)];
    }
    return -1;
}

int FindInLine(std::string_view line, std::string_view what, int from, unsigned flags)
{
    // Builds the table for this one call; a search over many lines builds one CLineSearch and
    // reuses it.
    return CLineSearch(what, flags).Find(line, from);
}

// ---- searching ----------------------------------------------------------------------

void CTextView::SetLastSearch(const QString& text, unsigned flags)
{
    m_hasLastSearch = true;
    m_lastSearch = text;
    m_lastSearchFlags = flags;
}

bool CTextView::FindText(const QString& what, unsigned flags, CTextPos from)
{
    if (!m_buffer || !m_buffer->HasText() || what.isEmpty())
        return false;
    // The match is done on UTF-8 bytes, the same units as CTextPos::ch.
    const QByteArray bytes = what.toUtf8();
    const std::string_view needle(bytes.constData(), static_cast<size_t>(bytes.size()));
    const CLineSearch search(needle, flags);
    const int n = m_buffer->LineCount();
    from = Clamp(from);
    const bool up = flags & FindDirectionUp;
    // The start line, the others in turn (wrapping), then the start line's other part.
    for (int k = 0; k <= n; ++k) {
        const int line = up ? ((from.line - k) % n + n) % n : (from.line + k) % n;
        const std::string_view text = m_buffer->LineText(line);
        int start;
        if (k == 0)
            start = from.ch;
        else
            start = up ? static_cast<int>(text.size()) + 1 : 0;
        const int at = search.Find(text, start);
        if (at < 0)
            continue;
        // On the second visit to the start line, downward a match must end by from.ch and upward
        // it must start at or after it.
        if (k == n && (up ? at < from.ch : at + static_cast<int>(needle.size()) > from.ch))
            continue; // the part already searched
        // The anchor goes at the match's start and the caret after its end.
        SetSelection({line, at}, {line, at + static_cast<int>(needle.size())});
        return true;
    }
    return false;
}

bool CTextView::SearchAndReport(const QString& what, unsigned flags)
{
    // Starting at the selection's far side keeps a selected match from being found again.
    const CTextPos from = (flags & FindDirectionUp) ? SelectionStart() : SelectionEnd();
    if (FindText(what, flags, from))
        return true;
    vesper::ShowMessage("Cannot find string\"" + what.toStdString() + "\"");
    return false;
}

void CTextView::PrepareFindDialog(CFindDlg& dlg) const
{
    CFindValues v;
    // A search made in this view comes first, then the saved Find values.
    if (m_hasLastSearch) {
        v.what = m_lastSearch;
        v.matchCase = m_lastSearchFlags & FindMatchCase;
        v.wholeWord = m_lastSearchFlags & FindWholeWord;
        v.up = m_lastSearchFlags & FindDirectionUp;
    } else {
        v = CFindValues::Load(QStringLiteral("TextEditor/Find"));
    }
    // Only a selection on one line replaces the text, whatever the source.
    if (HasSelection() && SelectionStart().line == SelectionEnd().line)
        v.what = SelectedText();
    dlg.SetValues(v);
}

void CTextView::FinishFindDialog(const CFindDlg& dlg)
{
    // Values are kept however the dialog was closed.
    const CFindValues v = dlg.Values();
    SetLastSearch(v.what, v.Flags());
    v.Save(QStringLiteral("TextEditor/Find"));
}

void CTextView::OnEditFind()
{
    CFindDlg dlg(this);
    PrepareFindDialog(dlg);
    PlaceDialog(dlg);
    // Capturing dlg by reference holds only while exec runs, since dlg is a local.
    connect(&dlg, &CFindDlg::FindNextRequested, this, [this, &dlg] {
        const CFindValues v = dlg.Values();
        SearchAndReport(v.what, v.Flags());
    });
    dlg.exec();
    FinishFindDialog(dlg);
}

void CTextView::PlaceDialog(QWidget& dlg) const
{
    // Bottom right of the view, off the lines a search usually lands on.
    dlg.adjustSize();
    // 24 pixels in from the corner, clamped to 0 when the view is smaller than the dialog.
    const QPoint corner(std::max(0, width() - dlg.width() - 24), std::max(0, height() - dlg.height() - 24));
    dlg.move(mapToGlobal(corner));
}

void CTextView::OnEditRepeat()
{
    if (m_hasLastSearch)
        SearchAndReport(m_lastSearch, m_lastSearchFlags);
}

void CTextView::OnEditFindPrevious()
{
    if (m_hasLastSearch)
        SearchAndReport(m_lastSearch, m_lastSearchFlags ^ FindDirectionUp);
}
