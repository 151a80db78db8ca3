/*
 * Holds the editor's text as a vector of lines and records each edit so that it can be undone.
 * Each line points either into one block holding a loaded file or into its own heap array.
 * LoadFile and LoadText fill a block through ReadAll and AllocateBlock, and TakeBlock splits it at
 * the line ends that ForEachLineFeed finds, in the style DetectLineEnd picks. Insert and Delete
 * edit through InsertPieces or DeleteRaw, which rebuild lines with SetLine, and then call
 * AddUndoRecord inside a group. Undo and Redo replay those records back or forward as far as a
 * group start. Each change reaches the attached views through Notify.
 */
#include "editor/TextBuffer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// With no LF in these 32768 bytes, DetectLineEnd answers CR LF, so a file whose first line end
// lies further in is split as CR LF.
constexpr size_t kDetectBlock = 32768; // line-end detection looks at the first block only

// The pieces of an inserted text: a break is CR LF or a lone CR; a lone LF
// is text. `breaks` gets the offset of every break in `text`.
std::vector<std::string_view> SplitAtBreaks(std::string_view text)
{
    std::vector<std::string_view> pieces;
    size_t start = 0;
    // Each CR ends a piece, and an LF right after it is skipped, so "a\r\nb\rc" gives "a", "b",
    // "c" while "a\nb" stays one piece.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r')
            continue;
        pieces.push_back(text.substr(start, i - start));
        if (i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // The text after the last break is always pushed, so empty text gives one empty piece and text
    // ending in CR gives a final empty piece (the insertion ends at the start of a new line).
    pieces.push_back(text.substr(start));
    return pieces;
}

// The pieces of an undo record's text: joins of two bytes at `breaks`.
std::vector<std::string_view> SplitAtOffsets(std::string_view text, const std::vector<uint32_t>& breaks)
{
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (uint32_t b : breaks) {
        // Each offset is where a two-byte join begins, so "ab\r\ncd" with breaks {2} gives "ab"
        // and "cd": the reverse of JoinPieces.
        pieces.push_back(text.substr(start, b - start));
        start = b + 2;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

// Joins pieces with "\r\n", noting where each join is.
std::string JoinPieces(const std::vector<std::string_view>& pieces, std::vector<uint32_t>& breaks)
{
    std::string text;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            // The offset is taken before the CR LF is appended, so it marks where the join starts:
            // pieces "ab", "", "c" give "ab\r\n\r\nc" with breaks {2, 4}.
            breaks.push_back(static_cast<uint32_t>(text.size()));
            text += "\r\n";
        }
        text.append(pieces[i]);
    }
    return text;
}

// Calls `found` with every LF of the bytes, in order. Sixteen bytes are
// compared at once: lines are short, and a memchr call per line costs more
// than the search itself.
template <typename Found>
void ForEachLineFeed(const char* data, size_t size, Found&& found)
{
    size_t i = 0;
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= size; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        // The compare sets a byte to all ones where it equals LF, and movemask packs the top bits
        // into one bit per byte position.
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)));
        // mask & (mask - 1) clears the lowest set bit and ctz finds it, so LFs are reported in
        // ascending order: mask 0b1010 gives offsets 1, then 3.
        for (; mask; mask &= mask - 1)
            found(data + i + static_cast<size_t>(__builtin_ctz(mask)));
    }
#endif
    // The bytes left over (fewer than 16, or all of them without SSE2) are checked one at a time.
    for (; i < size; ++i)
        if (data[i] == '\n')
            found(data + i);
}

int DetectLineEnd(const char* data, size_t size)
{
    const size_t n = std::min(size, kDetectBlock);
    const char* lf = static_cast<const char*>(std::memchr(data, '\n', n));
    // The first LF decides: a CR just before it means CR LF and a CR just after it means LF CR.
    // The check before it needs lf > data so that it never reads ahead of the block.
    if (!lf || (lf > data && lf[-1] == '\r'))
        return LineEndCrLf;
    // The CR must lie inside the examined bytes; otherwise the style is LF.
    if (lf + 1 < data + n && lf[1] == '\r')
        return LineEndLfCr;
    return LineEndLf;
}

