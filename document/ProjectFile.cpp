// The ".vsr" project file: little-endian fields, no header, no version.
// Reading never trusts a count or a length: each is checked against the
// bytes that remain before anything is allocated, and a short or corrupt
// file fails as a whole.

#include "document/ProjectFile.h"

#include "common/TextFile.h"
#include "common/Paths.h"
#include "common/UserPrompt.h"

#include <cstring>
#include <cstdio>
#include <unistd.h>

namespace {

// Smallest encoded entry and hot spot records: every string empty.
constexpr size_t kMinEntryBytes = 2 + 8 + 4 + 4 + 2 + 4 + 16 + 8 + 4 + 2 + 4 + 8 + 4 + 4 + 8;
// Each minimum counts one length byte per empty string on top of the fixed fields: the entry
// record comes to 82 bytes, and a hot spot record to 15 (two coordinates, the link and three empty
// strings).
constexpr size_t kMinHotspotBytes = 4 + 4 + 1 + 1 + 4 + 1;

// ---- writing ----

void PutInt(std::string& out, int32_t v)
{
    // The two's-complement bits are written lowest byte first, so -1 becomes FF FF FF FF and 258
    // becomes 02 01 00 00.
    uint32_t u = static_cast<uint32_t>(v);
    char b[4] = {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char((u >> 24) & 0xFF)};
    out.append(b, 4);
}

// Writes the same four bytes as PutInt; used for the colours, which are unsigned.
void PutU32(std::string& out, uint32_t u) { PutInt(out, static_cast<int32_t>(u)); }

void PutU16(std::string& out, uint16_t u)
{
    char b[2] = {char(u & 0xFF), char(u >> 8)};
    out.append(b, 2);
}

// The double's IEEE bits are copied unchanged into an integer and written lowest byte first,
// matching Reader::Double.
void PutDouble(std::string& out, double d)
{
    uint64_t u;
    std::memcpy(&u, &d, 8);
    for (int i = 0; i < 8; ++i)
        out += char((u >> (8 * i)) & 0xFF);
}

// ---- reading ----

class Reader {
public:
    // The reader points into the string's bytes in place, so the string must outlive it.
    explicit Reader(const std::string& bytes) : m_p(reinterpret_cast<const unsigned char*>(bytes.data())), m_left(bytes.size()) {}

    bool ok() const { return m_ok; }
    size_t left() const { return m_left; }

    uint32_t U32()
    {
        // Once fewer bytes remain than a read needs, the reader fails for good and every later
        // read returns zero or empty; callers can therefore read a whole record and check ok()
        // once at the end.
        if (!Need(4)) return 0;
        uint32_t v = uint32_t(m_p[0]) | uint32_t(m_p[1]) << 8 | uint32_t(m_p[2]) << 16 | uint32_t(m_p[3]) << 24;
        Skip(4);
        return v;
    }
    int32_t Int() { return static_cast<int32_t>(U32()); }
    uint16_t U16()
    {
        if (!Need(2)) return 0;
        uint16_t v = uint16_t(m_p[0] | m_p[1] << 8);
        Skip(2);
        return v;
    }
    uint8_t U8()
    {
        if (!Need(1)) return 0;
        uint8_t v = m_p[0];
        Skip(1);
        return v;
    }
    double Double()
    {
        if (!Need(8)) return 0;
        uint64_t u = 0;
        for (int i = 0; i < 8; ++i)
            u |= uint64_t(m_p[i]) << (8 * i);
        Skip(8);
        double d;
        std::memcpy(&d, &u, 8);
        return d;
    }

