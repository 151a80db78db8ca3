#pragma once
// The project document: one project = an ordered list of entries with their
// texts, links, times, sounds and panorama hot spots, the page-wide options
// of the chosen page kind, and the publishing settings copied in from the
// settings files. Everything the page writer, the jobs and the views show
// or produce is read from here.
//
// The document holds plain data only. State that a desktop program keeps in
// controls (the per-entry time sliders and check boxes, the option bar's
// size, image name, time/cycle field and colour pickers) is held here as
// values; widgets bind to them and every rule reads these values.

#include "editor/TextBuffer.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vesper { class CPixDib; } // image/PixDib.h
using vesper::CPixDib;

// The page kind of a project; stored in the project file, order fixed by it.
enum AppletKind : int32_t {
    NoKind = -1,
    SlideShow = 0,
    Banner = 1,
    Panorama = 2,
    Motion = 3,
    Audio = 4,
};

// What kind of file an entry stands for.
enum ItemMedia : int32_t {
    MediaOther = 0,
    MediaImage = 1, // ".jpg", ".gif"
    MediaAudio = 2, // ".gsm", ".wav"
    MediaVideo = 3, // ".mpg", ".avi"
};

// Target kind of a panorama hot spot; other values write no link.
enum HotspotLink : int32_t {
    LinkImage = 1,
    LinkAudio = 2,
    LinkVideo = 3,
    LinkUrl = 4,
    LinkPopup = 5,
    LinkBack = 6,
};

// Per-kind names: player class, player archive, settings section,
// temporary fragment file.
struct KindInfo {
    const char* className;
    const char* archive;
    const char* section;
    const char* tempFile;
};
// Null for NoKind and any value outside 0..4.
const KindInfo* GetKindInfo(int kind);

// The kind of the open project, application-wide; NoKind when none is open.
AppletKind CurrentKind();
void SetCurrentKind(AppletKind kind);

// Media kind by the last four characters of a file name (any case).
ItemMedia MediaOfFile(const std::string& file);
bool IsPictureFile(const std::string& file); // ".jpg" / ".gif"
bool IsSoundFile(const std::string& file);   // ".gsm" / ".wav"
bool IsVideoFile(const std::string& file);   // ".mpg" / ".avi"

struct CSize {
    int32_t cx = 0, cy = 0;
};

struct CRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// One panorama hot spot. The caption label shown on the composition view
// belongs to that view; the hot spot keeps only its data.
class CHotspot {
public:
    virtual ~CHotspot() = default;

    std::string m_frame;     // "_blank", "_top", "_parent", "_self" (LinkUrl)
    int32_t m_x = 0;         // position on the picture, in picture pixels
    int32_t m_y = 0;
    std::string m_title;     // caption and the "-s" status parameter
    std::string m_target;    // file name or address the link points to
    int32_t m_link = 0;      // HotspotLink
    int32_t m_targetItem = -1; // LinkImage: linked entry index, -1 = none (not stored)
    int32_t m_popupHeight = 0; // LinkPopup window size (not stored)
    int32_t m_popupWidth = 0;
};

class CProjectItem {
public:
    virtual ~CProjectItem() = default;

    std::shared_ptr<CPixDib> m_picture; // decoded picture, or none
    CPixDib* m_display = nullptr;       // what views draw: thumbnail or m_picture
    std::string m_dir;                  // folder of the media file, with trailing "/"
    std::string m_file;
    CSize m_size;                       // decoded picture size in pixels
    int32_t m_flag1 = 1, m_flag2 = 1;   // carried through the file unchanged
    std::string m_text;
    std::string m_url;
    int32_t m_time = 0;                 // display time (slider position)
    CRect m_cell;                       // cell in the thumbnail view
    int32_t m_spare[2] = {0, 0};        // carried through the file unchanged
    int32_t m_media = MediaOther;       // ItemMedia
    std::string m_audioDir;             // with trailing "/"
    std::string m_audioFile;            // empty = no sound
    std::vector<std::unique_ptr<CHotspot>> m_hotspots;
    int32_t m_thumbWidth = 0, m_thumbHeight = 100;
    int32_t m_included = 0;             // check-box state, copied in before saving
    int32_t m_camera = 0;               // panorama camera choice
    double m_distortion = 0.0;          // panorama distortion of this picture
};

// A per-entry display-time slider, as values.
struct CTimeSlider {
    int pos = 0;
    int min = 0;
    int max = 60;
    void SetRange(int lo, int hi);
    void SetPos(int p); // clamped into [min, max] as a trackbar does
};

// The option bar's page-wide values.
struct CPageOptions {
    int32_t appletWidth = 0;
    int32_t appletHeight = 0;
    std::string imageName;          // read with leading double quotes removed
    std::string timeCycleText;      // the time/cycle edit field as typed
    uint32_t textColour = 0xFFFFFF; // 0x00BBGGRR, page "color"
    uint32_t backColour = 0x000000; // page "background"
    uint32_t adColour = 0xFFFFFF;   // page "adBack"

