/*
 * Holds an authoring project: an ordered list of entries, each a picture, sound or video with its
 * text, link, time and hot spots, plus the page options and the server settings of one applet
 * kind. Each entry index is shared by three parallel lists, m_items, m_timeSliders and
 * m_includeBoxes, and every insert, remove, move and reverse changes all three alike. Changes are
 * announced to registered listeners through UpdateAllViews, with a hint that says what changed. A
 * process-wide current kind decides which settings section is read; OnNewDocument and
 * FinishOpening set it, and DeleteContents clears it.
 */
#include "document/VesperAuthorDoc.h"

#include "common/Paths.h"
#include "common/UserPrompt.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <cctype>
#include <cstdio>
#include <cstdlib>

using vesper::HasEndingNoCase;
using vesper::ShowMessage;

namespace {

// Indexed by the kind value; GetKindInfo guards the index range 0 to 4.
const KindInfo kKinds[5] = {
    {"vslide.class", "vslide.jar", "ShowWindow", "showwindow.tmp"},
    {"vbanner.class", "vbanner.jar", "VesperBanner", "banner.tmp"},
    {"vpanorama.class", "vpanorama.jar", "VesperPanorama", "panorama.tmp"},
    {"vmotion.class", "vmotion.jar", "VesperMotion", "motion.tmp"},
    {"vaudio.class", "vaudio.jar", "VesperAudio", "audio.tmp"},
};

// Shared by every document in the process; NoKind until a document is created or opened.
AppletKind g_currentKind = NoKind;

// All leading double quotes go: two quotes then abc gives abc, and a string made only of quotes
// gives an empty one.
std::string StripLeadingQuotes(const std::string& s)
{
    size_t n = s.find_first_not_of('"');
    return n == std::string::npos ? std::string() : s.substr(n);
}

} // namespace

const KindInfo* GetKindInfo(int kind)
{
    // Any kind outside 0..4 gives null.
    return kind >= 0 && kind < 5 ? &kKinds[kind] : nullptr;
}

AppletKind CurrentKind() { return g_currentKind; }
void SetCurrentKind(AppletKind kind) { g_currentKind = kind; }

// Endings compare without regard to case, so photo.JPG counts as a picture.
bool IsPictureFile(const std::string& f) { return HasEndingNoCase(f, ".jpg") || HasEndingNoCase(f, ".gif"); }
bool IsSoundFile(const std::string& f) { return HasEndingNoCase(f, ".gsm") || HasEndingNoCase(f, ".wav"); }
bool IsVideoFile(const std::string& f) { return HasEndingNoCase(f, ".mpg") || HasEndingNoCase(f, ".avi"); }

// A file with none of the six endings is MediaOther, and LoadEntryPicture loads nothing for it.
ItemMedia MediaOfFile(const std::string& file)
{
    if (IsPictureFile(file)) return MediaImage;
    if (IsSoundFile(file)) return MediaAudio;
    if (IsVideoFile(file)) return MediaVideo;
    return MediaOther;
}

void CTimeSlider::SetRange(int lo, int hi)
{
    min = lo;
    max = hi;
    SetPos(pos);
}

void CTimeSlider::SetPos(int p)
{
    // A trackbar never shows a position outside its range.
    if (p > max) p = max;
    // The lower bound is applied last, so it wins when min exceeds max.
    if (p < min) p = min;
    pos = p;
}

std::string CPageOptions::GetImageName() const { return StripLeadingQuotes(imageName); }

int32_t CPageOptions::GetTimeCycle() const
{
    // atoi takes the leading digits: "15s" gives 15, and text without digits gives 0.
    return timeCycleText.empty() ? 0 : static_cast<int32_t>(std::atoi(timeCycleText.c_str()));
}

// The low byte is taken as red: 0x00336699 gives "996633". Eight bytes hold the six digits and the
// terminator.
std::string ColourToHex(uint32_t colour)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF,
                  (colour >> 16) & 0xFF);
    return buf;
}