    // 1-, 3- or 7-byte length; a 16-bit value of 0xFFFE announces 16-bit
    // characters whose length follows in the same scheme.
    std::string String()
    {
        bool wide = false;
        uint64_t n = Length(wide);
        if (!m_ok) return {};
        if (wide) {
            // The length follows again as byte, 16 bits, 32 bits; here a
            // 16-bit 0xFFFE is a plain length.
            n = PlainLength();
            if (!m_ok) return {};
            // Each 16-bit character needs two bytes, so a count above half of what remains cannot
            // fit: with 10 bytes left, at most 5 characters pass.
            if (n > m_left / 2) return Fail();
            std::string s;
            s.reserve(static_cast<size_t>(n));
            for (uint64_t i = 0; i < n; ++i) {
                uint32_t c = U16();
                // A high surrogate followed by a low one inside the count forms one code point:
                // D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The pair uses two
                // of the n characters, hence ++i.
                if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && m_left >= 2) {
                    // The low half is only peeked at; when it does not match, it is read as its
                    // own character on the next turn.
                    uint32_t low = uint32_t(m_p[0] | m_p[1] << 8);
                    if (low >= 0xDC00 && low < 0xE000) {
                        Skip(2);
                        ++i;
                        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    }
                }
                AppendUtf8(s, c);
            }
            return s;
        }
        // Byte strings are taken as they stand, without conversion.
        if (n > m_left) return Fail();
        std::string s(reinterpret_cast<const char*>(m_p), static_cast<size_t>(n));
        Skip(static_cast<size_t>(n));
        return s;
    }

    // Validates a record count against the smallest record size.
    bool CountFits(int32_t n, size_t minBytes)
    {
        // A zero or negative count reads no records, so it always fits.
        if (n <= 0) return true;
        // Dividing the remaining bytes, rather than multiplying the count, cannot overflow: with
        // 1000 bytes left and 82-byte entries, at most 12 entries pass.
        if (static_cast<uint64_t>(n) > m_left / minBytes) { m_ok = false; return false; }
        return true;
    }

private:
    // A byte below 0xFF is the length itself; 0xFF brings a 16-bit value, which is the length when
    // below 0xFFFE, the wide marker when 0xFFFE, and a signal for a following 32-bit length when
    // 0xFFFF.
    uint64_t Length(bool& wide)
    {
        wide = false;
        uint8_t b = U8();
        if (b < 0xFF) return b;
        uint16_t w = U16();
        if (w == 0xFFFE) { wide = true; return 0; }
        if (w < 0xFFFF) return w;
        return U32();
    }
    // Unlike Length, here a 16-bit 0xFFFE is an ordinary length of 65534.
    uint64_t PlainLength()
    {
        uint8_t b = U8();
        if (b < 0xFF) return b;
        uint16_t w = U16();
        if (w < 0xFFFF) return w;
        return U32();
    }
    // A surrogate without its partner has no character: '?' stands for it.
    static void AppendUtf8(std::string& s, uint32_t c)
    {
        if (c >= 0xD800 && c < 0xE000) {
            s += '?';
        } else if (c < 0x80) {
            s += char(c);
        } else if (c < 0x800) {
            s += char(0xC0 | (c >> 6));
            s += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            s += char(0xE0 | (c >> 12));
            s += char(0x80 | ((c >> 6) & 0x3F));
            s += char(0x80 | (c & 0x3F));
        } else {
            s += char(0xF0 | (c >> 18));
            s += char(0x80 | ((c >> 12) & 0x3F));
            s += char(0x80 | ((c >> 6) & 0x3F));
            s += char(0x80 | (c & 0x3F));
        }
    }
    bool Need(size_t n)
    {
        // A failed state stays failed, even when a later request is smaller.
        if (!m_ok || m_left < n) { m_ok = false; return false; }
        return true;
    }
    void Skip(size_t n) { m_p += n; m_left -= n; }
    // Returns an empty string so that String can mark the failure and return in one step.
    std::string Fail() { m_ok = false; return {}; }

    const unsigned char* m_p;
    size_t m_left;
    bool m_ok = true;
};

// The field order must mirror ReadHotspot exactly; a hot spot's popup sizes and target entry are
// not part of the record.
void WriteHotspot(std::string& out, const CHotspot& h)
{
    PutInt(out, h.m_x);
    PutInt(out, h.m_y);
    AppendVsrString(out, h.m_title);
    AppendVsrString(out, h.m_target);
    PutInt(out, h.m_link);
    AppendVsrString(out, h.m_frame);
}

