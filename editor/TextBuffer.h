#pragma once
// The text behind the editor views: an array of lines with per-line flag
// bits, loaded from a file whose line-end style is detected, and an undo
// list whose records are grouped so that one command is undone in one step.
// No toolkit here: the views attach through ITextBufferView.
//
// Positions are (line, char) with char a byte offset into the line's text
// (the text is UTF-8 bytes; the views step over whole characters).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Hints handed to the views by CTextBuffer::Notify (bits).
enum TextUpdateHint : unsigned {
    UpdateReset = 0x1,     // everything changed: load, InitEmpty, Clear
    UpdateLine = 0x2,      // the text of one line changed
    UpdateLinesFrom = 0x4, // this line and every line after it changed
    UpdateFlags = 0x8,     // flag bits changed (`flags` holds the bits)
};

// Action codes of the undo records; TextActionDescription names them.
enum TextAction {
    ActionUnknown = 0,
    ActionPaste = 1,
    ActionDeleteSelection = 2,
    ActionCut = 3,
    ActionTyping = 4,
    ActionBackspace = 5,
    ActionIndent = 6,
    ActionDragAndDrop = 7,
    ActionReplace = 8,
    ActionDelete = 9,
    ActionAutoIndent = 10,
};

// Line-end styles. Detect asks LoadFile to find the style in the file.
enum TextLineEnd { LineEndDetect = -1, LineEndCrLf = 0, LineEndLfCr = 1, LineEndLf = 2 };

// "Typing" for 4 ...; nullptr for a code without a description.
const char* TextActionDescription(int action);
// The Undo and Redo menu texts for a description ("" when there is none).
std::string UndoMenuText(const std::string& description);
std::string RedoMenuText(const std::string& description);
// The bytes of a line-end style ("\r\n" for an unknown one).
const char* LineEndText(int style);

class ITextBufferView {
public:
    // The buffer changed: `hint` bits of TextUpdateHint, `line` the first
    // line concerned. `source` is the view that made the change, if any.
    virtual void OnBufferUpdate(ITextBufferView* source, unsigned hint, uint32_t flags, int line) = 0;
    // The group this view closed ended with a record of `action` holding
    // `text` (used for automatic indentation).
    virtual void OnEditGroupClosed(int action, const std::string& text)
    {
        (void)action;
        (void)text;
    }

protected:
    ~ITextBufferView() = default;
};

// The loaded file's bytes: a large one in memory mapped for it (huge pages
// where the system gives them: far fewer page faults while reading).
struct CTextBlockFree {
    size_t mapped = 0; // bytes mapped; 0: from new[]
    void operator()(char* p) const;
};

class CTextBuffer {
public:
    static constexpr int kUndoLimit = 1024;
    static constexpr uint32_t kBookmarkFlag = 0x80000; // the flag NextMarkedLine looks for
    static constexpr uint32_t kGroupStart = 0x100;     // undo record flag: begins a group
    static constexpr uint32_t kInsertRecord = 0x1;     // undo record flag: the change was an insertion

    CTextBuffer();
    ~CTextBuffer();
    CTextBuffer(const CTextBuffer&) = delete;
    CTextBuffer& operator=(const CTextBuffer&) = delete;

    // A buffer without text gets one empty line. False when it has text.
    bool InitEmpty(int style = LineEndCrLf);
    // Replaces the text by the file's. False when the path names no
    // readable regular file (the text is then kept).
    bool LoadFile(const std::string& path, int style = LineEndDetect);
    // As LoadFile, from bytes in memory (the buffer stays writable).
    void LoadText(std::string_view bytes, int style = LineEndDetect);
    // Frees all lines and undo records.
    void Clear();