// ---------------------------------------------------------------------------

CVesperAuthorDoc::CVesperAuthorDoc() = default;

CVesperAuthorDoc::~CVesperAuthorDoc() = default;

// With an invalid index, each of these getters returns an empty string.
std::string CVesperAuthorDoc::GetItemDir(int i) const { return IsValidIndex(i) ? GetItem(i)->m_dir : std::string(); }
std::string CVesperAuthorDoc::GetItemFile(int i) const { return IsValidIndex(i) ? GetItem(i)->m_file : std::string(); }
std::string CVesperAuthorDoc::GetItemAudioDir(int i) const { return IsValidIndex(i) ? GetItem(i)->m_audioDir : std::string(); }
std::string CVesperAuthorDoc::GetItemAudioFile(int i) const { return IsValidIndex(i) ? GetItem(i)->m_audioFile : std::string(); }

std::string CVesperAuthorDoc::GetItemText(int i) const
{
    return IsValidIndex(i) ? StripLeadingQuotes(GetItem(i)->m_text) : std::string();
}

std::string CVesperAuthorDoc::GetItemUrl(int i) const
{
    if (!IsValidIndex(i))
        return {};
    const std::string& url = GetItem(i)->m_url;
    if (url.substr(0, 7).find(':') == std::string::npos)
        return "http://" + url;
    return url;
}

// Reading a time first copies the slider's position into the entry, so the stored time becomes the
// clamped one the user sees; that write is why this getter is not const.
int CVesperAuthorDoc::GetItemTime(int i)
{
    if (!IsValidIndex(i))
        return 0;
    CProjectItem* item = GetItem(i);
    if (static_cast<size_t>(i) < m_timeSliders.size())
        item->m_time = m_timeSliders[static_cast<size_t>(i)].pos;
    return item->m_time;
}

// An entry counts as having sound when it has its own audio file or any of its hot spots links to
// audio.
bool CVesperAuthorDoc::ItemHasAudio(int i) const
{
    const CProjectItem* item = GetItem(i);
    if (!item)
        return false;
    if (!item->m_audioFile.empty())
        return true;
    for (const auto& h : item->m_hotspots)
        if (h->m_link == LinkAudio)
            return true;
    return false;
}

bool CVesperAuthorDoc::UsesAudio() const
{
    if (!m_bgAudioFile.empty())
        return true;
    for (int i = 0; i < GetItemCount(); ++i)
        if (ItemHasAudio(i))
            return true;
    return false;
}

bool CVesperAuthorDoc::AllTimesSet() const
{
    // A time of 0 counts as unset; an empty project passes.
    for (const auto& item : m_items)
        if (item->m_time == 0)
            return false;
    return true;
}

std::string CVesperAuthorDoc::GetAudioFileForPage() const
{
    std::string f = m_bgAudioFile;
    // Page audio is named in GSM form: intro.WAV becomes intro.gsm, and other names pass
    // unchanged.
    if (HasEndingNoCase(f, ".wav"))
        f = f.substr(0, f.size() - 4) + ".gsm";
    return f;
}

bool CVesperAuthorDoc::HasImageEntry() const
{
    for (const auto& item : m_items)
        if (item->m_media == MediaImage)
            return true;
    return false;
}

void CVesperAuthorDoc::AddHotspot(int i, int x, int y, const std::string& title,
                                  const std::string& target, int link, int popupWidth,
                                  int popupHeight, const std::string& frame, int targetItem)
{
    // An invalid entry index adds nothing.
    CProjectItem* item = GetItem(i);
    if (!item)
        return;
    auto h = std::make_unique<CHotspot>();
    h->m_x = x;
    h->m_y = y;
    h->m_title = title;
    h->m_target = target;
    h->m_link = link;
    h->m_popupWidth = popupWidth;
    h->m_popupHeight = popupHeight;
    h->m_frame = frame;
    // The target entry is stored only when it names an existing entry; otherwise the hot spot
    // keeps its default.
    if (IsValidIndex(targetItem))
        h->m_targetItem = targetItem;
    item->m_hotspots.push_back(std::move(h));
}