// The field order mirrors ReadItem. The hot spot count sits among the fixed fields, before the
// thumbnail size, while the hot spot records themselves follow the distortion.
void WriteItem(std::string& out, const CProjectItem& it)
{
    AppendVsrString(out, it.m_dir);
    AppendVsrString(out, it.m_file);
    PutInt(out, it.m_size.cx);
    PutInt(out, it.m_size.cy);
    PutInt(out, it.m_flag1);
    PutInt(out, it.m_flag2);
    AppendVsrString(out, it.m_text);
    AppendVsrString(out, it.m_url);
    PutInt(out, it.m_time);
    PutInt(out, it.m_cell.left);
    PutInt(out, it.m_cell.top);
    PutInt(out, it.m_cell.right);
    PutInt(out, it.m_cell.bottom);
    PutInt(out, it.m_spare[0]);
    PutInt(out, it.m_spare[1]);
    PutInt(out, it.m_media);
    AppendVsrString(out, it.m_audioDir);
    AppendVsrString(out, it.m_audioFile);
    PutInt(out, static_cast<int32_t>(it.m_hotspots.size()));
    PutInt(out, it.m_thumbWidth);
    PutInt(out, it.m_thumbHeight);
    // The flag is taken as it stands in the entry; OnSaveDocument copies the check boxes into it
    // first.
    PutInt(out, it.m_included);
    PutInt(out, it.m_camera);
    PutDouble(out, it.m_distortion);
    for (const auto& h : it.m_hotspots)
        WriteHotspot(out, *h);
}

bool ReadHotspot(Reader& r, CHotspot& h)
{
    h.m_x = r.Int();
    h.m_y = r.Int();
    h.m_title = r.String();
    h.m_target = r.String();
    h.m_link = r.Int();
    h.m_frame = r.String();
    return r.ok();
}

bool ReadItem(Reader& r, CProjectItem& it)
{
    it.m_dir = r.String();
    it.m_file = r.String();
    it.m_size.cx = r.Int();
    it.m_size.cy = r.Int();
    it.m_flag1 = r.Int();
    it.m_flag2 = r.Int();
    it.m_text = r.String();
    it.m_url = r.String();
    it.m_time = r.Int();
    it.m_cell.left = r.Int();
    it.m_cell.top = r.Int();
    it.m_cell.right = r.Int();
    it.m_cell.bottom = r.Int();
    it.m_spare[0] = r.Int();
    it.m_spare[1] = r.Int();
    it.m_media = r.Int();
    it.m_audioDir = r.String();
    it.m_audioFile = r.String();
    // The count is held back until every fixed field has been read, and is checked only then
    // against the bytes that remain.
    int32_t h = r.Int();
    it.m_thumbWidth = r.Int();
    it.m_thumbHeight = r.Int();
    it.m_included = r.Int();
    it.m_camera = r.Int();
    it.m_distortion = r.Double();
    // ok() is checked first because a failed reader yields a count of zero.
    if (!r.ok() || !r.CountFits(h, kMinHotspotBytes))
        return false;
    for (int32_t k = 0; k < h; ++k) {
        auto spot = std::make_unique<CHotspot>();
        // A failed hot spot fails the whole entry; what was read so far is dropped along with the
        // entry.
        if (!ReadHotspot(r, *spot))
            return false;
        it.m_hotspots.push_back(std::move(spot));
    }
    return true;
}

// The document record's stored fields, parsed before anything is applied.
struct DocRecord {
    int32_t kind = 0;
    std::string browseFolder;
    int32_t current = -1, previous = -1;
    std::string serverUrl, imagePath, appletDir, htmlPath, bgAudioDir, bgAudioFile;
    int32_t viewItem = -1;
    int32_t appletWidth = 0, appletHeight = 0;
    std::string imageName;
    uint32_t adColour = 0, textColour = 0, backColour = 0;
    int32_t showVcr = 0, showText = 0, showUrl = 0, playAudio = 0;
    int32_t count = 0, timeCycle = 0;
    // Owns the parsed entries until every one has been read; they then move into the document in
    // one step.
    std::vector<std::unique_ptr<CProjectItem>> items;
};

} // namespace

