// The text buffer, with its state written as text: lines joined by "¶", a
// CR or LF inside a line as "␍" / "␊", "*" before a bookmarked line, "|" for
// a caret and "[...]" for a range.
#include "editor/TextBuffer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Replaces every occurrence of from, left to right. The next search starts after the inserted
// text, so a replacement that contains from is not expanded again: Replace("a", "a", "aa") gives
// "aa" and stops.
std::string Replace(std::string s, const std::string& from, const std::string& to)
{
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// Bytes in a line <-> their picture.
std::string Picture(std::string_view line)
{
    // Lone CR and LF bytes inside a line become the visible marks, so a state string can show
    // line-end bytes that the buffer kept as text.
    return Replace(Replace(std::string(line), "\r", "␍"), "\n", "␊");
}
std::string Bytes(const std::string& picture)
{
    // Turns the marks back into raw bytes before they are written to a file or inserted into a
    // buffer.
    return Replace(Replace(picture, "␍", "\r"), "␊", "\n");
}

// Renders the whole buffer as one picture string: lines joined by "¶", a "*" before each line
// carrying kBookmarkFlag, and CR/LF bytes inside lines pictured. Every expected state in the tests
// is compared against this string, so a change here changes them all.
std::string State(const CTextBuffer& b)
{
    std::string s;
    for (int i = 0; i < b.LineCount(); ++i) {
        if (i > 0)
            s += "¶";
        if (b.LineFlags(i) & CTextBuffer::kBookmarkFlag)
            s += "*";
        s += Picture(b.LineText(i));
    }
    return s;
}

// A line and a byte offset; -1 in both means the marker did not appear in the state.
struct Pos {
    int line = -1, ch = -1;
};

// Takes the markers "|", "[" and "]" out of a state, noting where they stood.
struct Marked {
    std::string text;
    Pos caret, begin, end;
};
// Positions count bytes of the real line text. A "¶" starts a new line at ch 0, each "␍" or "␊"
// counts as one byte, and a "*" at ch 0 is kept in the text but not counted, because it is the
// bookmark mark. For "*a¶b|c" the text is "*a¶bc" and the caret is {1, 1}.
Marked Unmark(const std::string& state)
{
    Marked m;
    int line = 0, ch = 0;
    for (size_t i = 0; i < state.size();) {
        // "¶" is two bytes in UTF-8, so it is matched and skipped as a pair.
        if (state.compare(i, 2, "¶") == 0) {
            m.text += "¶";
            ++line;
            ch = 0;
            i += 2;
            continue;
        }
        const char c = state[i];
        if (c == '|' || c == '[' || c == ']') {
            (c == '|' ? m.caret : c == '[' ? m.begin : m.end) = {line, ch};
            ++i;
            continue;
        }
        // "␍" and "␊" are three bytes for one byte of text.
        const size_t len = (state.compare(i, 3, "␍") == 0 || state.compare(i, 3, "␊") == 0) ? 3 : 1;
        m.text.append(state, i, len);
        // Only a "*" at the start of a line is the bookmark mark; anywhere else it is ordinary
        // text and advances ch.
        if (c != '*' || ch != 0)
            ++ch;
        i += len;
    }
    return m;
}

// Works like State, but puts "|" at byte p.ch of line p.line. The line is split before picturing,
// so the offset counts raw bytes and a pictured CR counts as one. p.ch must not exceed that line's
// length, or substr throws std::out_of_range. A line of -1 gives no caret.
std::string WithCaret(const CTextBuffer& b, Pos p)
{
    std::string s;
    for (int i = 0; i < b.LineCount(); ++i) {
        if (i > 0)
            s += "¶";
        if (b.LineFlags(i) & CTextBuffer::kBookmarkFlag)
            s += "*";
        std::string_view t = b.LineText(i);
        if (i == p.line)
            s += Picture(t.substr(0, static_cast<size_t>(p.ch))) + "|" + Picture(t.substr(static_cast<size_t>(p.ch)));
        else
            s += Picture(t);
    }
    return s;
}

// Owns a fresh directory under /tmp for the files one test writes, and removes them on
// destruction.
class TempDir {
public:
    TempDir()
    {
        char tmpl[] = "/tmp/textbuffer-XXXXXX";
        // mkdtemp fills in the X's in place and returns the buffer, which is copied into m_dir
        // before tmpl goes out of scope.
        m_dir = mkdtemp(tmpl);
    }
    ~TempDir()
    {
        // Only files made by Write are removed. Anything else created in the directory, such as
        // the pipe, must be removed by the test, or rmdir fails on a non-empty directory.
        for (const std::string& f : m_files)
            std::remove(f.c_str());
        rmdir(m_dir.c_str());
    }
    std::string Write(const std::string& bytes)
    {
        // Names come from the count of files written so far (f0, f1, ...), so each call gets a new
        // file and earlier ones stay intact.
        const std::string path = m_dir + "/f" + std::to_string(m_files.size());
        // Binary mode keeps "\r\n" and lone CRs exactly as given. The temporary stream is flushed
        // and closed at the end of the statement, before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        m_files.push_back(path);
        return path;
    }
    std::string Dir() const { return m_dir; }

private:
    std::string m_dir;
    std::vector<std::string> m_files;
};

// A buffer loaded with CR LF lines from a picture (markers and "*" apply).
void Load(CTextBuffer& b, TempDir& dir, const std::string& state)
{
    // The markers are removed, every "*" is dropped and lines are joined with CR LF, so the file
    // holds only text; bookmarks are set after loading.
    const Marked m = Unmark(state);
    std::string plain = Replace(m.text, "*", "");
    ASSERT_TRUE(b.LoadFile(dir.Write(Bytes(Replace(plain, "¶", "\r\n"))), LineEndCrLf));
    std::string rest = m.text;
    // Walks the marked text one line at a time and sets the bookmark on each line that starts with
    // "*". The loop ends at the line with no "¶" after it.
    for (int line = 0;; ++line) {
        if (rest.rfind("*", 0) == 0)
            b.SetFlag(line, CTextBuffer::kBookmarkFlag, true, false);
        const size_t br = rest.find("¶");
        if (br == std::string::npos)
            break;
        // Skips past the two bytes of "¶".
        rest = rest.substr(br + 2);
    }
}

// Records what the buffer tells a view.
struct RecordingView : ITextBufferView {
    std::vector<std::string> told;
    // Stores each call as "hint@line" and ignores the other arguments, so a test can compare the
    // whole sequence of notifications with one vector.
    void OnBufferUpdate(ITextBufferView*, unsigned hint, uint32_t, int line) override
    {
        told.push_back(std::to_string(hint) + "@" + std::to_string(line));
    }
};

} // namespace