// Reads the whole of `fd`. The size from fstat is a hint only: a file that
// grows or shrinks meanwhile is read as far as it goes.
bool ReadAll(int fd, size_t hint, CTextBuffer::Block& block, size_t& size)
{
    // With a hint of 100 the capacity is 101: the file's 100 bytes are read, and the next read of
    // 1 byte returns 0 without the block being grown.
    size_t capacity = hint + 1; // one spare byte shows the end without a second pass
    block = CTextBuffer::AllocateBlock(capacity);
    size = 0;
    for (;;) {
        if (size == capacity) {
            // A full block is doubled and copied, so a file that grew past its fstat size is still
            // read to its end.
            const size_t bigger = capacity * 2;
            CTextBuffer::Block grown = CTextBuffer::AllocateBlock(bigger);
            std::memcpy(grown.get(), block.get(), size);
            block = std::move(grown);
            capacity = bigger;
        }
        const ssize_t got = ::read(fd, block.get() + size, capacity - size);
        if (got < 0) {
            // A read cut short by a signal is retried; any other error fails the whole load.
            if (errno == EINTR)
                continue;
            return false;
        }
        // A return of 0 is end of file, and `size` then holds every byte read.
        if (got == 0)
            return true;
        size += static_cast<size_t>(got);
    }
}

} // namespace

const char* TextActionDescription(int action)
{
    static const char* const kNames[] = {
        "Unknown", "Paste", "Delete Selection", "Cut", "Typing", "Backspace",
        "Indent", "Drag And Drop", "Replace", "Delete", "Auto Indent",
    };
    // Codes outside 0 to 10, such as -1 or 11, get nullptr, which UndoLabel and RedoLabel report
    // as false.
    if (action < 0 || action >= static_cast<int>(std::size(kNames)))
        return nullptr;
    return kNames[action];
}

std::string UndoMenuText(const std::string& description)
{
    // An empty description gives the bare entry, with no action name between "&Undo" and the
    // shortcut.
    return description.empty() ? std::string("&Undo\tCtrl+Z") : "&Undo " + description + "\tCtrl+Z";
}

std::string RedoMenuText(const std::string& description)
{
    return description.empty() ? std::string("&Redo\tCtrl+Z") : "&Redo " + description + "\tCtrl+Y";
}

const char* LineEndText(int style)
{
    // Any other style, LineEndDetect included, gives CR LF.
    switch (style) {
    case LineEndLfCr: return "\n\r";
    case LineEndLf: return "\n";
    default: return "\r\n";
    }
}

void CTextBlockFree::operator()(char* p) const
{
    // The stored size decides how the block is returned: a non-zero size is the mmap length for
    // munmap, and zero means the block came from new[].
    if (mapped)
        ::munmap(p, mapped);
    else
        delete[] p;
}

CTextBuffer::Block CTextBuffer::AllocateBlock(size_t size)
{
    // kHuge is 2 MiB. Blocks of 4 MiB or more are mapped, rounded up to whole 2 MiB units:
    // 5,000,000 bytes map 3 × 2,097,152 = 6,291,456.
    constexpr size_t kHuge = size_t(2) << 20;
    if (size >= 2 * kHuge) {
        const size_t mapped = (size + kHuge - 1) / kHuge * kHuge;
        void* p = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // If mmap fails, the block falls back to new[], and the madvise result is ignored because
        // it is only advice.
        if (p != MAP_FAILED) {
            ::madvise(p, mapped, MADV_HUGEPAGE);
            return Block(static_cast<char*>(p), CTextBlockFree{mapped});
        }
    }
    return Block(new char[size], CTextBlockFree{0});
}

CTextBuffer::CTextBuffer() = default;

CTextBuffer::~CTextBuffer()
{
    FreeLines();
}