// Example: 300 bytes are written as FF 2C 01 followed by the text. Lengths of 0xFFFE and more take
// the 7-byte form, because a 16-bit 0xFFFE would be read back as the wide marker.
void AppendVsrString(std::string& out, const std::string& s)
{
    size_t n = s.size();
    // A first byte of 255 is kept for the escape, so one-byte lengths stop at 254.
    if (n < 255) {
        out += char(n);
    } else if (n < 0xFFFE) {
        out += char(0xFF);
        PutU16(out, static_cast<uint16_t>(n));
    } else {
        out += char(0xFF);
        PutU16(out, 0xFFFF);
        PutU32(out, static_cast<uint32_t>(n));
    }
    out += s;
}

// The order must match ReadProjectBytes field for field; without tags, nothing can realign a
// mismatch.
std::string WriteProjectBytes(const CVesperAuthorDoc& doc)
{
    std::string out;
    PutInt(out, doc.m_kind);
    AppendVsrString(out, doc.m_browseFolder);
    PutInt(out, doc.m_current);
    PutInt(out, doc.m_previous);
    AppendVsrString(out, doc.m_serverUrl);
    AppendVsrString(out, doc.m_imagePath);
    AppendVsrString(out, doc.m_appletDir);
    AppendVsrString(out, doc.m_htmlPath);
    AppendVsrString(out, doc.m_bgAudioDir);
    AppendVsrString(out, doc.m_bgAudioFile);
    PutInt(out, doc.m_viewItem);
    PutInt(out, doc.m_page.appletWidth);
    PutInt(out, doc.m_page.appletHeight);
    // The image name is written with its leading quotes stripped, and the time cycle as the number
    // parsed from its text (0 when empty).
    AppendVsrString(out, doc.m_page.GetImageName());
    PutU32(out, doc.m_page.adColour);
    PutU32(out, doc.m_page.textColour);
    PutU32(out, doc.m_page.backColour);
    PutInt(out, doc.m_showVcr);
    PutInt(out, doc.m_showText);
    PutInt(out, doc.m_showUrl);
    PutInt(out, doc.m_playAudio);
    PutInt(out, doc.GetItemCount());
    PutInt(out, doc.m_page.GetTimeCycle());
    for (const auto& it : doc.m_items)
        WriteItem(out, *it);
    return out;
}

bool ReadProjectBytes(const std::string& bytes, CVesperAuthorDoc& doc)
{
    Reader r(bytes);
    DocRecord d;
    d.kind = r.Int();
    d.browseFolder = r.String();
    d.current = r.Int();
    d.previous = r.Int();
    d.serverUrl = r.String();
    d.imagePath = r.String();
    d.appletDir = r.String();
    d.htmlPath = r.String();
    d.bgAudioDir = r.String();
    d.bgAudioFile = r.String();
    d.viewItem = r.Int();
    d.appletWidth = r.Int();
    d.appletHeight = r.Int();
    d.imageName = r.String();
    d.adColour = r.U32();
    d.textColour = r.U32();
    d.backColour = r.U32();
    d.showVcr = r.Int();
    d.showText = r.Int();
    d.showUrl = r.Int();
    d.playAudio = r.Int();
    d.count = r.Int();
    d.timeCycle = r.Int();
    // The entry count is checked against 82 bytes per entry before any entry is allocated.
    if (!r.ok() || !r.CountFits(d.count, kMinEntryBytes))
        return false;
    for (int32_t i = 0; i < d.count; ++i) {
        auto item = std::make_unique<CProjectItem>();
        // Failing here returns before the document is touched; d and any entries read so far are
        // freed on return.
        if (!ReadItem(r, *item))
            return false;
        d.items.push_back(std::move(item));
    }

    // From here on nothing can fail, so the document changes only as a whole.
    doc.m_kind = d.kind;
    doc.m_browseFolder = d.browseFolder;
    doc.m_current = d.current;
    doc.m_previous = d.previous;
    doc.m_serverUrl = d.serverUrl;
    doc.m_imagePath = d.imagePath;
    doc.m_appletDir = d.appletDir;
    doc.m_htmlPath = d.htmlPath;
    doc.m_bgAudioDir = d.bgAudioDir;
    doc.m_bgAudioFile = d.bgAudioFile;
    doc.m_viewItem = d.viewItem;
    doc.m_page.appletWidth = d.appletWidth;
    doc.m_page.appletHeight = d.appletHeight;
    // The image name goes straight into the field, so any leading quotes in the file are kept
    // until GetImageName strips them.
    doc.m_page.imageName = d.imageName;
    doc.m_page.adColour = d.adColour;
    doc.m_page.textColour = d.textColour;
    doc.m_page.backColour = d.backColour;
    doc.m_showVcr = d.showVcr;
    doc.m_showText = d.showText;
    doc.m_showUrl = d.showUrl;
    doc.m_playAudio = d.playAudio;
    doc.m_page.SetTimeCycle(d.timeCycle);
    doc.m_items = std::move(d.items);
    // One slider and one check box are rebuilt per entry so that the three lists share indexes;
    // the sliders take the range the document has now, which OnOpenDocument replaces once the
    // settings are read.
    doc.m_timeSliders.clear();
    doc.m_includeBoxes.clear();
    for (const auto& it : doc.m_items) {
        CTimeSlider slider;
        slider.SetRange(doc.m_minTime, doc.m_maxTime);
        slider.SetPos(it->m_time);
        doc.m_timeSliders.push_back(slider);
        doc.m_includeBoxes.push_back(it->m_included);
    }
    return true;
}