std::string CVesperAuthorDoc::HotspotTarget(int link, const std::string& typed)
{
    // Only URL and popup links get a scheme; other targets are kept as typed.
    if (link != LinkUrl && link != LinkPopup)
        return typed;
    const std::string lower = vesper::ToLowerAscii(typed.substr(0, 4));
    if (lower.rfind("http", 0) == 0 || lower.rfind("ftp", 0) == 0)
        return typed;
    return "http://" + typed;
}

CHotspot* CVesperAuthorDoc::GetHotspot(int i, int h) const
{
    const CProjectItem* item = GetItem(i);
    if (!item || h < 0 || static_cast<size_t>(h) >= item->m_hotspots.size())
        return nullptr;
    return item->m_hotspots[static_cast<size_t>(h)].get();
}

void CVesperAuthorDoc::RemoveHotspot(int i, int h)
{
    CProjectItem* item = GetItem(i);
    if (!item || h < 0 || static_cast<size_t>(h) >= item->m_hotspots.size())
        return;
    item->m_hotspots.erase(item->m_hotspots.begin() + h);
}

// ---- server paths ----------------------------------------------------------

std::string CVesperAuthorDoc::GetSitePath() const
{
    std::string s = m_serverUrl;
    if (!s.empty() && s[0] == '/')
        s.erase(0, 1);
    if (s.size() >= 7 && vesper::ToLowerAscii(s.substr(0, 7)) == "http://")
        s.erase(0, 7);
    size_t slash = s.find('/');
    s = slash == std::string::npos ? std::string() : s.substr(slash);
    if (!s.empty() && s.back() == '/')
        s.pop_back();
    return s;
}

static std::string DropOneLeadingSlash(const std::string& s)
{
    // Only one slash is dropped: "//img" gives "/img".
    return !s.empty() && s[0] == '/' ? s.substr(1) : s;
}

std::string CVesperAuthorDoc::GetImageDir() const { return DropOneLeadingSlash(m_imagePath); }

std::string CVesperAuthorDoc::GetAppletDir()
{
    // The applet folder is fixed: the field is overwritten on every call, and the result is
    // vespernet.
    m_appletDir = "/vespernet";
    return DropOneLeadingSlash(m_appletDir);
}

std::string CVesperAuthorDoc::GetHtmlDir() const { return DropOneLeadingSlash(m_htmlPath); }

std::string CVesperAuthorDoc::GetRootDir() const
{
    // "/root/" gives "root".
    std::string s = DropOneLeadingSlash(m_rootPath);
    if (!s.empty() && s.back() == '/')
        s.pop_back();
    return s;
}

// ---- entry operations ------------------------------------------------------

std::string CVesperAuthorDoc::ImageNameFromFile(const std::string& file, int kind)
{
    // The extension is cut at the last dot, and outside panoramas any trailing digits go too, so a
    // sequence shares one name: walk012.jpg gives walk, and a name made only of digits gives an
    // empty one.
    size_t dot = file.rfind('.');
    std::string name = dot == std::string::npos ? file : file.substr(0, dot);
    if (kind != Panorama)
        while (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back())))
            name.pop_back();
    return name;
}

CSize CVesperAuthorDoc::PanoramaAppletSize(int cx, int cy) const
{
    CSize s;
    // The width is half the picture when the picture is narrower than the configured width, and
    // the configured width otherwise; the height is half the picture, capped at the configured
    // height. A 2000x400 picture with 320x240 settings gives 320 by 200.
    s.cx = cx < m_panoramaWidth ? cx / 2 : m_panoramaWidth;
    s.cy = cy / 2 < m_panoramaHeight ? cy / 2 : m_panoramaHeight;
    return s;
}