// ---- loading -----------------------------------------------------------------

struct LoadCase {
    const char* name;
    std::string bytes;
    int style;          // asked for
    // The line-end style that GetLineEndStyle must report after loading.
    int expectedStyle;
    std::string state;
};

TEST(TextBufferLoad, LineEndsOfEveryStyle)
{
    // From the rows: a trailing line end gives an empty last line ("a\nb\n" is "a¶b¶"), an empty
    // file gives one empty line, and a CR or LF that does not form the chosen line end stays in
    // the line as text.
    const LoadCase cases[] = {
        {"crlf", "a\r\nb", LineEndDetect, LineEndCrLf, "a¶b"},
        {"lf", "a\nb\n", LineEndDetect, LineEndLf, "a¶b¶"},
        {"lfcr", "a\n\rb\n\r", LineEndDetect, LineEndLfCr, "a¶b¶"},
        {"no line feed is one dos line", "a\rb", LineEndDetect, LineEndCrLf, "a␍b"},
        {"empty file is one empty line", "", LineEndDetect, LineEndCrLf, ""},
        {"lone line feed first picks lf", "a\nb\r\nc", LineEndDetect, LineEndLf, "a¶b␍¶c"},
        {"lone line feed stays in a dos file", "a\nb\r\nc", LineEndCrLf, LineEndCrLf, "a␊b¶c"},
        {"interrupted cr stays, next matches", "a\r\r\nb", LineEndCrLf, LineEndCrLf, "a␍¶b"},
        {"interrupted lf stays in lfcr", "a\n\n\rb", LineEndLfCr, LineEndLfCr, "a␊¶b"},
        {"lfcr cut at end of data", "a\n\rb\n", LineEndLfCr, LineEndLfCr, "a¶b␊"},
        {"dos file asked as lf keeps its cr", "a\r\nb", LineEndLf, LineEndLf, "a␍¶b"},
        {"lf on the first block's last byte", std::string(32767, 'x') + "\n\ry", LineEndDetect, LineEndLf,
         std::string(32767, 'x') + "¶␍y"},
        {"nul bytes are text", std::string("a\0b\r\n", 5), LineEndDetect, LineEndCrLf, std::string("a\0b¶", 5)},
    };
    TempDir dir;
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        CTextBuffer b;
        // In the row of 32767 'x' bytes, the LF is the 32768th byte and the CR comes after it.
        // Detection picks LF, and the CR stays as the first byte of the next line.
        ASSERT_TRUE(b.LoadFile(dir.Write(c.bytes), c.style));
        EXPECT_EQ(b.GetLineEndStyle(), c.expectedStyle);
        EXPECT_EQ(State(b), c.state);
        // Even the empty file has text once loaded; in InitEmptyAndClear, HasText is false only
        // after Clear.
        EXPECT_TRUE(b.HasText());
        // A freshly loaded buffer has no history, is unmodified and is writable, because the
        // temporary files are created writable.
        EXPECT_FALSE(b.IsModified());
        EXPECT_FALSE(b.CanUndo());
        EXPECT_FALSE(b.IsReadOnly());
    }
}

