/*
 * Scans one line of HTML into coloured spans with a small state machine. HighlightHtmlLine
 * dispatches on the state the line starts in, and a Scanner holding the line, a cursor and the
 * output vector works through comments, quoted values, tag insides, script bodies and plain text.
 * Each step moves pos forward and returns the state in which the next step, or the next line,
 * resumes. The script flag is carried through a tag, so that tag's closing '>' leads into a script
 * body.
 */
#include "views/HtmlHighlighter.h"

#include <cctype>

namespace {

// Low bits: where the scanner is; kScriptFlag: the open tag is <script>, so
// its end leads into a script body.
enum : uint8_t { InText = 0, InTag = 1, InDoubleQuoted = 2, InSingleQuoted = 3, InComment = 4, InScript = 5 };
// kWhere masks the low three bits, which hold the position, and kScriptFlag sits above them. A
// <script tag whose line ends inside a double-quoted value is stored as 2 | 8 = 10, and 10 &
// kWhere gives back 2.
constexpr uint8_t kWhere = 0x7;
constexpr uint8_t kScriptFlag = 0x8;

// Bytes 0x80 and up count as name characters, so a name written in UTF-8 stays one span.
bool IsNameChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '-' || c == '_' || c == ':' || c == '.' || u >= 0x80;
}

// Only the text side is lowered, so word must be given in lower case.
bool StartsWithNoCase(std::string_view text, size_t at, std::string_view word)
{
    if (text.size() - at < word.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i])
            return false;
    return true;
}

// Used to find the end of a script body, so "</SCRIPT" ends it as well as "</script"; returns npos
// when the line has no match.
size_t FindNoCase(std::string_view text, size_t from, std::string_view word)
{
    for (size_t i = from; i + word.size() <= text.size(); ++i)
        if (StartsWithNoCase(text, i, word))
            return i;
    return std::string_view::npos;
}

// pos only moves forward, and every span starts at or after it, so spans come out in order and do
// not overlap.
struct Scanner {
    std::string_view line;
    std::vector<HtmlSpan>& spans;
    size_t pos = 0;

    void Add(size_t start, size_t end, HtmlToken token)
    {
        // Empty ranges are dropped, so a caller may add a span that holds nothing, such as the
        // value after an '=' that is directly followed by a quote.
        if (end > start)
            spans.push_back({static_cast<int>(start), static_cast<int>(end - start), token});
    }

    // Up to and including `close`; false when the line ends first.
    bool Until(std::string_view close, HtmlToken token)
    {
        const size_t start = pos;
        const size_t at = line.find(close, pos);
        // When close is missing, the rest of the line joins the span and the caller keeps its
        // state for the next line.
        pos = at == std::string_view::npos ? line.size() : at + close.size();
        Add(start, pos, token);
        return at != std::string_view::npos;
    }

    // "<name" or "</name" at pos; returns the state inside the tag.
    uint8_t OpenTag()
    {
        // pos is at '<'. The tag span covers '<', an optional '/' and the name, which may be empty
        // as in "<!DOCTYPE"; the word that follows is then read as an attribute name.
        const size_t start = pos++;
        const bool closing = pos < line.size() && line[pos] == '/';
        if (closing)
            ++pos;
        const size_t nameStart = pos;
        while (pos < line.size() && IsNameChar(line[pos]))
            ++pos;
        Add(start, pos, HtmlToken::Tag);
        // Only an opening tag whose name is exactly six bytes matching "script" sets the flag:
        // "<Script>" does, while "</script>" and "<scripts>" do not.
        const bool script = !closing && pos - nameStart == 6 && StartsWithNoCase(line, nameStart, "script");
        return InTag | (script ? kScriptFlag : 0);
    }