int CVesperAuthorDoc::ClampTime(int t) const
{
    if (t < m_minTime) t = m_minTime;
    if (t > m_maxTime) t = m_maxTime;
    return t;
}

void CVesperAuthorDoc::ApplyTextBand()
{
    // Only slide shows size the page by the first entry. m_showText is 0 or 1 and adds the text
    // band's height once: a 240-high picture with a band of 20 gives 260.
    if (m_kind != SlideShow || m_items.empty())
        return;
    const CSize& s = m_items.front()->m_size;
    m_page.appletWidth = s.cx;
    m_page.appletHeight = s.cy + m_textBand * m_showText;
    UpdateAllViews(HintPageOptions);
}

bool CVesperAuthorDoc::LoadEntryPicture(CProjectItem& item) const
{
    std::string path;
    // Sounds and videos show a placeholder from the program folder; other media have no picture
    // and succeed without loading anything.
    switch (item.m_media) {
    case MediaImage: path = item.m_dir + item.m_file; break;
    case MediaVideo: path = vesper::ProgramDir() + "videoimage.jpg"; break;
    case MediaAudio: path = vesper::ProgramDir() + "audioimage.jpg"; break;
    default: return true;
    }
    LoadedPicture p = LoadPicture(path, item.m_media, item.m_thumbWidth, item.m_thumbHeight);
    // On failure the entry keeps its old picture and size.
    if (!p.ok)
        return false;
    item.m_picture = p.picture;
    item.m_display = p.display;
    item.m_size = p.size;
    return true;
}