// ---- the document's open and save ------------------------------------------

bool CVesperAuthorDoc::OnOpenDocument(const std::string& path)
{
    // The ending is compared without regard to case, so both .vsr and .VSR pass.
    if (!vesper::HasEndingNoCase(path, ".VSR")) {
        vesper::ShowMessage("You choosed an invalid project file.\n"
                            "Please choose a file whose extension is \"vsr\".");
        return false;
    }
    std::string bytes;
    if (!vesper::ReadFileBytes(path, bytes)) {
        vesper::ShowMessage("Failed to open document.");
        return false;
    }
    // The old contents are dropped before parsing, so after a failed parse the document is left
    // empty, not as it was.
    DeleteContents();
    if (!ReadProjectBytes(bytes, *this)) {
        vesper::ShowMessage("Unexpected file format.");
        DeleteContents();
        return false;
    }
    m_pathName = path;

    // Pictures are decoded first; each entry's size comes from its picture.
    LoadAllPictures();

    // The kind's settings come first, so that times are kept within the
    // range the user set (a fresh document's 0..60 would cut a stored 90
    // under a maximum of 120).
    FinishOpening();
    for (size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->m_time = ClampTime(m_items[i]->m_time);
    for (size_t i = 0; i < m_items.size(); ++i) {
        // The fields are set directly, then SetPos clamps the position once more against the new
        // range.
        m_timeSliders[i].min = m_minTime;
        m_timeSliders[i].max = m_maxTime;
        m_timeSliders[i].pos = m_items[i]->m_time;
        m_timeSliders[i].SetPos(m_items[i]->m_time);
    }
    UpdateAllViews(HintAll);
    return true;
}

bool CVesperAuthorDoc::OnSaveDocument(const std::string& path)
{
    // The check boxes hold the current include state; they are copied into the entries because
    // WriteItem writes m_included.
    CopyIncludedFromBoxes();
    std::string bytes = WriteProjectBytes(*this);

    // Write beside the old file and rename over it only when everything is
    // on disk: a failed save never destroys the previous project.
    std::string temp = path + ".saving";
    // The temporary file is the target name plus ".saving" (tour.vsr.saving), in the same folder,
    // so the rename stays on one file system.
    bool ok = vesper::WriteFileBytes(temp, bytes);
    if (ok) {
        // The file is reopened so that fsync can push its data to disk before the rename makes it
        // the project.
        if (FILE* f = std::fopen(temp.c_str(), "rb")) {
            ok = fsync(fileno(f)) == 0;
            std::fclose(f);
        }
    }
    // rename replaces an existing target in one step on POSIX systems.
    if (ok)
        ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        // Only the temporary file is deleted; the project file has not been touched at this point.
        std::remove(temp.c_str());
        vesper::ShowMessage("Failed to save document.");
        return false;
    }
    m_pathName = path;
    return true;
}
