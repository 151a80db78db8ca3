// vesper-cli info PROJECT.vsr: every stored field as one JSON object.
#include "cli/CliContext.h"

#include "common/Paths.h"
#include "common/TextFile.h"
#include "document/ProjectFile.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace vesper::cli {
namespace {

// Stored bytes as a JSON string: valid UTF-8 passes, any other byte is
// taken as Latin-1 so that nothing is lost or rejected.
void JsonString(std::string& out, const std::string& s)
{
    out += '"';
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size();
    for (size_t i = 0; i < n;) {
        unsigned char c = p[i];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
            ++i;
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
            ++i;
        } else if (c < 0x80) {
            out += char(c);
            ++i;
        } else {
            // The lead byte sets the sequence length: 110xxxxx gives 2, 1110xxxx gives 3 and
            // 11110xxx gives 4. A stray continuation byte (10xxxxxx) or a byte from 0xF8 up gives
            // 0, which makes the sequence invalid.
            size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
            // A lead byte of 0xC0 or 0xC1 could only start an overlong two-byte form, and one
            // above 0xF4 would encode past U+10FFFF. A sequence cut off by the end of the string
            // also fails here, through the i + len <= n test.
            bool valid = len && i + len <= n && c >= 0xC2 && c <= 0xF4;
            for (size_t k = 1; valid && k < len; ++k)
                valid = (p[i + k] & 0xC0) == 0x80;
            // No overlong forms, no surrogates, nothing above U+10FFFF.
            if (valid && len > 2) {
                unsigned char c1 = p[i + 1];
                valid = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0) &&
                        !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90);
            }
            if (valid) {
                // A valid sequence is copied byte for byte, and i moves past all of it.
                out.append(s, i, len);
                i += len;
            } else {
                // A byte from an invalid sequence is re-encoded as the Latin-1 character of that
                // value, and only that one byte is consumed. For example, 0xE9 becomes 0xC3 0xA9,
                // since 0xE9 >> 6 is 3 and 0xE9 & 0x3F is 0x29.
                out += char(0xC0 | (c >> 6));
                out += char(0x80 | (c & 0x3F));
                ++i;
            }
        }
    }
    out += '"';
}

// Builds compact JSON text in out. m_needComma records whether the current object or array already
// holds a value, so the next key or nested Open is preceded by a comma.
class Json {
public:
    std::string out;
    void Key(const char* k)
    {
        if (m_needComma)
            out += ',';
        JsonString(out, k);
        out += ':';
        // A value written right after a key must not get a comma before it, so the flag is cleared
        // here.
        m_needComma = false;
    }
    void Int(const char* k, long long v) { Key(k); out += std::to_string(v); m_needComma = true; }
    void Str(const char* k, const std::string& v) { Key(k); JsonString(out, v); m_needComma = true; }
    void Double(const char* k, double v)
    {
        Key(k);
        if (!std::isfinite(v)) {
            out += "null"; // JSON has no NaN or infinity
        } else {
            char buf[32];
            // With no format argument, to_chars writes the shortest form that reads back as the
            // same double, which fits well within 32 characters.
            auto r = std::to_chars(buf, buf + sizeof buf, v);
            out.append(buf, r.ptr);
        }
        m_needComma = true;
    }
    void Ints(const char* k, std::initializer_list<long long> v)
    {
        Key(k);
        out += '[';
        bool first = true;
        for (long long x : v) {
            if (!first)
                out += ',';
            out += std::to_string(x);
            first = false;
        }
        out += ']';
        m_needComma = true;
    }
    // A nested object or array that follows a sibling gets its comma here. For example, the second
    // entry of "items" starts with ",{".
    void Open(char c) { if (m_needComma) out += ','; out += c; m_needComma = false; }
    // Closing counts as one finished value, so a sibling that follows gets a comma.
    void Close(char c) { out += c; m_needComma = true; }

private:
    bool m_needComma = false;
};

