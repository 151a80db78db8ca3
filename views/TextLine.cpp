/*
 * Converts a line's UTF-8 bytes into the string the views draw and, on request, a map from each
 * byte to its visual column. Small helpers classify word bytes and fold ASCII case.
 */
#include "views/TextLine.h"

#include <cctype>
#include <string>

namespace textline {

bool IsWordChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    // Bytes of 0x80 and above count as word bytes, so each byte of a multibyte UTF-8 character
    // joins a word.
    return std::isalnum(u) || c == '_' || u >= 0x80;
}

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

QString ExpandLine(std::string_view text, int tabSize, std::vector<int>* column)
{
    std::string out;
    out.reserve(text.size() + 8);
    int col = 0;
    if (column)
        column->assign(text.size() + 1, 0);
    for (size_t i = 0; i < text.size(); ++i) {
        if (column)
            (*column)[i] = col;
        const char c = text[i];
        if (c == '\t') {
            // With tabSize 4, "a\tb" gives columns 0, 1, 4, 5 and shows as a, three blanks, b.
            // tabSize must be above zero, as it divides here.
            const int next = (col / tabSize + 1) * tabSize;
            out.append(static_cast<size_t>(next - col), ' ');
            col = next;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            out += "\xE2\x90";                       // U+2400 + c: the control picture
            out += static_cast<char>(0x80 + c);
            ++col;
        } else {
            out += c;
            if (!IsContinuation(c))
                ++col;
        }
    }
    if (column)
        (*column)[text.size()] = col;
    return QString::fromUtf8(out);
}

} // namespace textline
