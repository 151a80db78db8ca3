/*
 * Adds editing to the text view: typing, deletion, clipboard, undo and redo, indenting, replacing,
 * and drag and drop, all applied to the view's buffer. Each edit opens an undo group on the
 * buffer, makes Insert and Delete calls tagged with an action code, and closes the group.
 * OnEditGroupClosed records the action of the latest group, and m_typingEnd remembers where typed
 * text ended; together they decide whether new typing joins the previous group. Any other change
 * resets m_typingEnd. Keys, input-method text, menu actions and drops all lead into InsertText,
 * DeleteRange and DropText.
 */
#include "views/TextEditView.h"

#include "common/UserPrompt.h"
#include "views/FindDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>

namespace {

// Line breaks as the buffer splits them.
std::string ToBufferText(const QString& text)
{
    // Converting to a lone \n first keeps \r\n from becoming \r\r\n. For example, "a\r\nb\rc"
    // becomes a\nb\nc and then a\r\nb\r\nc.
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    // toStdString yields UTF-8 bytes for the buffer.
    return t.toStdString();
}

} // namespace

CTextEditView::CTextEditView(QWidget* parent) : CTextView(parent)
{
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

void CTextEditView::ResetView()
{
    // Forgetting the last action and the typing end keeps text typed after a reset from merging
    // with an earlier undo group.
    m_lastAction = -1;
    m_typingEnd = {-1, -1};
    CTextView::ResetView();
}

void CTextEditView::OnEditGroupClosed(int action, const std::string&)
{
    // The action of each closed group is kept so that InsertText can tell whether the latest group
    // was typing.
    m_lastAction = action;
}

QString CTextEditView::UndoMenuText() const
{
    std::string label;
    // Without a buffer the label stays empty, and the shared menu-text helper works from that.
    if (m_buffer)
        m_buffer->UndoLabel(label);
    return QString::fromStdString(::UndoMenuText(label));
}

QString CTextEditView::RedoMenuText() const
{
    std::string label;
    if (m_buffer)
        m_buffer->RedoLabel(label);
    return QString::fromStdString(::RedoMenuText(label));
}

bool CTextEditView::InsertText(const QString& text, int action)
{
    if (!CanEdit())
        return false;
    // Typing at the end of the last typed text joins its undo group.
    const bool merge = action == ActionTyping && m_lastAction == ActionTyping && !HasSelection() &&
                       m_caret == m_typingEnd && !m_buffer->CanRedo();
    // OpenGroup(true) continues the previous group, so a run of typed characters undoes in one
    // step. There is no merge after a selection, a caret move, or an undo that left redo
    // available.
    m_buffer->OpenGroup(merge);
    CTextPos at = m_caret;
    bool ok = true;
    // A selection is replaced: it is deleted in the same group as the insertion, and the new text
    // goes at the selection's start.
    if (HasSelection()) {
        at = SelectionStart();
        const CTextPos end = SelectionEnd();
        ok = m_buffer->Delete(this, at.line, at.ch, end.line, end.ch, action);
    }
    // Insert writes the position after the inserted text into line and ch; when nothing is
    // inserted they stay at the start.
    int line = at.line, ch = at.ch;
    const std::string bytes = ToBufferText(text);
    // A failed delete skips the insertion, and empty text only deletes.
    if (ok && !bytes.empty())
        ok = m_buffer->Insert(this, at.line, at.ch, bytes, line, ch, action);
    m_buffer->CloseGroup(this);
    // A typed line break takes the blanks that begin the line it left, as
    // an undo step of its own.
    if (ok && action == ActionTyping && line > at.line && ch == 0) {
        const std::string_view above = m_buffer->LineText(line - 1);
        // find_first_not_of returns npos for a line of only blanks, so min takes the whole line as
        // indent.
        const size_t blanks = std::min(above.find_first_not_of(" \t"), above.size());
        if (blanks > 0) {
            const std::string indent(above.substr(0, blanks));
            m_buffer->OpenGroup(false);
            // Insert writes the caret position after the indent back into line and ch.
            m_buffer->Insert(this, line, 0, indent, line, ch, ActionAutoIndent);
            m_buffer->CloseGroup(this);
        }
    }
    MoveCaret({line, ch}, false);
    // Only typing records an end position; any other action breaks the merge chain.
    m_typingEnd = action == ActionTyping ? m_caret : CTextPos{-1, -1};
    return ok;
}

bool CTextEditView::DeleteRange(CTextPos from, CTextPos to, int action)
{
    // An empty range is refused, so callers get false and no empty undo group is created.
    if (!CanEdit() || from == to)
        return false;
    m_buffer->OpenGroup(false);
    const bool ok = m_buffer->Delete(this, from.line, from.ch, to.line, to.ch, action);
    m_buffer->CloseGroup(this);
    if (ok)
        MoveCaret(from, false);
    // This is reset even on failure, so the next keystroke starts a new undo group.
    m_typingEnd = {-1, -1};
    return ok;
}

bool CTextEditView::DeleteSelection(int action)
{
    return HasSelection() && DeleteRange(SelectionStart(), SelectionEnd(), action);
}

bool CTextEditView::IndentSelection()
{
    const CTextPos s = SelectionStart(), e = SelectionEnd();
    const int last = e.ch == 0 && e.line > s.line ? e.line - 1 : e.line;
    m_buffer->OpenGroup(false);
    for (int line = s.line; line <= last; ++line) {
        int l, c;
        // A tab goes in at column 0 of each line, all within one undo group.
        m_buffer->Insert(this, line, 0, "\t", l, c, ActionIndent);
    }
    m_buffer->CloseGroup(this);
    // The new selection covers the indented lines whole, from column 0 to the end of the last
    // line.
    SetSelection({s.line, 0}, {last, m_buffer->LineLength(last)});
    return true;
}

void CTextEditView::cut()
{
    if (!CanEdit() || !HasSelection())
        return;
    // Copying comes first because the selected text is gone once it is deleted.
    copy();
    DeleteSelection(ActionCut);
}

void CTextEditView::paste()
{
    // An empty clipboard does nothing, so no empty undo group is created.
    const QString text = QApplication::clipboard()->text();
    if (!text.isEmpty())
        InsertText(text, ActionPaste);
}

void CTextEditView::undo()
{
    int line = 0, ch = 0;
    // Undo reports where the caret belongs after reverting; the caret stays put when nothing was
    // undone.
    if (CanEdit() && m_buffer->Undo(line, ch))
        MoveCaret({line, ch}, false);
    // Typing after an undo or redo starts a new group.
    m_typingEnd = {-1, -1};
}

void CTextEditView::redo()
{
    int line = 0, ch = 0;
    if (CanEdit() && m_buffer->Redo(line, ch))
        MoveCaret({line, ch}, false);
    m_typingEnd = {-1, -1};
}

bool CTextEditView::HandleKey(QKeyEvent* event)
{
    // Without text, every key returns false and is left to the caller.
    if (!m_buffer || !m_buffer->HasText())
        return false;
    // Masking to these three modifiers lets the exact comparisons below ignore others, such as the
    // keypad flag.
    const int mods = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    const int key = event->key();
    // Shift+Delete, Shift+Insert, Alt+Backspace and Ctrl+Y are accepted alongside the platform
    // sequences.
    if (event->matches(QKeySequence::Cut) || (key == Qt::Key_Delete && mods == Qt::ShiftModifier)) {
        cut();
        return true;
    }
    if (event->matches(QKeySequence::Paste) || (key == Qt::Key_Insert && mods == Qt::ShiftModifier)) {
        paste();
        return true;
    }
    if (event->matches(QKeySequence::Undo) || (key == Qt::Key_Backspace && mods == Qt::AltModifier)) {
        undo();
        return true;
    }
    if (event->matches(QKeySequence::Redo) || (key == Qt::Key_Y && mods == Qt::ControlModifier)) {
        redo();
        return true;
    }
    if (key == Qt::Key_H && mods == Qt::ControlModifier) {
        OnEditReplace();
        return true;
    }
    if (key == Qt::Key_P && mods == Qt::ControlModifier) {
        OnFilePrint();
        return true;
    }
    // Remaining Ctrl and Alt combinations are left to the base view's key handling.
    if (mods & (Qt::ControlModifier | Qt::AltModifier))
        return CTextView::HandleKey(event);
    switch (key) {
    case Qt::Key_Backspace:
        // Backspace and Delete remove the selection when there is one, and otherwise one character
        // before or after the caret.
        if (!DeleteSelection(ActionDeleteSelection))
            DeleteRange(PrevChar(m_caret), m_caret, ActionBackspace);
        return true;
    case Qt::Key_Delete:
        if (!DeleteSelection(ActionDeleteSelection))
            DeleteRange(m_caret, NextChar(m_caret), ActionDelete);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        InsertText(QStringLiteral("\n"), ActionTyping);
        return true;
    case Qt::Key_Tab:
        // Tab indents only a selection that spans lines; within a single line it replaces the
        // selection with a tab.
        if (CanEdit() && HasSelection() && SelectionStart().line != SelectionEnd().line)
            IndentSelection();
        else
            InsertText(QStringLiteral("\t"), ActionTyping);
        return true;
    default:
        break;
    }
    const QString text = event->text();
    // Control keys also produce text, so only text starting with a printable character counts as
    // typing.
    if (!text.isEmpty() && text.at(0).isPrint()) {
        InsertText(text, ActionTyping);
        return true;
    }
    return CTextView::HandleKey(event);
}

void CTextEditView::inputMethodEvent(QInputMethodEvent* event)
{
    // Only committed input-method text is inserted, and it is handled as typing so it merges like
    // keystrokes.
    if (!event->commitString().isEmpty())
        InsertText(event->commitString(), ActionTyping);
    event->accept();
}

void CTextEditView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    const bool edit = CanEdit();
    // edit is tested first, so CanUndo and CanRedo are asked only when the view can edit.
    menu.addAction(UndoMenuText(), this, &CTextEditView::undo)->setEnabled(edit && m_buffer->CanUndo());
    menu.addAction(RedoMenuText(), this, &CTextEditView::redo)->setEnabled(edit && m_buffer->CanRedo());
    menu.addSeparator();
    menu.addAction(tr("Cu&t\tCtrl+X"), this, &CTextEditView::cut)->setEnabled(edit && HasSelection());
    menu.addAction(tr("&Copy\tCtrl+C"), this, &CTextView::copy)->setEnabled(HasSelection());
    menu.addAction(tr("&Paste\tCtrl+V"), this, &CTextEditView::paste)
        ->setEnabled(edit && !QApplication::clipboard()->text().isEmpty());
    menu.addSeparator();
    menu.addAction(tr("Select &All\tCtrl+A"), this, &CTextView::SelectAll);
    menu.addAction(tr("&Find...\tCtrl+F"), this, &CTextView::OnEditFind);
    menu.addAction(tr("Find &Next\tF3"), this, &CTextView::OnEditRepeat)->setEnabled(HasLastSearch());
    menu.addAction(tr("Find Pre&vious\tShift+F3"), this, &CTextView::OnEditFindPrevious)->setEnabled(HasLastSearch());
    menu.addAction(tr("R&eplace...\tCtrl+H"), this, &CTextEditView::OnEditReplace)->setEnabled(edit);
    menu.addSeparator();
    // The caret line is captured when the menu opens, and the bookmark action uses that line.
    const int line = m_caret.line;
    menu.addAction(tr("Toggle &Bookmark\tCtrl+F2"), this, [this, line] { ToggleBookmark(line); });
    menu.addSeparator();
    menu.addAction(tr("Page Set&up..."), this, &CTextView::OnFilePageSetup);
    menu.addAction(tr("&Print...\tCtrl+P"), this, &CTextView::OnFilePrint);
    menu.exec(event->globalPos());
}

