#pragma once
// CTextEditView: a CTextView that edits its buffer: typing, Backspace,
// Delete, Enter, Tab indentation, Cut, Paste, Undo and Redo with their
// descriptions, and the Replace dialog. Every change goes through the
// buffer, so a read-only buffer refuses them all.

#include "views/TextView.h"

struct CReplaceValues;
class CReplaceDlg;

class CTextEditView : public CTextView {
    Q_OBJECT
public:
    explicit CTextEditView(QWidget* parent = nullptr);

    bool CanEdit() const { return m_buffer && m_buffer->HasText() && !m_buffer->IsReadOnly(); }

    // "&Undo Typing\tCtrl+Z" and the like, for the menus.
    QString UndoMenuText() const;
    QString RedoMenuText() const;

    // Puts `text` in place of the selection (or at the caret) as one undo
    // group; line breaks may be "\n", "\r\n" or "\r". False when refused.
    bool InsertText(const QString& text, int action);
    bool DeleteSelection(int action);

    // Replace: the selection, when it is a match, becomes the new text and
    // the next match is selected. ReplaceAll replaces every match in the
    // selection (inSelection) or the whole file, as one undo group, and
    // returns how many; the selection then covers the changed range.
    bool ReplaceCurrent(const CReplaceValues& values);
    int ReplaceAll(const CReplaceValues& values);
    void PrepareReplaceDialog(CReplaceDlg& dlg) const;

    // A drop of `text` at `at`: with `moveSelection` (dragged from this
    // view) the selection moves there, as one "Drag And Drop" undo step.
    // A drop on the selection itself changes nothing.
    bool DropText(CTextPos at, const QString& text, bool moveSelection);

public slots:
    void cut();
    void paste();
    void undo();
    void redo();
    void OnEditReplace();

protected:
    bool HandleKey(QKeyEvent* event) override;
    bool WantsTab() const override { return CanEdit(); }
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void ResetView() override;
    void StartTextDrag() override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void OnEditGroupClosed(int action, const std::string& text) override;

private:
    bool DeleteRange(CTextPos from, CTextPos to, int action);
    bool IndentSelection();

    int m_lastAction = -1;       // action of the last group this view closed
    CTextPos m_typingEnd{-1, -1}; // where the last typed text ended
    bool m_dropHandled = false;   // our own drag ended in this view
};