TEST(TextBufferLoad, FailureKeepsTheTextAndReadOnlyFilesLoadReadOnly)
{
    TempDir dir;
    CTextBuffer b;
    ASSERT_TRUE(b.LoadFile(dir.Write("kept\r\n"), LineEndDetect));
    // Each failing load returns false and leaves the earlier text in place, which is checked after
    // the last failure.
    EXPECT_FALSE(b.LoadFile(dir.Dir() + "/missing", LineEndDetect));
    EXPECT_FALSE(b.LoadFile(dir.Dir(), LineEndDetect)); // a folder is no file
    const std::string pipe = dir.Dir() + "/pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Opening a FIFO with no writer must fail immediately; an open that blocked would hang the
    // test here.
    EXPECT_FALSE(b.LoadFile(pipe, LineEndDetect)); // at once, with no writer
    // The pipe is not in TempDir's list, so it is removed here.
    unlink(pipe.c_str());
    EXPECT_EQ(State(b), "kept¶");

    const std::string locked = dir.Write("x");
    // A file without write permission still loads, but the buffer is marked read-only.
    chmod(locked.c_str(), 0444);
    ASSERT_TRUE(b.LoadFile(locked, LineEndDetect));
    EXPECT_TRUE(b.IsReadOnly());
}

TEST(TextBufferLoad, InitEmptyAndClear)
{
    CTextBuffer b;
    RecordingView v;
    b.Attach(&v);
    EXPECT_TRUE(b.InitEmpty(LineEndLf));
    // InitEmpty refuses a buffer that already holds text.
    EXPECT_FALSE(b.InitEmpty(LineEndLf)); // it has text already
    EXPECT_EQ(b.LineCount(), 1);
    EXPECT_EQ(b.GetLineEndStyle(), LineEndLf);
    // Clear leaves no lines at all, unlike an empty file, which has one.
    b.Clear();
    EXPECT_FALSE(b.HasText());
    EXPECT_EQ(b.LineCount(), 0);
    EXPECT_TRUE(b.InitEmpty());
    EXPECT_EQ(v.told, (std::vector<std::string>{"1@0", "1@0", "1@0"}));
    b.Detach(&v);
}

// ---- inserting and deleting, each undone and redone --------------------------

struct EditCase {
    const char* before; // "|" where the text goes, or "[...]" to delete
    const char* text;   // inserted (a picture); nullptr deletes
    const char* after;  // "|" at the returned end (insert) or where the range was
};

