#pragma once
// Bytes of a line as the text views see them: UTF-8 characters, words,
// ASCII case folding, and the shown form with tabs expanded.

#include <QString>

#include <string_view>
#include <vector>

namespace textline {

inline bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
bool IsWordChar(char c);
char Lower(char c);
// The line as shown: tabs expanded, control characters as their pictures.
// `column` gets the visual column of every byte (and one past the end).
QString ExpandLine(std::string_view text, int tabSize, std::vector<int>* column);

} // namespace textline