    std::string GetImageName() const;      // leading '"' removed
    int32_t GetTimeCycle() const;          // decimal value of the field, 0 when empty
    void SetTimeCycle(int32_t n) { timeCycleText = std::to_string(n); }
};

// "%02X%02X%02X" of red, green, blue.
std::string ColourToHex(uint32_t colour);

// Font of the HTML view.
struct CEditorFont {
    int height = 0, width = 0, weight = 400;
    bool italic = false, underline = false, strikeOut = false;
    int charSet = 0;
    std::string face = "Courier";
};

// The values of one page of the "Options" sheet.
struct COptionPage {
    std::string imagePath, htmlPath, group, server, htmlName;
    int maxTime = 0, minTime = 0;       // slide show, banner
    int width = 0, height = 0;          // panorama
    double distortion = 0.927;          // panorama
    std::string name;                   // audio
};
struct COptionSheet {
    COptionPage pages[5];               // indexed by AppletKind
    int activePage = 0;
};

// What changed, for views that listen.
enum DocHint {
    HintAll = 0,
    HintItems,        // entries added, removed or reordered
    HintCurrent,      // selection changed
    HintPageOptions,  // option bar values changed
    HintMode,         // editing mode changed
    HintCleared,      // last entry removed: clear the composition view
    HintCloseHtml,    // close the project's HTML view
    HintSettings,     // settings re-read
    HintItemFields,   // a field of an entry changed (text, link, time, sound)
};

class CVesperAuthorDoc {
public:
    CVesperAuthorDoc();
    ~CVesperAuthorDoc();
    CVesperAuthorDoc(const CVesperAuthorDoc&) = delete;
    CVesperAuthorDoc& operator=(const CVesperAuthorDoc&) = delete;

    // ---- data (public, as the views and jobs read it directly) ----
    std::vector<std::unique_ptr<CProjectItem>> m_items;
    std::vector<CTimeSlider> m_timeSliders;  // one per entry
    std::vector<int> m_includeBoxes;         // one check state per entry
    int32_t m_current = -1;
    int32_t m_previous = -1;
    int32_t m_showVcr = 0;
    int32_t m_showText = 0;
    int32_t m_showUrl = 0;
    int32_t m_playAudio = 0;
    std::string m_serverUrl;
    std::string m_imagePath;
    std::string m_appletDir;
    std::string m_htmlPath;
    std::string m_rootPath;
    std::string m_htmlName;
    std::string m_archive;
    std::string m_className;
    std::string m_password;      // clear text after reading
    std::string m_userId;
    std::string m_audioName;
    std::string m_group;
    std::string m_server;
    int32_t m_panoramaWidth = 1;
    int32_t m_panoramaHeight = 1;
    double m_distortion = 0.927;
    int32_t m_minTime = 0;
    int32_t m_maxTime = 60;
    int32_t m_mode = 0;          // 0 composition, 1 selection, 2 edit
    int32_t m_viewState = 0;
    CTextBuffer m_textBuffer;    // the fragment the HTML view shows, always read-only
    CEditorFont m_editorFont;
    std::string m_browseFolder;  // folder of the file browser, saved with the project
    int32_t m_kind = NoKind;     // AppletKind
    std::string m_bgAudioDir;    // with trailing "/"
    std::string m_bgAudioFile;   // empty = none
    int32_t m_viewItem = -1;     // panorama entry shown in the composition view
    COptionSheet m_optionSheet;
    int32_t m_thumbWidth = 100, m_thumbHeight = 100;
    int32_t m_textBand = 25;
    int32_t m_mainViewShown = 1;
    int32_t m_htmlViewShown = 0;
    int32_t m_originalSize = 0;
    int32_t m_publishPreview = 0;
    CPageOptions m_page;         // the option bar's values
    std::string m_pathName;      // file the project was opened from / saved to

    // ---- entry access (invalid indices give "" or 0) ----
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    bool IsValidIndex(int i) const { return i >= 0 && i < GetItemCount(); }
    CProjectItem* GetItem(int i) const { return IsValidIndex(i) ? m_items[static_cast<size_t>(i)].get() : nullptr; }
    std::string GetItemDir(int i) const;
    std::string GetItemFile(int i) const;
    std::string GetItemAudioDir(int i) const;
    std::string GetItemAudioFile(int i) const;
    std::string GetItemText(int i) const;   // leading double quotes removed
    std::string GetItemUrl(int i) const;    // "http://" added when no ':' in the first 7
    int GetItemTime(int i);                 // slider position, copied into m_time
    bool ItemHasAudio(int i) const;
    bool UsesAudio() const;
    bool AllTimesSet() const;
    std::string GetAudioFileForPage() const; // background sound, ".wav" -> ".gsm"
    bool HasImageEntry() const;             // any entry with MediaImage

    void AddHotspot(int i, int x, int y, const std::string& title, const std::string& target,
                    int link, int popupWidth, int popupHeight, const std::string& frame,
                    int targetItem);
    // The Link dialog's address rule: a URL or URLPP target that begins
    // with neither "http" nor "ftp" (any case) gets "http://" in front;
    // the targets of other kinds stay as typed.
    static std::string HotspotTarget(int link, const std::string& typed);
    CHotspot* GetHotspot(int i, int h) const;
    void RemoveHotspot(int i, int h);