    uint8_t InsideTag(uint8_t state)
    {
        while (pos < line.size()) {
            const char c = line[pos];
            // Only a plain '>' of a flagged tag starts a script body, so a self-closing
            // "<script/>" goes back to text.
            if (c == '>' || (c == '/' && pos + 1 < line.size() && line[pos + 1] == '>')) {
                const size_t start = pos;
                pos += c == '>' ? 1 : 2;
                Add(start, pos, HtmlToken::Tag);
                return ((state & kScriptFlag) && c == '>') ? InScript : InText;
            }
            if (c == '"' || c == '\'') {
                ++pos;
                const size_t start = pos - 1;
                // A quoted value runs from its quote to the next matching quote, both included. If
                // the line ends first, the quoted state keeps the script flag.
                const size_t at = line.find(c, pos);
                pos = at == std::string_view::npos ? line.size() : at + 1;
                Add(start, pos, HtmlToken::AttributeValue);
                if (at == std::string_view::npos)
                    return (c == '"' ? InDoubleQuoted : InSingleQuoted) | (state & kScriptFlag);
                continue;
            }
            if (c == '=') {
                ++pos;
                const size_t start = pos;
                // A '/' is taken into an unquoted value, so in "a=b/>" the value is "b/" and the
                // '>' then closes the tag.
                while (pos < line.size() && !std::isspace(static_cast<unsigned char>(line[pos])) &&
                       line[pos] != '>' && line[pos] != '"' && line[pos] != '\'')
                    ++pos;
                Add(start, pos, HtmlToken::AttributeValue); // an unquoted value
                continue;
            }
            if (IsNameChar(c)) {
                const size_t start = pos;
                while (pos < line.size() && IsNameChar(line[pos]))
                    ++pos;
                Add(start, pos, HtmlToken::AttributeName);
                continue;
            }
            ++pos;
        }
        // Reached only when the line ends inside the tag; the flag is kept for the next line.
        return state;
    }

    uint8_t InsideText()
    {
        while (pos < line.size()) {
            const char c = line[pos];
            if (c == '<' && line.compare(pos, 4, "<!--") == 0) {
                if (!Until("-->", HtmlToken::Comment))
                    return InComment;
                continue;
            }
            // A '<' opens a tag only before a letter, '/', '!' or '?', so text such as "a < b"
            // gets no span.
            if (c == '<' && pos + 1 < line.size() &&
                (std::isalpha(static_cast<unsigned char>(line[pos + 1])) || line[pos + 1] == '/' ||
                 line[pos + 1] == '!' || line[pos + 1] == '?')) {
                const uint8_t state = InsideTag(OpenTag());
                if (state != InText)
                    return state;
                continue;
            }
            if (c == '&') {
                size_t end = pos + 1;
                // A reference is '&', one to eleven letters, digits or '#', then ';'. For "&amp;"
                // at 0, end stops at the ';' at 4 and the span is 0..5; "&;" is left as text.
                while (end < line.size() && end - pos < 12 && (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '#'))
                    ++end;
                if (end < line.size() && line[end] == ';' && end > pos + 1) {
                    Add(pos, end + 1, HtmlToken::Entity);
                    pos = end + 1;
                    continue;
                }
            }
            ++pos;
        }
        return InText;
    }
};

} // namespace

// An empty line returns its start state unchanged, as every case finds nothing to scan and
// returns.
HtmlState HighlightHtmlLine(std::string_view line, HtmlState state, std::vector<HtmlSpan>& spans)
{
    Scanner s{line, spans};
    uint8_t st = state;
    while (true) {
        switch (st & kWhere) {
        case InComment:
            if (!s.Until("-->", HtmlToken::Comment))
                return InComment;
            st = InText;
            break;
        case InDoubleQuoted:
        case InSingleQuoted:
            if (!s.Until((st & kWhere) == InDoubleQuoted ? "\"" : "'", HtmlToken::AttributeValue))
                return st;
            st = InTag | (st & kScriptFlag);
            break;
        case InTag:
            st = s.InsideTag(st);
            if ((st & kWhere) == InTag || s.pos >= line.size())
                return st;
            break;
        case InScript: {
            const size_t end = FindNoCase(line, s.pos, "</script");
            // The body up to "</script", or up to the line end, is one Script span. The closing
            // tag carries no flag, so it leads back to text.
            s.Add(s.pos, end == std::string_view::npos ? line.size() : end, HtmlToken::Script);
            if (end == std::string_view::npos)
                return InScript;
            s.pos = end;
            st = s.InsideTag(s.OpenTag());
            if (s.pos >= line.size())
                return st;
            break;
        }
        // Any other low-bit value, InText included, is scanned as text.
        default:
            st = s.InsideText();
            if (st == InText || s.pos >= line.size())
                return st;
            break;
        }
    }
}