void CTextBuffer::FreeLines()
{
    // Only lines changed since loading own their text (none, often: a
    // loaded file of millions of lines is let go without visiting them).
    for (size_t i = 0; m_ownedLines > 0 && i < m_lines.size(); ++i) {
        // A positive alloc marks heap text that this buffer owns; a zero alloc marks a slice of
        // m_block, which is freed whole below.
        if (m_lines[i].alloc > 0) {
            delete[] m_lines[i].text;
            --m_ownedLines;
        }
    }
    m_ownedLines = 0;
    m_lines.clear();
    // The block goes last, after no line still points into it.
    m_block.reset();
}

std::string_view CTextBuffer::LineText(int line) const
{
    const Line& l = m_lines[static_cast<size_t>(line)];
    // A line with no text (the one InitEmpty adds has a null pointer) still yields a valid empty
    // view.
    return {l.text ? l.text : "", static_cast<size_t>(l.length)};
}

int CTextBuffer::MaxLineLength() const
{
    int longest = 0;
    // Every line is visited on each call.
    for (const Line& l : m_lines)
        longest = std::max(longest, l.length);
    return longest;
}

bool CTextBuffer::ValidPos(int line, int ch) const
{
    // ch may equal the length: the position after the last byte is where text is appended to a
    // line.
    return line >= 0 && line < LineCount() && ch >= 0 && ch <= LineLength(line);
}

void CTextBuffer::ResetState()
{
    // ResetState treats the current text as saved. The undo list empties and the saved position is
    // 0, the same as the undo position, so the text counts as unmodified until the next edit.
    m_hasText = true;
    m_modified = false;
    m_undoRecords.clear();
    m_undoPos = 0;
    m_savedPos = 0;
    m_undoLimit = kUndoLimit;
    m_groupOpen = false;
    m_startGroup = false;
}

bool CTextBuffer::InitEmpty(int style)
{
    // Only a buffer without text (new, or after Clear) accepts this.
    if (m_hasText)
        return false;
    FreeLines();
    m_lines.push_back(Line{});
    // No bytes exist to detect a style from, so LineEndDetect and other out-of-range styles fall
    // back to CR LF.
    m_lineEndStyle = (style >= LineEndCrLf && style <= LineEndLf) ? style : LineEndCrLf;
    m_readOnly = false;
    ResetState();
    Notify(nullptr, UpdateReset, 0, 0);
    return true;
}

void CTextBuffer::Clear()
{
    FreeLines();
    m_undoRecords.clear();
    m_undoPos = 0;
    m_savedPos = 0;
    m_groupOpen = false;
    m_startGroup = false;
    // With m_hasText cleared, InitEmpty works again. Clear leaves m_modified, m_readOnly and the
    // line-end style as they were.
    m_hasText = false;
    Notify(nullptr, UpdateReset, 0, 0);
}

bool CTextBuffer::LoadFile(const std::string& path, int style)
{
    // O_NONBLOCK: a pipe without a writer is refused below instead of
    // blocking the open; it changes nothing for a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    // S_ISREG turns away directories, pipes and devices. Every failure here returns before the
    // current lines are touched.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    Block block;
    size_t size = 0;
    // st_size is only the starting capacity; ReadAll reads to end of file whatever the size.
    const bool read = ReadAll(fd, static_cast<size_t>(st.st_size), block, size);
    ::close(fd);
    if (!read)
        return false;

    // The old lines are replaced only once the whole file is in memory, so a failed read keeps
    // them.
    TakeBlock(std::move(block), size, style);
    // The file's read-only attribute: no owner write bit (which also holds
    // for root, who may write anything), or no right to write it.
    m_readOnly = !(st.st_mode & S_IWUSR) || ::access(path.c_str(), W_OK) != 0;
    // The views are told only after m_readOnly is set, so they see the final state.
    Notify(nullptr, UpdateReset, 0, 0);
    return true;
}

