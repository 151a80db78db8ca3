#pragma once
// Colouring of HTML source, one line at a time: tags, attribute names,
// attribute values, comments, character references and script bodies. The
// state at the end of a line (inside a comment, a quoted value, a tag, a
// script) is the state the next line starts in, so a view keeps one byte per
// line and re-scans only from the first changed line. No toolkit.

#include <cstdint>
#include <string_view>
#include <vector>

enum class HtmlToken : uint8_t { Tag, AttributeName, AttributeValue, Comment, Script, Entity };

struct HtmlSpan {
    int start;  // byte offset in the line
    int length; // bytes
    HtmlToken token;
};

// State between lines: kHtmlText at the start of a file.
using HtmlState = uint8_t;
constexpr HtmlState kHtmlText = 0;

// Appends the spans of `line` to `spans` (in order, not overlapping) and
// returns the state the next line starts in.
HtmlState HighlightHtmlLine(std::string_view line, HtmlState state, std::vector<HtmlSpan>& spans);