// ---- replacing ------------------------------------------------------------------------

bool CTextEditView::ReplaceCurrent(const CReplaceValues& v)
{
    if (!CanEdit() || v.what.isEmpty())
        return false;
    // Replace always searches downwards, whatever direction the dialog chose.
    const unsigned flags = v.Flags() & ~FindDirectionUp;
    // The selection is replaced only if it has exactly the search text's length and a match with
    // the same flags starts at its start; otherwise this call only searches.
    if (HasSelection() && SelectionStart().line == SelectionEnd().line) {
        const CTextPos s = SelectionStart();
        const std::string_view line = m_buffer->LineText(s.line);
        const std::string what = v.what.toStdString();
        const int len = SelectionEnd().ch - s.ch;
        if (len == static_cast<int>(what.size()) && FindInLine(line, what, s.ch, flags) == s.ch)
            InsertText(v.with, ActionReplace);
    }
    // The search then moves on to the next match, so repeated Replace commands step through the
    // matches.
    return SearchAndReport(v.what, flags);
}

int CTextEditView::ReplaceAll(const CReplaceValues& v)
{
    if (!CanEdit() || v.what.isEmpty())
        return 0;
    const unsigned flags = v.Flags() & ~FindDirectionUp;
    // In-selection applies only when there is a selection; otherwise the range runs from 0,0 to
    // the end of the last line.
    const bool inSelection = v.inSelection && HasSelection();
    const int lastLine = m_buffer->LineCount() - 1;
    const CTextPos start = inSelection ? SelectionStart() : CTextPos{0, 0};
    CTextPos end = inSelection ? SelectionEnd() : CTextPos{lastLine, m_buffer->LineLength(lastLine)};
    const std::string what = v.what.toStdString();
    const std::string with = ToBufferText(v.with);
    const int len = static_cast<int>(what.size());
    // One CLineSearch is built up front and reused for every line.
    const CLineSearch search(what, flags);

    int count = 0;
    CTextPos pos = start, last = start; // last: the end of the last new text
    m_buffer->OpenGroup(false);
    while (pos.line <= end.line) {
        const int at = search.Find(m_buffer->LineText(pos.line), pos.ch);
        // A line with no further match, or a match that would run past the end of the range on its
        // last line, moves the search to the next line.
        if (at < 0 || (pos.line == end.line && at + len > end.ch)) {
            pos = {pos.line + 1, 0};
            continue;
        }
        // Deleting and then inserting replaces the match; line and ch end after the new text, or
        // at the match start when the replacement is empty.
        m_buffer->Delete(this, pos.line, at, pos.line, at + len, ActionReplace);
        int line = pos.line, ch = at;
        if (!with.empty())
            m_buffer->Insert(this, pos.line, at, with, line, ch, ActionReplace);
        // The end of the range moves with the text after the match.
        if (end.line == pos.line) {
            // For example, with the end at 4,20, a 3-character match at 4,5 replaced by one
            // character ending at 4,6, the end becomes 4,6+(20-8) = 4,18.
            end = {line, ch + (end.ch - (at + len))};
        } else {
            // When the end lies on a later line, only the change in line count matters; a
            // replacement containing line breaks pushes the end down.
            end.line += line - pos.line;
        }
        // The search resumes after the new text, so a replacement that contains the search text is
        // not matched again.
        pos = last = {line, ch};
        ++count;
    }
    m_buffer->CloseGroup(this);
    m_typingEnd = {-1, -1};
    // The selection is set to the adjusted range, so a further Replace All stays inside the same
    // text.
    if (inSelection)
        SetSelection(start, end);
    else if (count > 0)
        MoveCaret(last, false);
    return count;
}