    bool HasText() const { return m_hasText; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool IsReadOnly() const { return m_readOnly; }
    bool IsModified() const { return m_modified; }
    int GetLineEndStyle() const { return m_lineEndStyle; }

    // Line access; the line index must be valid.
    int LineCount() const { return static_cast<int>(m_lines.size()); }
    int LineLength(int line) const { return m_lines[static_cast<size_t>(line)].length; }
    std::string_view LineText(int line) const;
    uint32_t LineFlags(int line) const { return m_lines[static_cast<size_t>(line)].flags; }
    // The longest line's length in bytes (for the views' scroll range).
    int MaxLineLength() const;

    // The text from (startLine, startChar) to (endLine, endChar), lines
    // joined with `lineEnd` ("\r\n" when null). Empty for an invalid range.
    std::string CopyRange(int startLine, int startChar, int endLine, int endChar,
                          const char* lineEnd = nullptr) const;

    // The whole text, lines joined with `lineEnd` ("\r\n" when null).
    std::string GetText(const char* lineEnd = nullptr) const;

    // Inserts `text` (split into lines at CR and at CR LF; a lone LF is
    // text) and returns the end of the inserted text. False, with no
    // change, when read-only or the position is outside the text.
    bool Insert(ITextBufferView* view, int line, int ch, std::string_view text, int& endLine, int& endChar,
                int action = ActionUnknown);
    // Removes the range. False, with no change, when read-only or the range
    // is outside the text.
    bool Delete(ITextBufferView* view, int startLine, int startChar, int endLine, int endChar,
                int action = ActionUnknown);

    bool CanUndo() const { return m_undoPos > 0; }
    bool CanRedo() const { return m_undoPos < static_cast<int>(m_undoRecords.size()); }
    // Take back (or redo) one group; the caret position to use comes back.
    bool Undo(int& line, int& ch);
    bool Redo(int& line, int& ch);
    // The description of the group Undo (Redo) would act on. False when
    // there is none or its action has no description.
    bool UndoLabel(std::string& text) const;
    bool RedoLabel(std::string& text) const;

    // A group gathers the records until CloseGroup. With `merge`, the
    // records join the group before (typing runs), unless nothing is applied.
    void OpenGroup(bool merge = false);
    void CloseGroup(ITextBufferView* view = nullptr);

    // Undo list, read-only (tests and the views' menu texts).
    int UndoRecordCount() const { return static_cast<int>(m_undoRecords.size()); }
    int UndoPosition() const { return m_undoPos; }
    uint32_t UndoRecordFlags(int i) const { return m_undoRecords[static_cast<size_t>(i)].flags; }
    int UndoRecordAction(int i) const { return m_undoRecords[static_cast<size_t>(i)].action; }
    const std::string& UndoRecordText(int i) const { return m_undoRecords[static_cast<size_t>(i)].text; }

    // Sets or clears one flag bit (a single bit) of `line`; line -1 means
    // the line that has it. With `exclusive`, setting it takes it from the
    // first other line that has it. False for a bad line or flag.
    bool SetFlag(int line, uint32_t flag, bool set, bool exclusive = true);
    // First line with `flag`, -1 for none.
    int FindFlag(uint32_t flag) const;
    // Next (previous) line with kBookmarkFlag, wrapping around; -1 for none.
    int NextMarkedLine(int line) const;
    int PrevMarkedLine(int line) const;

    void Attach(ITextBufferView* view);
    void Detach(ITextBufferView* view);
    void Notify(ITextBufferView* source, unsigned hint, uint32_t flags, int line);

private:
    // A line's text is either a slice of the loaded file's block (alloc 0)
    // or its own allocation of (length / 16 + 1) * 16 bytes that never
    // shrinks. Loaded lines are copied out only when they change, so a
    // loaded file costs little more than its own size.
    struct Line {
        char* text = nullptr;
        int32_t length = 0;
        int32_t alloc = 0;
        uint32_t flags = 0;
    };
    struct UndoRecord {
        uint32_t flags = 0;
        int startLine = 0, startChar = 0, endLine = 0, endChar = 0;
        int action = 0;
        std::string text;           // lines joined with "\r\n"
        std::vector<uint32_t> breaks; // offsets of those joins, so undo rebuilds the same lines
    };

    bool ValidPos(int line, int ch) const;
    void FreeLines();
    void SetLine(Line& l, std::string_view head, std::string_view a, std::string_view b);
    // Edits without undo records; both notify the views and mark modified.
    void InsertPieces(ITextBufferView* view, int line, int ch, const std::vector<std::string_view>& pieces,
                      int& endLine, int& endChar);
    void DeleteRaw(ITextBufferView* view, int startLine, int startChar, int endLine, int endChar);
    void AddUndoRecord(bool insert, int startLine, int startChar, int endLine, int endChar, std::string text,
                       std::vector<uint32_t> breaks, int action);
    void ResetState();
public:
    using Block = std::unique_ptr<char[], CTextBlockFree>;
    static Block AllocateBlock(size_t size);

private:
    void TakeBlock(Block block, size_t size, int style);

    bool m_hasText = false;
    bool m_readOnly = false;
    bool m_modified = false;
    int m_lineEndStyle = LineEndCrLf;
    int m_undoLimit = kUndoLimit;
    std::vector<Line> m_lines;
    size_t m_ownedLines = 0; // lines with their own allocation
    std::vector<UndoRecord> m_undoRecords;
    bool m_groupOpen = false;
    int m_undoPos = 0;
    int m_savedPos = 0; // -1 once the saved state has left the undo list
    bool m_startGroup = false;
    std::vector<ITextBufferView*> m_views;
    Block m_block; // the loaded file
};