// Each case edits a buffer loaded from before. One undo must restore the loaded state exactly and
// leave it unmodified, and one redo must restore the edited state and caret.
TEST(TextBufferEdit, InsertAndDeleteThenUndoAndRedo)
{
    // From the rows: in inserted text, "\r\n" and a lone CR each break the line while a lone LF
    // stays as text, and deleting a range that spans line ends joins the lines.
    const EditCase cases[] = {
        {"x|y", "a\r\nb", "xa¶b|y"},
        {"x|y", "a", "xa|y"},
        {"|", "", "|"},
        {"x|y", "a␊b", "xa␊b|y"},          // a lone LF is text
        {"x|y", "a␍b", "xa¶b|y"},          // a lone CR breaks
        {"x|y", "\r\n\r\n", "x¶¶|y"},
        {"|ab¶cd", "1\r\n2\r\n3", "1¶2¶3|ab¶cd"},
        {"ab¶cd|", "!", "ab¶cd!|"},
        {"a[b]c", nullptr, "a|c"},
        {"a[b¶c]d", nullptr, "a|d"},
        {"a[¶]b", nullptr, "a|b"},
        {"[ab¶cd]", nullptr, "|"},
        {"x[1¶2¶3]y¶z", nullptr, "x|y¶z"},
        {"a[␍¶␍b]", nullptr, "a|"},       // CRs inside lines come back as text
        {"a[␍]¶b", nullptr, "a|¶b"},
    };
    TempDir dir;
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.before + std::string(" ") + (c.text ? c.text : "delete"));
        CTextBuffer b;
        Load(b, dir, c.before);
        const Marked m = Unmark(c.before);
        const std::string original = State(b);
        Pos end;
        if (c.text) {
            // Insert reports through end the position just after the inserted text. Inserting
            // "a\r\nb" at {0,1} of "xy" ends at {1,1}.
            ASSERT_TRUE(b.Insert(nullptr, m.caret.line, m.caret.ch, Bytes(c.text), end.line, end.ch, ActionTyping));
        } else {
            ASSERT_TRUE(b.Delete(nullptr, m.begin.line, m.begin.ch, m.end.line, m.end.ch, ActionDelete));
            // Delete reports no position, so the expected caret is where the range began.
            end = m.begin;
        }
        EXPECT_EQ(WithCaret(b, end), c.after);
        EXPECT_TRUE(b.IsModified());
        const std::string changed = State(b);

        Pos at;
        // Undo reports where the caret goes: the start of an insertion, or the end of the text put
        // back for a deletion.
        ASSERT_TRUE(b.Undo(at.line, at.ch));
        EXPECT_EQ(State(b), original);
        EXPECT_FALSE(b.IsModified());
        if (c.text)
            EXPECT_EQ(at.line * 1000 + at.ch, m.caret.line * 1000 + m.caret.ch); // start of the insertion
        else
            EXPECT_EQ(at.line * 1000 + at.ch, m.end.line * 1000 + m.end.ch); // end of the re-inserted text

        ASSERT_TRUE(b.Redo(at.line, at.ch));
        EXPECT_EQ(State(b), changed);
        // Redo reports the caret Insert returned, or the range start for a delete, so the picture
        // matches c.after again.
        EXPECT_EQ(WithCaret(b, at), c.after);
        EXPECT_TRUE(b.IsModified());
    }
}

TEST(TextBufferEdit, PositionsOutsideTheTextAreRefused)
{
    TempDir dir;
    CTextBuffer b;
    Load(b, dir, "ab¶c");
    int l = 0, ch = 0;
    EXPECT_FALSE(b.Insert(nullptr, 2, 0, "x", l, ch));
    EXPECT_FALSE(b.Insert(nullptr, 1, 2, "x", l, ch));
    EXPECT_FALSE(b.Insert(nullptr, -1, 0, "x", l, ch));
    EXPECT_FALSE(b.Delete(nullptr, 0, 1, 0, 1));   // empty
    EXPECT_FALSE(b.Delete(nullptr, 1, 0, 0, 1));   // backwards
    EXPECT_FALSE(b.Delete(nullptr, 0, 0, 1, 5));   // past the end of the line
    // Refused calls change neither the text nor the history.
    EXPECT_EQ(State(b), "ab¶c");
    EXPECT_FALSE(b.CanUndo());
}

TEST(TextBufferEdit, CopyRangeJoinsWithTheLineEndAsked)
{
    TempDir dir;
    CTextBuffer b;
    Load(b, dir, "ab¶cd¶ef");
    // Without a line-end argument the lines are joined with "\r\n". The range {0,1} to {2,1}
    // copies "b", all of "cd" and then "e".
    EXPECT_EQ(b.CopyRange(0, 1, 2, 1), "b\r\ncd\r\ne");
    EXPECT_EQ(b.CopyRange(0, 1, 2, 1, "\n"), "b\ncd\ne");
    EXPECT_EQ(b.CopyRange(1, 0, 1, 2), "cd");
    EXPECT_EQ(b.CopyRange(1, 0, 0, 0), "");  // backwards
    EXPECT_EQ(b.CopyRange(0, 0, 3, 0), "");  // past the last line
}