// Fields come out in a fixed order: the project settings, then "items", with each entry holding
// its own "hotspots" array.
std::string ProjectJson(const CVesperAuthorDoc& d)
{
    Json j;
    j.Open('{');
    j.Int("kind", d.m_kind);
    j.Str("browseFolder", d.m_browseFolder);
    j.Int("current", d.m_current);
    j.Int("previous", d.m_previous);
    j.Str("serverUrl", d.m_serverUrl);
    j.Str("imagePath", d.m_imagePath);
    j.Str("appletDir", d.m_appletDir);
    j.Str("htmlPath", d.m_htmlPath);
    j.Str("bgAudioDir", d.m_bgAudioDir);
    j.Str("bgAudioFile", d.m_bgAudioFile);
    j.Int("viewItem", d.m_viewItem);
    j.Int("appletWidth", d.m_page.appletWidth);
    j.Int("appletHeight", d.m_page.appletHeight);
    j.Str("imageName", d.m_page.imageName);
    j.Int("adColour", d.m_page.adColour);
    j.Int("textColour", d.m_page.textColour);
    j.Int("backColour", d.m_page.backColour);
    j.Int("showVcr", d.m_showVcr);
    j.Int("showText", d.m_showText);
    j.Int("showUrl", d.m_showUrl);
    j.Int("playAudio", d.m_playAudio);
    j.Int("timeCycle", d.m_page.GetTimeCycle());
    // Key clears the comma flag, so the '[' that follows comes right after the colon.
    j.Key("items");
    j.Open('[');
    for (const auto& it : d.m_items) {
        j.Open('{');
        j.Str("dir", it->m_dir);
        j.Str("file", it->m_file);
        j.Int("cx", it->m_size.cx);
        j.Int("cy", it->m_size.cy);
        j.Int("flag1", it->m_flag1);
        j.Int("flag2", it->m_flag2);
        j.Str("text", it->m_text);
        j.Str("url", it->m_url);
        j.Int("time", it->m_time);
        // The cell is written as the array [left, top, right, bottom].
        j.Ints("cell", {it->m_cell.left, it->m_cell.top, it->m_cell.right, it->m_cell.bottom});
        j.Ints("spare", {it->m_spare[0], it->m_spare[1]});
        j.Int("media", it->m_media);
        j.Str("audioDir", it->m_audioDir);
        j.Str("audioFile", it->m_audioFile);
        j.Int("thumbWidth", it->m_thumbWidth);
        j.Int("thumbHeight", it->m_thumbHeight);
        j.Int("included", it->m_included);
        j.Int("camera", it->m_camera);
        j.Double("distortion", it->m_distortion);
        j.Key("hotspots");
        j.Open('[');
        for (const auto& h : it->m_hotspots) {
            j.Open('{');
            j.Int("x", h->m_x);
            j.Int("y", h->m_y);
            j.Str("title", h->m_title);
            j.Str("target", h->m_target);
            j.Int("link", h->m_link);
            j.Str("frame", h->m_frame);
            j.Close('}');
        }
        j.Close(']');
        j.Close('}');
    }
    j.Close(']');
    j.Close('}');
    return j.out;
}

} // namespace

int CmdInfo(CliContext& ctx)
{
    if (ctx.args.size() != 1)
        return Usage("info PROJECT.vsr");
    const std::string& path = ctx.args[0];
    // The ending is checked without regard to case before any bytes are read, so "A.VSR" is
    // accepted.
    if (!HasEndingNoCase(path, ".vsr")) {
        ShowMessage("You choosed an invalid project file.\nPlease choose a file whose extension is \"vsr\".");
        return kExitFailed;
    }
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) {
        ShowMessage("Failed to open document.");
        return kExitFailed;
    }
    CVesperAuthorDoc doc;
    // The project is parsed straight from the bytes read above, and a parse failure shows the
    // format message.
    if (!ReadProjectBytes(bytes, doc)) {
        ShowMessage("Unexpected file format.");
        return kExitFailed;
    }
    // The whole object is printed on stdout as a single line.
    std::printf("%s\n", ProjectJson(doc).c_str());
    return kExitOk;
}

} // namespace vesper::cli