void CTextBuffer::LoadText(std::string_view bytes, int style)
{
    Block block = AllocateBlock(bytes.size() + 1);
    if (!bytes.empty())
        std::memcpy(block.get(), bytes.data(), bytes.size());
    TakeBlock(std::move(block), bytes.size(), style);
    m_readOnly = false;
    Notify(nullptr, UpdateReset, 0, 0);
}

// Splits a loaded block into lines that point into it.
void CTextBuffer::TakeBlock(Block block, size_t size, int style)
{
    const char* data = block.get();
    if (style < LineEndCrLf || style > LineEndLf)
        style = DetectLineEnd(data, size);

    // Every LF is looked at once: a partly matched end (a CR without LF
    // after it, an LF without the CR of "\n\r") stays text.
    FreeLines();
    // The reserve guesses one line per 32 bytes plus 16, capped at 2^24 entries: 3200 bytes
    // reserve 116 lines.
    m_lines.reserve(static_cast<size_t>(std::min<off_t>(static_cast<off_t>(size) / 32 + 16, 1 << 24)));
    const char* const end = data + size;
    const char* start = data;
    ForEachLineFeed(data, size, [&](const char* lf) {
        const char* textEnd = nullptr;
        const char* next = lf + 1;
        switch (style) {
        case LineEndCrLf:
            // lf > start keeps the CR inside the current line. A lone LF, or a CR elsewhere, stays
            // in the line's text.
            if (lf > start && lf[-1] == '\r')
                textEnd = lf - 1;
            break;
        case LineEndLfCr:
            // For LF CR, "a\n\rb\nc" gives "a" and "b\nc": the lone LF has no CR after it, so it
            // stays text. The next line starts past the CR.
            if (lf + 1 < end && lf[1] == '\r') {
                textEnd = lf;
                next = lf + 2;
            }
            break;
        default:
            // In LF style every LF ends a line.
            textEnd = lf;
            break;
        }
        if (textEnd) {
            m_lines.push_back(Line{const_cast<char*>(start), static_cast<int32_t>(textEnd - start), 0, 0});
            start = next;
        }
    });
    // The rest after the last line end is the final line, so text ending in a line end has an
    // empty last line and empty text has one empty line.
    m_lines.push_back(Line{const_cast<char*>(start), static_cast<int32_t>(end - start), 0, 0});
    // The block is stored only after every line points into it; FreeLines above has already
    // released the old block.
    m_block = std::move(block);

    m_lineEndStyle = style;
    ResetState();
}

std::string CTextBuffer::GetText(const char* lineEnd) const
{
    // Lines are empty only after Clear, or before any text was set.
    if (m_lines.empty())
        return {};
    return CopyRange(0, 0, LineCount() - 1, LineLength(LineCount() - 1), lineEnd);
}

std::string CTextBuffer::CopyRange(int startLine, int startChar, int endLine, int endChar, const char* lineEnd) const
{
    // A range with a bad position or with its start after its end gives an empty string; equal
    // positions also give an empty string.
    if (!ValidPos(startLine, startChar) || !ValidPos(endLine, endChar) ||
        std::make_pair(startLine, startChar) > std::make_pair(endLine, endChar))
        return {};
    const std::string_view sep = lineEnd ? lineEnd : "\r\n";
    if (startLine == endLine)
        return std::string(LineText(startLine).substr(static_cast<size_t>(startChar),
                                                       static_cast<size_t>(endChar - startChar)));
    // A range over several lines is the first line from startChar, each whole middle line, and the
    // end line up to endChar, with `sep` between them.
    std::string text(LineText(startLine).substr(static_cast<size_t>(startChar)));
    for (int i = startLine + 1; i < endLine; ++i) {
        text += sep;
        text += LineText(i);
    }
    text += sep;
    text += LineText(endLine).substr(0, static_cast<size_t>(endChar));
    return text;
}