void CTextEditView::PrepareReplaceDialog(CReplaceDlg& dlg) const
{
    // Saved values are loaded, and in-selection follows whether a selection exists now.
    CReplaceValues v = CReplaceValues::Load();
    v.inSelection = HasSelection();
    dlg.SetValues(v);
}

void CTextEditView::OnEditReplace()
{
    if (!CanEdit())
        return;
    CReplaceDlg dlg(HasSelection(), this);
    PrepareReplaceDialog(dlg);
    PlaceDialog(dlg);
    // The lambdas capture dlg by reference; they run only during exec, while the dialog exists.
    connect(&dlg, &CReplaceDlg::FindNextRequested, this, [this, &dlg] {
        const CReplaceValues v = dlg.Values();
        // Find Next keeps the dialog's direction, unlike Replace, which always searches down.
        SearchAndReport(v.what, v.Flags());
    });
    connect(&dlg, &CReplaceDlg::ReplaceRequested, this, [this, &dlg] { ReplaceCurrent(dlg.Values()); });
    connect(&dlg, &CReplaceDlg::ReplaceAllRequested, this, [this, &dlg] {
        const CReplaceValues v = dlg.Values();
        if (ReplaceAll(v) == 0)
            vesper::ShowMessage("Cannot find string\"" + v.what.toStdString() + "\"");
    });
    dlg.exec();
    // The values are saved after the dialog closes, however it was closed.
    dlg.Values().Save();
}