// ---- groups ------------------------------------------------------------------

struct GroupCase {
    const char* name;
    const char* start;
    std::function<void(CTextBuffer&, ITextBufferView*)> steps;
    // Element i is the state after i undos; after the last one, nothing is left to undo.
    std::vector<std::string> afterEachUndo; // [0] is the state after the steps
};

namespace {
// Runs one typing insert inside its own group. With merge true, the group joins the previous
// typing group, so "a", "b" and "c" typed this way undo in one step.
void Type(CTextBuffer& b, ITextBufferView* v, int line, int ch, const char* text, bool merge)
{
    int l = 0, c = 0;
    b.OpenGroup(merge);
    b.Insert(v, line, ch, text, l, c, ActionTyping);
    b.CloseGroup(v);
}
} // namespace

TEST(TextBufferUndo, GroupsAreUndoneWhole)
{
    const GroupCase cases[] = {
        {"a typing run merges into one group", "",
         [](CTextBuffer& b, ITextBufferView* v) {
             Type(b, v, 0, 0, "a", true);
             Type(b, v, 0, 1, "b", true);
             Type(b, v, 0, 2, "c", true);
         },
         {"abc", ""}},
        {"edits outside a group are one group each", "",
         [](CTextBuffer& b, ITextBufferView*) {
             int l, c;
             b.Insert(nullptr, 0, 0, "a", l, c);
             b.Insert(nullptr, 0, 1, "b", l, c);
         },
         {"ab", "a", ""}},
        {"a replace is one group", "one two",
         [](CTextBuffer& b, ITextBufferView* v) {
             int l, c;
             b.OpenGroup(false);
             // The delete and the insert share one group, so one undo puts "two" back and removes
             // "2\r\n3" together.
             b.Delete(v, 0, 4, 0, 7, ActionReplace);
             b.Insert(v, 0, 4, "2\r\n3", l, c, ActionReplace);
             b.CloseGroup(v);
         },
         {"one 2¶3", "one two"}},
        {"typing after a paste starts its own group", "",
         [](CTextBuffer& b, ITextBufferView* v) {
             int l, c;
             b.Insert(v, 0, 0, "xy", l, c, ActionPaste);
             // Opened without merge, this group stays apart from the paste. The next Type merges
             // "w" into it, so one undo takes "xyzw" to "xy".
             Type(b, v, 0, 2, "z", false);
             Type(b, v, 0, 3, "w", true);
         },
         {"xyzw", "xy", ""}},
    };
    TempDir dir;
    RecordingView view;
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.name);
        CTextBuffer b;
        Load(b, dir, c.start);
        c.steps(b, &view);
        EXPECT_EQ(State(b), c.afterEachUndo[0]);
        for (size_t i = 1; i < c.afterEachUndo.size(); ++i) {
            int l, ch;
            ASSERT_TRUE(b.Undo(l, ch));
            EXPECT_EQ(State(b), c.afterEachUndo[i]);
        }
        EXPECT_FALSE(b.CanUndo());
        // ... and redone whole, back to where the steps left it.
        for (size_t i = 1; i < c.afterEachUndo.size(); ++i) {
            int l, ch;
            ASSERT_TRUE(b.Redo(l, ch));
            // Redo walks the list backwards: with three states, the first redo must give element 1
            // and the second element 0.
            EXPECT_EQ(State(b), c.afterEachUndo[c.afterEachUndo.size() - 1 - i]);
        }
        // Once every group is redone, nothing is left to redo.
        EXPECT_FALSE(b.CanRedo());
    }
}

TEST(TextBufferUndo, AnEditAfterUndoDropsTheRedoPart)
{
    TempDir dir;
    CTextBuffer b;
    Load(b, dir, "");
    int l, c;
    b.Insert(nullptr, 0, 0, "a", l, c);
    b.Insert(nullptr, 0, 1, "b", l, c);
    // Undo removes "b". Inserting "c" then drops the undone record, so two records remain, one for
    // "a" and one for "c".
    b.Undo(l, c);
    b.Insert(nullptr, 0, 1, "c", l, c);
    EXPECT_FALSE(b.CanRedo());
    EXPECT_EQ(b.UndoRecordCount(), 2);
    b.Undo(l, c);
    EXPECT_EQ(State(b), "a");
    // The loaded state is one undo away again: not modified there.
    EXPECT_TRUE(b.IsModified());
    b.Undo(l, c);
    EXPECT_FALSE(b.IsModified());
}