// Line text = head + a + b. `head` is either the line's own start or text
// from elsewhere; `a` and `b` never point into the line's own allocation
// unless a new one is made, so they are copied before the old one goes.
void CTextBuffer::SetLine(Line& l, std::string_view head, std::string_view a, std::string_view b)
{
    const size_t length = head.size() + a.size() + b.size();
    auto inside = [&l](std::string_view part) {
        // inside() tells whether a part lies in the line's own heap array; for a loaded line alloc
        // is 0, so nothing is inside.
        return !part.empty() && part.data() >= l.text && part.data() < l.text + l.alloc;
    };
    // Writing in place needs four things: a line that owns its array, a length strictly below
    // alloc, a head already at the array's start, and parts that do not overlap it. With alloc 32
    // and lengths 5 + 3 + 10 = 18, a and b are written at offsets 5 and 8.
    if (l.alloc > 0 && length < static_cast<size_t>(l.alloc) && (head.empty() || head.data() == l.text) &&
        !inside(a) && !inside(b)) {
        if (!a.empty())
            std::memcpy(l.text + head.size(), a.data(), a.size());
        if (!b.empty())
            std::memcpy(l.text + head.size() + a.size(), b.data(), b.size());
        l.length = static_cast<int32_t>(length);
        return;
    }
    // The size rounds up to the next multiple of 16 strictly above the length and never drops
    // below the old alloc: 18 gives 32 and 32 gives 48.
    const int32_t alloc = std::max<int32_t>(static_cast<int32_t>((length / 16 + 1) * 16), l.alloc);
    char* text = new char[static_cast<size_t>(alloc)];
    if (!head.empty())
        std::memcpy(text, head.data(), head.size());
    if (!a.empty())
        std::memcpy(text + head.size(), a.data(), a.size());
    if (!b.empty())
        std::memcpy(text + head.size() + a.size(), b.data(), b.size());
    // The old array is freed only after the copies, since head may point into it. A loaded line
    // gets its first array here, so the owned count grows.
    if (l.alloc > 0)
        delete[] l.text;
    else
        ++m_ownedLines;
    l.text = text;
    l.length = static_cast<int32_t>(length);
    l.alloc = alloc;
}

void CTextBuffer::InsertPieces(ITextBufferView* view, int line, int ch, const std::vector<std::string_view>& pieces,
                               int& endLine, int& endChar)
{
    Line& target = m_lines[static_cast<size_t>(line)];
    const std::string_view head(target.text ? target.text : "", static_cast<size_t>(ch));
    if (pieces.size() == 1) {
        // The tail is copied into a string because SetLine may write over it or free it. For
        // "hello" with ch 2 and "XY" the result is "heXYllo", ending at (line, 4).
        const std::string tail(target.text ? target.text + ch : "", static_cast<size_t>(target.length - ch));
        SetLine(target, head, pieces[0], tail);
        endLine = line;
        endChar = ch + static_cast<int>(pieces[0].size());
        Notify(view, UpdateLine, 0, line);
    } else {
        const std::string tail(target.text ? target.text + ch : "", static_cast<size_t>(target.length - ch));
        // The target keeps its head plus the first piece. Each added line, with alloc 0, gets a
        // new array from SetLine, and the last one also takes the tail: "hello" at 2 with "A", "B"
        // gives "heA" and "Bllo", ending at (line + 1, 1).
        SetLine(target, head, pieces[0], {});
        std::vector<Line> added(pieces.size() - 1);
        for (size_t i = 1; i < pieces.size(); ++i)
            SetLine(added[i - 1], pieces[i], i + 1 == pieces.size() ? std::string_view(tail) : std::string_view(), {});
        // Split at its start, a line's flags go with its text to the last line.
        if (ch == 0) {
            added.back().flags = target.flags;
            target.flags = 0;
        }
        // The added lines go right after the target, which shifts every later line, hence
        // UpdateLinesFrom.
        m_lines.insert(m_lines.begin() + line + 1, added.begin(), added.end());
        endLine = line + static_cast<int>(pieces.size()) - 1;
        endChar = static_cast<int>(pieces.back().size());
        Notify(view, UpdateLinesFrom, 0, line);
    }
    m_modified = true;
}