// Opening decodes the picture of every entry. The pictures are independent,
// so they are decoded on up to four threads; what a reader says is logged per
// entry and shown afterwards in entry order, from this thread, exactly as a
// load one after the other shows it.
void CVesperAuthorDoc::LoadAllPictures()
{
    constexpr size_t kMinForThreads = 8; // below this a thread costs more than it saves
    constexpr unsigned kMaxThreads = 4;
    const size_t n = m_items.size();
    std::vector<vesper::MessageLog> logs(n);
    // vector<bool> packs flags into shared bytes, so concurrent writes to neighbouring flags would
    // race; vector<char> gives each entry a byte of its own.
    std::vector<char> ok(n, 0);
    std::atomic<size_t> next{0};
    auto work = [&] {
        // The atomic counter hands each index to exactly one thread; a thread stops once the
        // counter passes the last entry.
        for (size_t i; (i = next++) < n;) {
            vesper::ScopedThreadPrompt scope(logs[i]);
            ok[i] = LoadEntryPicture(*m_items[i]) ? 1 : 0;
        }
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // Fewer than 8 entries are decoded on this thread alone; 20 entries on 8 cores use 4 threads,
    // this one included.
    const unsigned threads = n < kMinForThreads ? 1 : std::min(cores, kMaxThreads);
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back(work);
    // This thread takes part too, which is why only threads - 1 are started.
    work();
    for (std::thread& t : pool)
        t.join();
    // Logs are replayed only after every thread has joined, so the messages appear in entry order.
    for (size_t i = 0; i < n; ++i) {
        logs[i].Replay();
        if (!ok[i])
            ShowMessage("The selected file path is invalid.");
    }
}

// One entry (steps 1 to 5 of adding). Returns 1 when added, 0 otherwise.
int CVesperAuthorDoc::AddOne(const std::string& dir, const std::string& file, int position, bool select)
{
    // Sound files become entries only in panorama and audio projects; elsewhere they are skipped
    // without a message.
    if (m_kind != Panorama && m_kind != Audio && IsSoundFile(file))
        return 0;
    // Outside panoramas, every picture must share the first entry's ending: after a .gif only
    // .gif, after a .jpg only .jpg.
    if (m_kind != Panorama && IsPictureFile(file) && !m_items.empty()) {
        const std::string& first = m_items.front()->m_file;
        bool mismatch = (HasEndingNoCase(first, ".gif") && !HasEndingNoCase(file, ".gif")) ||
                        (HasEndingNoCase(first, ".jpg") && !HasEndingNoCase(file, ".jpg"));
        if (mismatch) {
            ShowMessage("File types does not match!");
            return 0;
        }
    }

    auto item = std::make_unique<CProjectItem>();
    item->m_thumbWidth = m_thumbWidth;
    item->m_thumbHeight = m_thumbHeight;
    item->m_media = MediaOfFile(file);
    item->m_dir = dir;
    item->m_file = file;
    // The picture is loaded before anything is inserted, so a failing file leaves all three lists
    // unchanged.
    if (!LoadEntryPicture(*item)) {
        ShowMessage("The selected file path is invalid.");
        return 0;
    }
    item->m_camera = 0;
    item->m_distortion = m_distortion;

    bool first = m_items.empty();
    int count = GetItemCount();
    // A position outside 0..count-1 appends: with 3 entries, 7 or -1 puts the new one at index 3.
    int at = (position >= 0 && position < count) ? position : count;
    CTimeSlider slider;
    slider.SetRange(m_minTime, m_maxTime);
    slider.SetPos(item->m_time);
    // The same index goes into all three lists so they stay aligned; the new entry starts
    // unchecked.
    m_items.insert(m_items.begin() + at, std::move(item));
    m_timeSliders.insert(m_timeSliders.begin() + at, slider);
    m_includeBoxes.insert(m_includeBoxes.begin() + at, 0);

    // The first entry sets up the page: the applet size by kind, and the image name taken from its
    // file.
    if (first) {
        if (m_current == -1)
            m_current = 0;
        if (m_kind == Motion)
            m_page.SetTimeCycle(10);
        const CSize s = m_items.front()->m_size;
        switch (m_kind) {
        case SlideShow:
            m_page.appletWidth = s.cx;
            m_page.appletHeight = s.cy + m_textBand * m_showText;
            break;
        case Panorama: {
            CSize p = PanoramaAppletSize(s.cx, s.cy);
            m_page.appletWidth = p.cx;
            m_page.appletHeight = p.cy;
            break;
        }
        case Audio:
            m_page.appletWidth = 1;
            m_page.appletHeight = 1;
            break;
        default:
            m_page.appletWidth = s.cx;
            m_page.appletHeight = s.cy;
        }
        m_page.imageName = ImageNameFromFile(file, m_kind);
    } else {
        // A later entry becomes current itself when select is set; otherwise the last entry
        // becomes current.
        m_current = select ? at : GetItemCount() - 1;
    }
    // This also applies to a first entry inserted with select.
    if (select)
        m_current = at;
    return 1;
}

void CVesperAuthorDoc::FollowSequence(const std::string& dir, const std::string& file)
{
    if (file.size() < 6)
        return; // at least two characters before the four-character ending
    std::string stem = file.substr(0, file.size() - 4);
    std::string ending = file.substr(file.size() - 4);
    size_t digits = stem.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(stem[digits - 1])))
        --digits;
    // A name without trailing digits starts no sequence.
    if (digits == stem.size())
        return;
    std::string prefix = stem.substr(0, digits);
    std::string numberText = stem.substr(digits);
    if (numberText.size() > 9)
        return; // beyond any sequence a user makes; keeps the counter in range
    long n = std::strtol(numberText.c_str(), nullptr, 10);
    // walk07.gif tries walk8.gif, then walk08.gif; from 10 on, only unpadded names such as
    // walk10.gif are tried. The first number with no file ends the run.
    for (long k = n + 1;; ++k) {
        std::string next = prefix + std::to_string(k) + ending;
        if (!vesper::FileExists(dir + next)) {
            if (k > 9)
                break;
            next = prefix + "0" + std::to_string(k) + ending;
            if (!vesper::FileExists(dir + next))
                break;
        }
        // Each file found goes through AddOne and is appended; a file AddOne rejects does not stop
        // the run.
        AddOne(dir, next, -1, false);
    }
}