TEST(TextBufferUndo, TheLimitDropsTheWholeOldestGroup)
{
    struct Row {
        int oldestGroupSize;
        int countAfter;
    };
    // The counts assume kUndoLimit is 1024. Once the history is full, adding "n" drops the oldest
    // group whole, leaving 1024 - 1 + 1 = 1024 records for a one-record group and 1024 - 3 + 1 =
    // 1022 for a three-record group.
    const Row rows[] = {{1, 1024}, {3, 1022}};
    TempDir dir;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.oldestGroupSize);
        CTextBuffer b;
        Load(b, dir, "");
        int l, c;
        b.OpenGroup(false);
        for (int i = 0; i < r.oldestGroupSize; ++i)
            b.Insert(nullptr, 0, 0, "g", l, c);
        b.CloseGroup();
        // Single inserts outside a group add one record each, filling the history exactly to the
        // limit.
        while (b.UndoRecordCount() < CTextBuffer::kUndoLimit)
            b.Insert(nullptr, 0, 0, "x", l, c);
        b.Insert(nullptr, 0, 0, "n", l, c);
        EXPECT_EQ(b.UndoRecordCount(), r.countAfter);
        // The first remaining record starts a group, so no part of a dropped group is left behind.
        EXPECT_TRUE(b.UndoRecordFlags(0) & CTextBuffer::kGroupStart);
        // Undoing everything left leaves the oldest group's text in place
        // and the buffer modified: the loaded state can no longer be reached.
        while (b.CanUndo())
            b.Undo(l, c);
        // Every "g" was inserted at the start, so the oldest group's text is that many "g"s.
        EXPECT_EQ(State(b), std::string(static_cast<size_t>(r.oldestGroupSize), 'g'));
        EXPECT_TRUE(b.IsModified());
    }
}

TEST(TextBufferUndo, RecordsKeepTheirTextAndGroupMark)
{
    TempDir dir;
    CTextBuffer b;
    Load(b, dir, "ab¶c");
    int l, c;
    b.Insert(nullptr, 0, 0, "q", l, c, ActionTyping);
    b.Delete(nullptr, 0, 2, 1, 1, ActionCut);
    ASSERT_EQ(b.UndoRecordCount(), 2);
    // Both edits were made outside a group, so each record starts its own group; only the
    // insertion carries kInsertRecord.
    EXPECT_EQ(b.UndoRecordFlags(0), CTextBuffer::kGroupStart | CTextBuffer::kInsertRecord);
    EXPECT_EQ(b.UndoRecordText(0), "q");
    EXPECT_EQ(b.UndoRecordFlags(1), CTextBuffer::kGroupStart);
    EXPECT_EQ(b.UndoRecordText(1), "b\r\nc");
}

TEST(TextBufferUndo, LabelsAndMenuTexts)
{
    struct Row {
        int action;
        const char* undoMenu;
        const char* redoMenu;
    };
    // From the rows: a described action's name follows the verb in the menu text, while a value
    // with no description leaves only the verb.
    const Row rows[] = {
        {ActionTyping, "&Undo Typing\tCtrl+Z", "&Redo Typing\tCtrl+Y"},
        {ActionDeleteSelection, "&Undo Delete Selection\tCtrl+Z", "&Redo Delete Selection\tCtrl+Y"},
        {ActionAutoIndent, "&Undo Auto Indent\tCtrl+Z", "&Redo Auto Indent\tCtrl+Y"},
        {ActionUnknown, "&Undo Unknown\tCtrl+Z", "&Redo Unknown\tCtrl+Y"},
        {11, "&Undo\tCtrl+Z", "&Redo\tCtrl+Z"}, // no description
    };
    TempDir dir;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.action);
        CTextBuffer b;
        Load(b, dir, "");
        std::string text;
        // With no history, UndoLabel returns false.
        EXPECT_FALSE(b.UndoLabel(text));
        int l, c;
        // The group's first record names it.
        b.OpenGroup(false);
        b.Insert(nullptr, 0, 0, "a", l, c, r.action);
        b.Insert(nullptr, 0, 1, "b", l, c, ActionPaste);
        b.CloseGroup();
        b.UndoLabel(text);
        EXPECT_EQ(UndoMenuText(text), r.undoMenu);
        // After the undo, the same group is offered for redo under the same label.
        b.Undo(l, c);
        b.RedoLabel(text);
        EXPECT_EQ(RedoMenuText(text), r.redoMenu);
    }
}