// ---- drag and drop ----------------------------------------------------------------------

bool CTextEditView::DropText(CTextPos at, const QString& text, bool moveSelection)
{
    if (!CanEdit() || text.isEmpty())
        return false;
    // The drop point is clamped first, so the comparisons below use a position inside the text.
    at = Clamp(at);
    // Dropping a moved selection onto itself or onto its end would change nothing and is refused.
    if (moveSelection && (InSelection(at) || at == SelectionEnd()))
        return false;
    const std::string bytes = ToBufferText(text);
    const CTextPos s = SelectionStart(), e = SelectionEnd();
    int line = at.line, ch = at.ch;
    m_buffer->OpenGroup(false);
    if (moveSelection && at > e) {
        // Insert first: the selection before the drop point stays where it is.
        m_buffer->Insert(this, at.line, at.ch, bytes, line, ch, ActionDragAndDrop);
        m_buffer->Delete(this, s.line, s.ch, e.line, e.ch, ActionDragAndDrop);
        // The inserted text moved up by the removed one.
        const int removedLines = e.line - s.line;
        const int startLine = at.line - removedLines;
        // For example, a selection from 2,3 to 2,7 dropped at 2,10 lands at 2,3+(10-7) = 2,6 once
        // its four characters are removed.
        const int startCh = at.line == e.line ? s.ch + (at.ch - e.ch) : at.ch;
        const int endLine = line - removedLines;
        const int endCh = line == e.line ? s.ch + (ch - e.ch) : ch;
        m_buffer->CloseGroup(this);
        SetSelection({startLine, startCh}, {endLine, endCh});
        return true;
    }
    // When moving to a point before the selection, deleting first leaves the drop point valid
    // because it lies before the removed text; a copy only inserts.
    if (moveSelection)
        m_buffer->Delete(this, s.line, s.ch, e.line, e.ch, ActionDragAndDrop);
    m_buffer->Insert(this, at.line, at.ch, bytes, line, ch, ActionDragAndDrop);
    m_buffer->CloseGroup(this);
    // The dropped text ends up selected.
    SetSelection(at, {line, ch});
    return true;
}