int CVesperAuthorDoc::AddItem(const std::string& dir, const std::string& file)
{
    int before = GetItemCount();
    // Sequences are followed only in motion projects, and only when the chosen file itself was
    // added.
    if (AddOne(dir, file, -1, false) && m_kind == Motion)
        FollowSequence(dir, file);
    // The count includes the files found by FollowSequence.
    int added = GetItemCount() - before;
    if (added)
        UpdateAllViews(HintItems);
    return added;
}

int CVesperAuthorDoc::InsertItem(const std::string& dir, const std::string& file, int position)
{
    int before = GetItemCount();
    if (position < 0 || position >= before)
        position = -1;
    if (!AddOne(dir, file, position, true))
        return 0;
    // Files found after an inserted one are appended at the end, not placed after it.
    if (m_kind == Motion)
        FollowSequence(dir, file);
    UpdateAllViews(HintItems);
    return GetItemCount() - before;
}

void CVesperAuthorDoc::RemoveItem(int i)
{
    // Nothing is removed while no entry is selected.
    if (!IsValidIndex(m_current) || !IsValidIndex(i))
        return;
    m_items.erase(m_items.begin() + i);
    if (static_cast<size_t>(i) < m_timeSliders.size())
        m_timeSliders.erase(m_timeSliders.begin() + i);
    if (static_cast<size_t>(i) < m_includeBoxes.size())
        m_includeBoxes.erase(m_includeBoxes.begin() + i);
    if (m_viewItem == i)
        m_viewItem = -1;
    else if (m_viewItem > i)
        --m_viewItem; // keeps pointing at the same entry
    // The selection moves back one from where it was, whichever entry was removed: current 3
    // becomes 2, and 0 stays 0.
    m_current = m_items.empty() ? -1 : std::max(m_current - 1, 0);
    UpdateAllViews(HintItems);
    if (m_items.empty()) {
        UpdateAllViews(HintCleared);
        UpdateAllViews(HintCloseHtml);
    }
}

bool CVesperAuthorDoc::MoveItem(int s, int t)
{
    const int count = GetItemCount();
    // t is an insertion point in 0..count, counted before the removal; count means the end.
    if (s == t || s < 0 || s >= count || t < 0 || t > count)
        return false;
    // Removing s shifts the later places down by one: with s 1 and t 4, the entry lands at 3, just
    // before the old entry 4. A t of s+1 leaves the order unchanged.
    const int to = t > s ? t - 1 : t;
    if (to == s)
        return false;
    auto moveOne = [s, to](auto& list) {
        // A list too short for either index is left alone.
        if (static_cast<size_t>(std::max(s, to)) >= list.size())
            return;
        auto item = std::move(list[static_cast<size_t>(s)]);
        list.erase(list.begin() + s);
        list.insert(list.begin() + to, std::move(item));
    };
    moveOne(m_items);
    moveOne(m_timeSliders);
    moveOne(m_includeBoxes);
    // The shown entry follows the move; m_current is not changed.
    if (m_viewItem == s)
        m_viewItem = to;
    else if (s < m_viewItem && m_viewItem <= to)
        --m_viewItem;
    else if (to <= m_viewItem && m_viewItem < s)
        ++m_viewItem;
    UpdateAllViews(HintItems);
    return true;
}

void CVesperAuthorDoc::ReverseItems()
{
    if (m_items.empty())
        return; // keeps m_current at -1
    // With 5 entries, entry 1 ends up at 3, and a selection on it follows.
    std::reverse(m_items.begin(), m_items.end());
    std::reverse(m_timeSliders.begin(), m_timeSliders.end());
    std::reverse(m_includeBoxes.begin(), m_includeBoxes.end());
    // Only a selected entry is mirrored; a selection value read from a file
    // that names no entry stays as it is (and cannot overflow here).
    if (IsValidIndex(m_current))
        m_current = GetItemCount() - m_current - 1;
    UpdateAllViews(HintItems);
}

