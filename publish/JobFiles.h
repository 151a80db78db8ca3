#pragma once
// What the publish and preview jobs send or copy, per page kind: the applet
// archives, the background sound, every entry's picture and sound, and the
// page, each with its name on the server (the same name inside the preview
// folder) and its local source. One list serves the existing-files check,
// the upload and the preview copy, so the three can never disagree.
//
// Server layout, all below the root directory:
//   vespernet/      applet archives
//   image dir/      pictures, entry sounds, background sound
//   HTML dir/       the page
// Pictures go up as prefix + N + ext (N counts entries from 1, ext ".gif"
// when the first entry is a GIF, else ".jpg"), entry sounds as
// prefix + N + ".gsm"; ".wav" sounds are converted to GSM first.

#include <functional>
#include <string>
#include <vector>

class CVesperAuthorDoc;

namespace vesper {

// ---- sound conversion ------------------------------------------------------

// Saves the sound `in` as `out` (the ending chooses the format). The program
// and vesper-cli install one built on CWave; publish/ itself links no audio
// library.
using SoundConverter = std::function<bool(const std::string& in, const std::string& out)>;
void SetSoundConverter(SoundConverter convert);

// A name whose last three characters are "WAV" in any case is converted into
// the same folder under that name ending in "gsm", which goes to `used`;
// any other name is used as it is. Runs again on every call. False when the
// conversion fails or no converter is installed.
bool ConvertSound(const std::string& dir, const std::string& file, std::string& used);

// ---- the kinds' rules --------------------------------------------------------

enum class JobDir { Applet, Image, Html };

enum class JobFileRole {
    Archive,         // applet archive from the program directory
    BackgroundSound, // m_bgAudioDir + m_bgAudioFile
    Picture,         // an entry's picture
    EntrySound,      // an entry's own sound clip (slide show, banner)
    PanoramaImage,   // a panorama entry's own file, under its own name
    PanoramaSound,   // a panorama sound entry, converted, under that name
    AudioEntry,      // an audio page's entry sound, as prefix + N + ".gsm"
    Page,            // the joined page, program directory + m_htmlName
};

enum class ArchiveFailure { WithPath, Bare, ClassFiles };

struct KindJobRules {
    const char* previewPage;    // "vslide.html" ...
    bool timeCheck;             // every entry needs a display time
    bool archivesFollowSound;   // the "a" archives when the project uses sound
    ArchiveFailure archiveFailure;
    int archiveEnd;             // progress position after the archives
    const char* backgroundText; // progress text of the background sound; null: none sent
    const char* entryStatus;    // status text per entry, "%d" = 0-based index
    const char* entryText;      // progress text per entry, "%d/%d" = N, count
};

// Null for no valid kind.
const KindJobRules* JobRulesOf(int kind);

struct JobFile {
    JobFileRole role;
    JobDir dir;
    int entry = -1;           // 0-based entry, -1 for none
    std::string name;         // on the server and in the preview folder
    std::string localDir;     // source folder, with trailing "/"
    std::string localFile;    // source name before any conversion
    bool sound = false;       // converted (when ".wav") before it is sent
};

// Every file the kind sends, in sending order: both archives, the
// background sound, per entry its picture and then its sound, the page.
std::vector<JobFile> JobFilesOf(const CVesperAuthorDoc& doc);

// The two archive names: m_archive or its "a" form, and the ".CAB" form.
void ArchiveNames(const CVesperAuthorDoc& doc, std::string& jar, std::string& cab);

// The server directory of `dir` below the root ("vespernet", the image or
// HTML directory of the document, without a leading "/").
std::string JobDirName(const CVesperAuthorDoc& doc, JobDir dir);

// A name that stays inside the folder it is sent or copied into: not empty,
// no '/', not "." or "..". Entry and sound names come from the project file,
// so a name such as "../../index.html" must not reach past the folder.
bool IsPlainFileName(const std::string& name);

// Size of a local file in bytes, -1 when it cannot be read.
long long LocalFileSize(const std::string& path);

// printf-style "%d" texts of the rules, formatted.
std::string FormatCount(const char* format, int a);
std::string FormatCount(const char* format, int a, int b);

} // namespace vesper