void CTextBuffer::DeleteRaw(ITextBufferView* view, int startLine, int startChar, int endLine, int endChar)
{
    Line& first = m_lines[static_cast<size_t>(startLine)];
    const std::string_view head(first.text ? first.text : "", static_cast<size_t>(startChar));
    const Line& last = m_lines[static_cast<size_t>(endLine)];
    // The tail is copied out of the end line before that line is freed and erased below.
    const std::string tail(last.text ? last.text + endChar : "", static_cast<size_t>(last.length - endChar));
    // A join from the start of a line leaves only the end line's text: its flags stay with it.
    if (endLine > startLine && startChar == 0)
        first.flags = last.flags;
    SetLine(first, head, tail, {});
    if (endLine > startLine) {
        for (int i = startLine + 1; i <= endLine; ++i) {
            // Only lines that own heap text are freed; slices of the block stay in it.
            if (m_lines[static_cast<size_t>(i)].alloc > 0) {
                delete[] m_lines[static_cast<size_t>(i)].text;
                --m_ownedLines;
            }
        }
        m_lines.erase(m_lines.begin() + startLine + 1, m_lines.begin() + endLine + 1);
        Notify(view, UpdateLinesFrom, 0, startLine);
    } else {
        Notify(view, UpdateLine, 0, startLine);
    }
    m_modified = true;
}

bool CTextBuffer::Insert(ITextBufferView* view, int line, int ch, std::string_view text, int& endLine, int& endChar,
                         int action)
{
    if (m_readOnly || !ValidPos(line, ch))
        return false;
    const std::string own(text); // the caller's text may be a view of a line this changes
    const std::vector<std::string_view> pieces = SplitAtBreaks(own);
    // The edit is made first; the pieces still view `own`, which lives until the record holds its
    // own copy.
    InsertPieces(view, line, ch, pieces, endLine, endChar);
    std::vector<uint32_t> breaks;
    // The stored text joins the pieces with CR LF whatever the buffer's style, and `breaks` lets
    // Redo split it back into the same pieces.
    std::string stored = JoinPieces(pieces, breaks);
    const bool ownGroup = !m_groupOpen;
    // With no group open, this record forms its own group: OpenGroup(false) marks it as a group
    // start, and CloseGroup(nullptr) tells no view.
    if (ownGroup)
        OpenGroup(false);
    AddUndoRecord(true, line, ch, endLine, endChar, std::move(stored), std::move(breaks), action);
    if (ownGroup)
        CloseGroup(nullptr);
    return true;
}

bool CTextBuffer::Delete(ITextBufferView* view, int startLine, int startChar, int endLine, int endChar, int action)
{
    // Unlike CopyRange, an empty range (start equal to end) is refused.
    if (m_readOnly || !ValidPos(startLine, startChar) || !ValidPos(endLine, endChar) ||
        std::make_pair(startLine, startChar) >= std::make_pair(endLine, endChar))
        return false;
    // The text is copied before DeleteRaw removes it; Undo inserts it back.
    std::string text = CopyRange(startLine, startChar, endLine, endChar, "\r\n");
    std::vector<uint32_t> breaks;
    if (endLine > startLine) {
        // The joins sit after each whole line of the range.
        uint32_t at = static_cast<uint32_t>(LineLength(startLine) - startChar);
        for (int i = startLine + 1; i <= endLine; ++i) {
            breaks.push_back(at);
            at += 2 + static_cast<uint32_t>(LineLength(i));
        }
    }
    DeleteRaw(view, startLine, startChar, endLine, endChar);
    const bool own = !m_groupOpen;
    if (own)
        OpenGroup(false);
    AddUndoRecord(false, startLine, startChar, endLine, endChar, std::move(text), std::move(breaks), action);
    if (own)
        CloseGroup(nullptr);
    return true;
}