void CVesperAuthorDoc::SetCurrent(int i)
{
    // Selecting the current entry again sends no update and keeps m_previous.
    if (i == m_current)
        return;
    m_previous = m_current;
    // An invalid index clears the selection to -1.
    m_current = IsValidIndex(i) ? i : -1;
    UpdateAllViews(HintCurrent);
}

void CVesperAuthorDoc::SetCurrentText(const std::string& text)
{
    if (CProjectItem* item = GetItem(m_current))
        item->m_text = text;
}

void CVesperAuthorDoc::SetCurrentUrl(const std::string& url)
{
    if (CProjectItem* item = GetItem(m_current))
        item->m_url = url;
}

void CVesperAuthorDoc::SetCurrentTime(const std::string& typed)
{
    CProjectItem* item = GetItem(m_current);
    if (!item)
        return;
    // atoi gives 0 for text without leading digits. The entry keeps the typed value while the
    // slider clamps it: 90 under 0..60 leaves 90 stored and 60 shown, until GetItemTime copies the
    // 60 back.
    item->m_time = std::atoi(typed.c_str());
    if (static_cast<size_t>(m_current) < m_timeSliders.size())
        m_timeSliders[static_cast<size_t>(m_current)].SetPos(item->m_time);
}

void CVesperAuthorDoc::SetCurrentAudioFile(const std::string& file)
{
    CProjectItem* item = GetItem(m_current);
    if (!item)
        return;
    item->m_audioFile = file;
    // An entry without an audio folder gets the program folder.
    if (item->m_audioDir.empty())
        item->m_audioDir = vesper::ProgramDir();
}

void CVesperAuthorDoc::SetCurrentCamera(int index)
{
    if (CProjectItem* item = GetItem(m_current))
        item->m_camera = index;
}

void CVesperAuthorDoc::SetCurrentDistortion(const std::string& typed)
{
    // atof gives 0.0 for text without a number.
    if (CProjectItem* item = GetItem(m_current))
        item->m_distortion = std::atof(typed.c_str());
}

void CVesperAuthorDoc::ApplyEntryDialog(int i, const std::string& text, const std::string& url,
                                        int time, const std::string& audioDir,
                                        const std::string& audioFile)
{
    CProjectItem* item = GetItem(i);
    if (!item)
        return;
    item->m_text = text;
    item->m_url = url;
    item->m_time = time;
    item->m_audioFile = audioFile;
    item->m_audioDir = audioDir;
    if (static_cast<size_t>(i) < m_timeSliders.size())
        m_timeSliders[static_cast<size_t>(i)].SetPos(ClampTime(time));
    UpdateAllViews(HintCurrent);
}

// ---- commands --------------------------------------------------------------

void CVesperAuthorDoc::ToggleText()
{
    // The flags stay 0 or 1, which ApplyTextBand multiplies by the band height.
    m_showText = !m_showText;
    ApplyTextBand();
}

void CVesperAuthorDoc::ToggleUrl() { m_showUrl = !m_showUrl; }

void CVesperAuthorDoc::ToggleVcr()
{
    m_showVcr = !m_showVcr;
    ApplyTextBand();
}

void CVesperAuthorDoc::ToggleAudio() { m_playAudio = !m_playAudio; }

void CVesperAuthorDoc::ToggleOriginalSize()
{
    m_originalSize = !m_originalSize;
    UpdateAllViews(HintMode);
}

void CVesperAuthorDoc::SetMode(int mode)
{
    m_mode = mode;
    // Modes 0 and 1 reset the view state.
    if (mode == 0 || mode == 1)
        m_viewState = 0;
    UpdateAllViews(HintMode);
}

