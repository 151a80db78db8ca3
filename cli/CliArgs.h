#pragma once
// Reading the values of vesper-cli's options: numbers, sizes, colours,
// on/off switches and page kinds. Each parser is strict (the whole text must
// match) and leaves its output alone on failure.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesper::cli {

// A decimal int, optionally signed; nothing else around it.
bool ParseInt(const std::string& text, int& out);
// "WxH" split at its 'x' (either case); false without one. The parts are
// checked separately (ParseInt), as the program checks its two fields.
bool SplitSize(const std::string& text, std::string& width, std::string& height);
// "#RRGGBB" (hex, either case) as the stored 0x00BBGGRR.
bool ParseColour(const std::string& text, uint32_t& out);
// "on"/"off" (also "1"/"0").
bool ParseOnOff(const std::string& text, bool& out);
// "slideshow" ... "audio" or 0 to 4; NoKind (-1) otherwise.
int ParseKind(const std::string& text);
// The user-facing name of a kind ("slideshow" ...).
const char* KindName(int kind);

// Options that take one value each: "--name VALUE". Scans `args` from
// `start`; an option given twice keeps its last value. Anything that is not
// a known option goes to `rest`. False (a usage error) for an option
// without its value.
struct ValueOption {
    const char* name;
    std::optional<std::string>* value;
};
bool ScanOptions(const std::vector<std::string>& args, size_t start,
                 const std::vector<ValueOption>& options, std::vector<std::string>& rest);

// A value that would break a line of a settings file or of the page.
bool HasControlChars(const std::string& text);

} // namespace vesper::cli