void CTextBuffer::AddUndoRecord(bool insert, int startLine, int startChar, int endLine, int endChar, std::string text,
                                std::vector<uint32_t> breaks, int action)
{
    // A new record drops every redo record past the current position.
    m_undoRecords.erase(m_undoRecords.begin() + m_undoPos, m_undoRecords.end());
    if (m_savedPos > m_undoPos)
        m_savedPos = -1; // the saved state was in the redo part just dropped
    if (static_cast<int>(m_undoRecords.size()) >= m_undoLimit && !m_undoRecords.empty()) {
        // Drop the oldest whole group.
        size_t n = 1;
        while (n < m_undoRecords.size() && !(m_undoRecords[n].flags & kGroupStart))
            ++n;
        m_undoRecords.erase(m_undoRecords.begin(), m_undoRecords.begin() + static_cast<ptrdiff_t>(n));
        m_savedPos = m_savedPos >= static_cast<int>(n) ? m_savedPos - static_cast<int>(n) : -1;
    }
    UndoRecord r;
    r.flags = insert ? kInsertRecord : 0;
    // Only the first record after a group is opened takes kGroupStart, so the later records of the
    // group join it.
    if (m_startGroup) {
        r.flags |= kGroupStart;
        m_startGroup = false;
    }
    r.startLine = startLine;
    r.startChar = startChar;
    r.endLine = endLine;
    r.endChar = endChar;
    r.action = action;
    r.text = std::move(text);
    r.breaks = std::move(breaks);
    m_undoRecords.push_back(std::move(r));
    // The position moves past the new record, leaving nothing to redo.
    m_undoPos = static_cast<int>(m_undoRecords.size());
}

void CTextBuffer::OpenGroup(bool merge)
{
    m_groupOpen = true;
    // With merge, the next record continues the group before it, overriding a start set by
    // CloseGroup; at position 0 there is no such group, so a new one starts.
    m_startGroup = m_undoPos == 0 || !merge;
}

void CTextBuffer::CloseGroup(ITextBufferView* view)
{
    // Only a close with a view marks the next record as a group start and reports the newest
    // record's action and text to that view.
    if (view && !m_undoRecords.empty()) {
        m_startGroup = true;
        const UndoRecord& last = m_undoRecords.back();
        view->OnEditGroupClosed(last.action, last.text);
    }
    m_groupOpen = false;
}

bool CTextBuffer::Undo(int& line, int& ch)
{
    if (m_readOnly || !CanUndo())
        return false;
    for (;;) {
        // Records are undone from newest to oldest: an insertion is removed by its range and a
        // deletion is inserted back from its pieces. The loop stops after a group-start record or
        // at the first record.
        const UndoRecord& r = m_undoRecords[static_cast<size_t>(--m_undoPos)];
        if (r.flags & kInsertRecord) {
            DeleteRaw(nullptr, r.startLine, r.startChar, r.endLine, r.endChar);
            line = r.startLine;
            ch = r.startChar;
        } else {
            InsertPieces(nullptr, r.startLine, r.startChar, SplitAtOffsets(r.text, r.breaks), line, ch);
        }
        if ((r.flags & kGroupStart) || m_undoPos == 0)
            break;
    }
    // The text counts as unmodified only at the saved position; a saved position of -1 never
    // matches.
    m_modified = m_undoPos != m_savedPos;
    return true;
}

bool CTextBuffer::Redo(int& line, int& ch)
{
    if (m_readOnly || !CanRedo())
        return false;
    const int count = static_cast<int>(m_undoRecords.size());
    do {
        // Records are reapplied from the position up to the next group start or the end, and the
        // caret ends where the last one leaves it. With [start "a", "b", start "c"] at 3, Undo
        // removes "c", and Redo puts it back.
        const UndoRecord& r = m_undoRecords[static_cast<size_t>(m_undoPos++)];
        if (r.flags & kInsertRecord) {
            InsertPieces(nullptr, r.startLine, r.startChar, SplitAtOffsets(r.text, r.breaks), line, ch);
        } else {
            DeleteRaw(nullptr, r.startLine, r.startChar, r.endLine, r.endChar);
            line = r.startLine;
            ch = r.startChar;
        }
    } while (m_undoPos < count && !(m_undoRecords[static_cast<size_t>(m_undoPos)].flags & kGroupStart));
    m_modified = m_undoPos != m_savedPos;
    return true;
}