// ---- life cycle ------------------------------------------------------------

bool CVesperAuthorDoc::OnNewDocument(int kind)
{
    // DeleteContents clears the process-wide kind, so it is set again right after.
    DeleteContents();
    m_kind = kind;
    SetCurrentKind(static_cast<AppletKind>(kind));
    m_showVcr = m_showText = m_showUrl = 1;
    // Sound plays by default for the kinds from SlideShow to Motion; audio projects start with it
    // off.
    m_playAudio = (kind >= SlideShow && kind <= Motion) ? 1 : 0;
    m_page = CPageOptions();
    m_page.SetTimeCycle(0);
    m_textBuffer.Clear();
    // The kind must already be set here, so that its section is the one read.
    ReadSettings();
    std::string lastPath = ReadLastPathSetting();
    // An empty Last Path keeps the browse folder as it was.
    if (!lastPath.empty())
        m_browseFolder = lastPath;
    if (const KindInfo* info = GetKindInfo(kind)) {
        m_className = info->className;
        m_archive = info->archive;
    }
    UpdateAllViews(HintAll);
    return true;
}

void CVesperAuthorDoc::FinishOpening()
{
    // The kind is set before ReadSettings so that the opened project's section is read.
    SetCurrentKind(static_cast<AppletKind>(m_kind));
    ReadSettings();
    m_textBuffer.Clear();
    if (const KindInfo* info = GetKindInfo(m_kind)) {
        m_className = info->className;
        m_archive = info->archive;
    }
}

void CVesperAuthorDoc::DeleteContents()
{
    // Only the entry lists, indexes, page size, time cycle and image name are reset; the kind,
    // flags and settings stay until the next new or open.
    m_items.clear();
    m_timeSliders.clear();
    m_includeBoxes.clear();
    m_current = m_previous = -1;
    m_viewItem = -1;
    m_page.appletWidth = m_page.appletHeight = 0;
    m_page.SetTimeCycle(0);
    m_page.imageName.clear();
    SetCurrentKind(NoKind);
    UpdateAllViews(HintAll);
}

void CVesperAuthorDoc::CopyIncludedFromBoxes()
{
    // Stops at the shorter list; any nonzero box stores 1.
    for (size_t i = 0; i < m_items.size() && i < m_includeBoxes.size(); ++i)
        m_items[i]->m_included = m_includeBoxes[i] ? 1 : 0;
}

// ---- views -----------------------------------------------------------------

int CVesperAuthorDoc::AddListener(Listener l)
{
    // Ids only grow, so a removed id is never reused for a later listener.
    int id = m_nextListener++;
    m_listeners.emplace_back(id, std::move(l));
    return id;
}

void CVesperAuthorDoc::RemoveListener(int id)
{
    // Removes every listener with that id; an unknown id changes nothing.
    m_listeners.erase(std::remove_if(m_listeners.begin(), m_listeners.end(),
                                     [id](const auto& p) { return p.first == id; }),
                      m_listeners.end());
}

void CVesperAuthorDoc::UpdateAllViews(DocHint hint)
{
    // The loop runs over a copy: a listener removed during the call still gets this hint, and one
    // added during it gets hints from the next call on.
    auto copy = m_listeners; // a listener may remove itself
    for (auto& [id, l] : copy)
        if (l)
            l(hint);
}

// ---- passwords -------------------------------------------------------------

std::string ScramblePassword(const std::string& clear)
{
    std::string s = clear;
    // Each byte is shifted down by kPasswordShift modulo 256; UnscramblePassword adds it back, so
    // the pair round-trips any byte string.
    for (char& c : s)
        c = static_cast<char>(static_cast<unsigned char>(c) - kPasswordShift);
    return s;
}

std::string UnscramblePassword(const std::string& stored)
{
    std::string s = stored;
    for (char& c : s)
        c = static_cast<char>(static_cast<unsigned char>(c) + kPasswordShift);
    return s;
}