// ---- read-only ---------------------------------------------------------------

TEST(TextBufferReadOnly, EveryEditIsRefused)
{
    const std::pair<const char*, std::function<bool(CTextBuffer&)>> ops[] = {
        {"insert", [](CTextBuffer& b) { int l, c; return b.Insert(nullptr, 0, 0, "x", l, c); }},
        {"delete", [](CTextBuffer& b) { return b.Delete(nullptr, 0, 0, 0, 1); }},
        {"undo", [](CTextBuffer& b) { int l, c; return b.Undo(l, c); }},
        {"redo", [](CTextBuffer& b) { int l, c; return b.Redo(l, c); }},
    };
    TempDir dir;
    for (const auto& [name, op] : ops) {
        SCOPED_TRACE(name);
        CTextBuffer b;
        Load(b, dir, "ab¶cd");
        int l, c;
        // Two inserts and one undo leave two records with the history position at 1, so both undo
        // and redo have something to do.
        b.Insert(nullptr, 1, 0, "1", l, c); // something to undo
        b.Insert(nullptr, 1, 0, "2", l, c);
        b.Undo(l, c);                       // ... and to redo
        b.SetReadOnly(true);
        const std::string before = State(b);
        EXPECT_FALSE(op(b));
        EXPECT_EQ(State(b), before);
        EXPECT_EQ(b.UndoRecordCount(), 2);
        // A refused operation leaves the text, the record count and the position as they were.
        EXPECT_EQ(b.UndoPosition(), 1);
    }
}

// ---- flags ---------------------------------------------------------------------

TEST(TextBufferFlags, FlagsFollowTheirLines)
{
    struct Row {
        const char* before;
        const char* text; // nullptr deletes
        const char* after;
        bool undoRestores; // false where the flag went with a removed line end
    };
    const Row cases[] = {
        {"|a¶b¶*c", "x\r\n", "x¶|a¶b¶*c", true},
        {"|*a", "x\r\n", "x¶*|a", true},          // split at its start: the flag goes with the text
        {"*a|¶b", "1\r\n2", "*a1¶2|¶b", true},    // split inside: the first part keeps it
        {"a[¶b¶]*c", nullptr, "a|c", false},      // joined onto a line without the flag: it goes
        {"*a[¶b]¶*c", nullptr, "*a|¶*c", true},
        {"[a¶]*b", nullptr, "*|b", true},
    };
    TempDir dir;
    for (const Row& c : cases) {
        SCOPED_TRACE(c.before);
        CTextBuffer b;
        Load(b, dir, c.before);
        const Marked m = Unmark(c.before);
        Pos end;
        if (c.text) {
            // The row's text holds only CR LF, so it goes in without Bytes.
            b.Insert(nullptr, m.caret.line, m.caret.ch, c.text, end.line, end.ch);
        } else {
            b.Delete(nullptr, m.begin.line, m.begin.ch, m.end.line, m.end.ch);
            end = m.begin;
        }
        EXPECT_EQ(WithCaret(b, end), c.after);
        int l, ch;
        // One undo per case. Where the flag left with a removed line end, the restored state is
        // not checked.
        b.Undo(l, ch);
        if (c.undoRestores) {
            // The state after undo must equal the starting picture with the caret and range
            // markers removed.
            EXPECT_EQ(State(b), Replace(Replace(Replace(c.before, "|", ""), "[", ""), "]", ""));
        }
    }
}