bool CTextBuffer::UndoLabel(std::string& text) const
{
    text.clear();
    if (!CanUndo())
        return false;
    int i = m_undoPos - 1;
    // The walk goes back from the last applied record to its group's start, whose action names the
    // group.
    while (i > 0 && !(m_undoRecords[static_cast<size_t>(i)].flags & kGroupStart))
        --i;
    const char* name = TextActionDescription(m_undoRecords[static_cast<size_t>(i)].action);
    if (name)
        text = name;
    return name != nullptr;
}

bool CTextBuffer::RedoLabel(std::string& text) const
{
    text.clear();
    if (!CanRedo())
        return false;
    // The record at the position always begins the group that Redo would apply.
    const char* name = TextActionDescription(m_undoRecords[static_cast<size_t>(m_undoPos)].action);
    if (name)
        text = name;
    return name != nullptr;
}

bool CTextBuffer::SetFlag(int line, uint32_t flag, bool set, bool exclusive)
{
    // Only a single bit passes: flag & (flag - 1) is zero only for powers of two, so 0x6 is
    // refused.
    if (flag == 0 || (flag & (flag - 1)) != 0)
        return false;
    if (line == -1)
        line = FindFlag(flag);
    if (line < 0 || line >= LineCount())
        return false;
    Line& l = m_lines[static_cast<size_t>(line)];
    const uint32_t before = l.flags;
    l.flags = set ? (l.flags | flag) : (l.flags & ~flag);
    if (set && exclusive) {
        for (int i = 0; i < LineCount(); ++i) {
            // Only the first other line found loses the flag, since the loop breaks there.
            if (i != line && (m_lines[static_cast<size_t>(i)].flags & flag)) {
                m_lines[static_cast<size_t>(i)].flags &= ~flag;
                Notify(nullptr, UpdateFlags, flag, i);
                break;
            }
        }
    }
    // Views hear of the line only if its bits really changed.
    if (l.flags != before)
        Notify(nullptr, UpdateFlags, flag, line);
    return true;
}

int CTextBuffer::FindFlag(uint32_t flag) const
{
    for (int i = 0; i < LineCount(); ++i)
        if (m_lines[static_cast<size_t>(i)].flags & flag)
            return i;
    return -1;
}

int CTextBuffer::NextMarkedLine(int line) const
{
    const int n = LineCount();
    for (int k = 1; k <= n; ++k) {
        // The double modulo keeps the index between 0 and n - 1. k runs up to n, so the line
        // itself is checked last. With no lines the loop never runs and -1 is returned.
        const int i = ((line + k) % n + n) % n;
        if (m_lines[static_cast<size_t>(i)].flags & kBookmarkFlag)
            return i;
    }
    return -1;
}

int CTextBuffer::PrevMarkedLine(int line) const
{
    const int n = LineCount();
    for (int k = 1; k <= n; ++k) {
        const int i = ((line - k) % n + n) % n;
        if (m_lines[static_cast<size_t>(i)].flags & kBookmarkFlag)
            return i;
    }
    return -1;
}

void CTextBuffer::Attach(ITextBufferView* view)
{
    // Null views and views already attached are ignored, so a view hears each update once.
    if (view && std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.push_back(view);
}

void CTextBuffer::Detach(ITextBufferView* view)
{
    // A view that is not attached is ignored.
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

void CTextBuffer::Notify(ITextBufferView* source, unsigned hint, uint32_t flags, int line)
{
    // A copy: a view may detach itself while it is told.
    const std::vector<ITextBufferView*> views = m_views;
    // Every view is told, the source included; `source` lets a view tell its own edits from
    // others'.
    for (ITextBufferView* v : views)
        v->OnBufferUpdate(source, hint, flags, line);
}