void CTextEditView::StartTextDrag()
{
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setText(SelectedText());
    drag->setMimeData(data);
    // dropEvent sets this flag when the drop lands in this view, where DropText has already moved
    // the text.
    m_dropHandled = false;
    // A view that cannot edit offers only copy, so another window cannot take the text away.
    const Qt::DropAction done = drag->exec(CanEdit() ? (Qt::CopyAction | Qt::MoveAction) : Qt::CopyAction,
                                           Qt::CopyAction);
    // Moved into another window: the text leaves this one.
    if (done == Qt::MoveAction && !m_dropHandled)
        DeleteSelection(ActionDragAndDrop);
}

void CTextEditView::dragEnterEvent(QDragEnterEvent* event)
{
    if (CanEdit() && event->mimeData()->hasText())
        event->acceptProposedAction();
}

void CTextEditView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!CanEdit() || !event->mimeData()->hasText())
        return event->ignore();
    // Keeps the position under the pointer visible, so dragging near an edge brings more text into
    // view.
    EnsureVisible(PosAt(event->position().toPoint()));
    event->acceptProposedAction();
}

void CTextEditView::dropEvent(QDropEvent* event)
{
    if (!CanEdit() || !event->mimeData()->hasText())
        return event->ignore();
    // Only drags that started in this view can move text; text from elsewhere is always inserted
    // as a copy.
    const bool own = event->source() == this;
    const bool move = own && event->dropAction() == Qt::MoveAction;
    DropText(PosAt(event->position().toPoint()), event->mimeData()->text(), move);
    // Tells StartTextDrag that the move is done, so it does not delete the selection again.
    m_dropHandled = own;
    event->acceptProposedAction();
}