    // ---- server paths ----
    std::string GetSitePath() const;
    std::string GetImageDir() const;
    std::string GetAppletDir();             // sets m_appletDir to "/vespernet"
    std::string GetHtmlDir() const;
    std::string GetRootDir() const;

    // ---- entry operations ----
    // Adds dir + file by the rules of adding an entry (type check, picture
    // loading, first-entry settings, motion sequences). Returns the number
    // of entries added.
    int AddItem(const std::string& dir, const std::string& file);
    int InsertItem(const std::string& dir, const std::string& file, int position);
    void RemoveItem(int i);
    // Moves entry s (with its slider and check box) before the entry at
    // insertion index t (the end when t is the count); the panorama entry
    // follows it. False when nothing moves.
    bool MoveItem(int s, int t);
    void ReverseItems();
    void SetCurrent(int i);                 // selection change (keeps m_previous)

    // Edits of the selected entry from the information panels.
    void SetCurrentText(const std::string& text);
    void SetCurrentUrl(const std::string& url);
    void SetCurrentTime(const std::string& typed);
    void SetCurrentAudioFile(const std::string& file);
    void SetCurrentCamera(int index);
    void SetCurrentDistortion(const std::string& typed);

    // The entry dialog's OK: stores the values; the slider gets the time
    // brought into range.
    void ApplyEntryDialog(int i, const std::string& text, const std::string& url, int time,
                          const std::string& audioDir, const std::string& audioFile);

    // Image name from a file name (trailing digits kept for a panorama).
    static std::string ImageNameFromFile(const std::string& file, int kind);
    // Applet size of a panorama for a first picture of cx x cy.
    CSize PanoramaAppletSize(int cx, int cy) const;
    // Keeps t within [m_minTime, m_maxTime].
    int ClampTime(int t) const;
    // Applet size follows the first entry and the text line of a slide show.
    void ApplyTextBand();

    // ---- commands (toggles and modes) ----
    void ToggleText();
    void ToggleUrl();
    void ToggleVcr();
    void ToggleAudio();
    void ToggleOriginalSize();
    void SetMode(int mode);

    // ---- life cycle ----
    // A new project of `kind`: defaults, settings of the kind, names.
    bool OnNewDocument(int kind);
    // Opens a ".vsr" (checks the ending, reads, finishes opening). Shows the
    // system's message and leaves the document empty on failure.
    bool OnOpenDocument(const std::string& path);
    // Saves to `path` (through a temporary file renamed over the old one).
    bool OnSaveDocument(const std::string& path);
    // Close / delete contents: entries gone, page values reset, kind NoKind.
    void DeleteContents();

    // Copies the check-box states into the entries' m_included.
    void CopyIncludedFromBoxes();

    // ---- settings ----
    void ReadSettings();                    // the current kind's settings
    void LoadOptionSheet();                 // all five pages from "Vesper.ini"
    bool SaveOptionSheet();                 // writes them back, then ReadSettings

    // ---- picture loading ----
    // Loads the picture of an entry of the given media kind from `path`;
    // pictures of ".jpg"/".gif" entries are boxed to the entry's thumbnail
    // box and shrunk to at most 800 pixels wide. Replaceable for tests.
    struct LoadedPicture {
        bool ok = false;
        std::shared_ptr<CPixDib> picture;
        CPixDib* display = nullptr;
        CSize size;
    };
    using PictureLoader = std::function<LoadedPicture(const std::string& path, int media,
                                                      int boxWidth, int boxHeight)>;
    static void SetPictureLoader(PictureLoader loader); // empty restores the default
    LoadedPicture LoadPicture(const std::string& path, int media, int boxWidth, int boxHeight) const;

    // ---- views ----
    using Listener = std::function<void(DocHint)>;
    int AddListener(Listener l);
    void RemoveListener(int id);
    void UpdateAllViews(DocHint hint);

private:
    int AddOne(const std::string& dir, const std::string& file, int position, bool select);
    void FollowSequence(const std::string& dir, const std::string& file);
    bool LoadEntryPicture(CProjectItem& item) const;
    void LoadAllPictures();
    void FinishOpening();

    std::vector<std::pair<int, Listener>> m_listeners;
    int m_nextListener = 1;
};

// The program's standard picture loader (through CPixDib).
CVesperAuthorDoc::LoadedPicture LoadPictureWithPixDib(const std::string& path, int media,
                                                      int boxWidth, int boxHeight);

// "Last Path" of "INFORMATION" in "Vesper.ini" ("" when missing).
std::string ReadLastPathSetting();

// Password scrambling of "Category.ini": every byte lowered by
// kPasswordShift on writing, raised on reading (8-bit wrap-around).
constexpr unsigned char kPasswordShift = 3;
std::string ScramblePassword(const std::string& clear);
std::string UnscramblePassword(const std::string& stored);
