// Any bytes as a text file: loaded with each line-end style, coloured as
// HTML line by line, then edited from the input's first bytes; undoing every
// edit must give the loaded text back exactly, and redoing them the edited one.
#include "editor/TextBuffer.h"
#include "views/HtmlHighlighter.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (int style = LineEndDetect; style <= LineEndLf; ++style) {
        CTextBuffer b;
        b.LoadText(bytes, style);
        std::vector<HtmlSpan> spans;
        HtmlState state = kHtmlText;
        for (int i = 0; i < b.LineCount(); ++i) {
            spans.clear();
            state = HighlightHtmlLine(b.LineText(i), state, spans);
            int end = 0;
            for (const HtmlSpan& s : spans) {
                if (s.start < end || s.length <= 0 || s.start + s.length > b.LineLength(i))
                    std::abort(); // spans in order, inside the line
                end = s.start + s.length;
            }
        }
        const std::string loaded = b.GetText();

        // Up to eight edits, positions taken from the input.
        size_t k = 0;
        auto next = [&] { return k < size ? data[k++] : 0; };
        for (int n = 0; n < 8 && k + 4 <= size; ++n) {
            const int line = next() % b.LineCount();
            const int ch = next() % (b.LineLength(line) + 1);
            const int op = next();
            if (op & 1) {
                const std::string text = std::string(bytes.substr(k, op % 5));
                int l, c;
                b.Insert(nullptr, line, ch, text, l, c, ActionTyping);
            } else {
                const int endLine = std::min(b.LineCount() - 1, line + (op >> 6));
                const int endCh = std::min(b.LineLength(endLine), ch + (next() % 7));
                if (endLine > line || endCh > ch)
                    b.Delete(nullptr, line, ch, endLine, endCh, ActionDelete);
            }
        }
        const std::string edited = b.GetText();
        int l, c;
        while (b.CanUndo())
            b.Undo(l, c);
        if (b.GetText() != loaded)
            std::abort();
        while (b.CanRedo())
            b.Redo(l, c);
        if (b.GetText() != edited)
            std::abort();
    }
    return 0;
}
