/*
 * Strict parsers for the values of command-line options, plus a scanner that collects "--name
 * VALUE" pairs into optional strings and passes every other argument through. Each parser checks
 * the whole text and writes its output only after it has accepted it.
 */
#include "cli/CliArgs.h"

#include <cerrno>
#include <cstdlib>

namespace vesper::cli {

bool ParseInt(const std::string& text, int& out)
{
    // strtol itself skips leading whitespace, so without this check " 5" would be accepted.
    if (text.empty() || text.find_first_of(" \t\n") != std::string::npos)
        return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    // A non-zero *end means trailing characters, as in "12a". ERANGE catches overflow of long. The
    // explicit bounds catch values that fit a 64-bit long but not an int, such as "3000000000".
    if (*end || errno == ERANGE || v < -2147483647L - 1 || v > 2147483647L)
        return false;
    out = static_cast<int>(v);
    return true;
}

bool SplitSize(const std::string& text, std::string& width, std::string& height)
{
    // The text is split at the first x of either case: "100x" gives an empty height, which
    // ParseInt later refuses, and "10x20x30" gives the height "20x30".
    size_t x = text.find_first_of("xX");
    if (x == std::string::npos)
        return false;
    width = text.substr(0, x);
    height = text.substr(x + 1);
    return true;
}

bool ParseColour(const std::string& text, uint32_t& out)
{
    if (text.size() != 7 || text[0] != '#')
        return false;
    uint32_t rgb = 0;
    for (size_t i = 1; i < 7; ++i) {
        char c = text[i];
        int d = c >= '0' && c <= '9' ? c - '0'
              : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0)
            return false;
        // Each digit shifts in four bits, so after six digits "#FF8000" holds 0xFF8000, and
        // swapping the outer bytes below stores 0x0080FF.
        rgb = rgb << 4 | static_cast<uint32_t>(d);
    }
    // #RRGGBB is written red first; the stored value holds red lowest.
    out = (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
    return true;
}

bool ParseOnOff(const std::string& text, bool& out)
{
    // Only these exact spellings are accepted; "On" or "yes" is refused.
    if (text == "on" || text == "1")
        out = true;
    else if (text == "off" || text == "0")
        out = false;
    else
        return false;
    return true;
}

namespace {
// A name's position in this list is its kind number.
const char* const kKindNames[] = {"slideshow", "banner", "panorama", "motion", "audio"};
}

int ParseKind(const std::string& text)
{
    // A name or its decimal number matches; "05" does not, because it differs from to_string(5).
    for (int k = 0; k < 5; ++k)
        if (text == kKindNames[k] || text == std::to_string(k))
            return k;
    return -1;
}

const char* KindName(int kind) { return kind >= 0 && kind < 5 ? kKindNames[kind] : "?"; }

bool ScanOptions(const std::vector<std::string>& args, size_t start,
                 const std::vector<ValueOption>& options, std::vector<std::string>& rest)
{
    // Only an exact match counts, so "--text=hi" goes to rest. If two entries share a name, the
    // later one wins. The next argument is taken as the value even when it begins with "--".
    // Values already written stay written when a later option lacks its value.
    for (size_t i = start; i < args.size(); ++i) {
        const ValueOption* known = nullptr;
        for (const ValueOption& o : options)
            if (args[i] == o.name)
                known = &o;
        if (!known) {
            rest.push_back(args[i]);
            continue;
        }
        if (i + 1 >= args.size())
            return false;
        *known->value = args[++i];
    }
    return true;
}

bool HasControlChars(const std::string& text)
{
    // Tab, newline, carriage return and DEL count as control characters; bytes from 0x80 up pass,
    // so UTF-8 text is accepted.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F)
            return true;
    return false;
}

} // namespace vesper::cli