TEST(TextBufferFlags, SetFindAndWalk)
{
    struct Row {
        const char* name;
        const char* start;
        std::function<void(CTextBuffer&)> op;
        const char* after;
    };
    // From the rows: an exclusive set clears the flag on every other line, line -1 addresses the
    // line that has the flag, and a mask with two bits or a line past the end is refused and
    // changes nothing.
    const Row rows[] = {
        {"set", "a¶b", [](CTextBuffer& b) { b.SetFlag(1, CTextBuffer::kBookmarkFlag, true, false); }, "a¶*b"},
        {"exclusive takes it from the other line", "*a¶b",
         [](CTextBuffer& b) { b.SetFlag(1, CTextBuffer::kBookmarkFlag, true, true); }, "a¶*b"},
        {"not exclusive keeps both", "*a¶b",
         [](CTextBuffer& b) { b.SetFlag(1, CTextBuffer::kBookmarkFlag, true, false); }, "*a¶*b"},
        {"line -1 is the line that has it", "a¶*b",
         [](CTextBuffer& b) { b.SetFlag(-1, CTextBuffer::kBookmarkFlag, false); }, "a¶b"},
        {"two bits are refused", "a", [](CTextBuffer& b) { EXPECT_FALSE(b.SetFlag(0, 0x80001, true)); }, "a"},
        {"a line past the end is refused", "a", [](CTextBuffer& b) { EXPECT_FALSE(b.SetFlag(1, 0x80000, true)); },
         "a"},
    };
    TempDir dir;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CTextBuffer b;
        Load(b, dir, r.start);
        r.op(b);
        EXPECT_EQ(State(b), r.after);
    }

    CTextBuffer b;
    Load(b, dir, "a¶*b¶c¶*d¶e");
    EXPECT_EQ(b.FindFlag(CTextBuffer::kBookmarkFlag), 1);
    EXPECT_EQ(b.FindFlag(0x1), -1);
    // Both walks start after the given line and wrap around the ends. They return the starting
    // line only when it is the only marked one.
    EXPECT_EQ(b.NextMarkedLine(1), 3);
    EXPECT_EQ(b.NextMarkedLine(3), 1); // wraps around the end
    EXPECT_EQ(b.PrevMarkedLine(1), 3); // wraps around the start
    EXPECT_EQ(b.PrevMarkedLine(4), 3);
    b.SetFlag(-1, CTextBuffer::kBookmarkFlag, false);
    EXPECT_EQ(b.NextMarkedLine(0), 3);
    EXPECT_EQ(b.NextMarkedLine(3), 3); // the only one
    b.SetFlag(3, CTextBuffer::kBookmarkFlag, false);
    // With no marked line, both walks return -1.
    EXPECT_EQ(b.NextMarkedLine(0), -1);
    EXPECT_EQ(b.PrevMarkedLine(0), -1);
}

// ---- notifications -------------------------------------------------------------

TEST(TextBufferViews, ViewsAreToldWhichLinesChanged)
{
    struct Row {
        const char* name;
        std::function<void(CTextBuffer&)> op;
        std::vector<std::string> told; // hint@line
    };
    // From the rows: each operation sends one notification. An edit inside one line reports hint 2
    // on that line, an edit that adds or removes a line break reports hint 4 on its first line, a
    // flag change reports hint 8, and a refused edit reports nothing.
    const Row rows[] = {
        {"a character", [](CTextBuffer& b) { int l, c; b.Insert(nullptr, 1, 0, "x", l, c); }, {"2@1"}},
        {"a line break", [](CTextBuffer& b) { int l, c; b.Insert(nullptr, 1, 0, "\r\n", l, c); }, {"4@1"}},
        {"a delete in one line", [](CTextBuffer& b) { b.Delete(nullptr, 0, 0, 0, 1); }, {"2@0"}},
        {"a delete across lines", [](CTextBuffer& b) { b.Delete(nullptr, 0, 1, 1, 0); }, {"4@0"}},
        {"a flag", [](CTextBuffer& b) { b.SetFlag(1, 0x80000, true); }, {"8@1"}},
        {"a refused edit", [](CTextBuffer& b) { b.SetReadOnly(true); b.Delete(nullptr, 0, 0, 0, 1); }, {}},
    };
    TempDir dir;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CTextBuffer b;
        Load(b, dir, "ab¶cd");
        RecordingView v;
        // The view is attached after loading, so only the operation's own notifications are
        // recorded.
        b.Attach(&v);
        r.op(b);
        EXPECT_EQ(v.told, r.told);
        b.Detach(&v);
    }
}
