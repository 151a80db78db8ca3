/*
 * Derives, from a document's kind and entries, the ordered list of files a publish or preview job
 * handles, together with the per-kind texts and flags the jobs read from kRules. JobRulesOf
 * indexes kRules by kind, ArchiveNames picks the jar and CAB names, and JobFilesOf walks archives,
 * background sound, entries and page into JobFile records. Sound files are only marked for
 * conversion here; ConvertSound does the conversion later through the converter stored by
 * SetSoundConverter. Until one is stored, every ".wav" conversion fails.
 */
#include "publish/JobFiles.h"

#include "common/Paths.h"
#include "document/VesperAuthorDoc.h"
#include "publish/ServerConfig.h"

#include <cstdio>
#include <sys/stat.h>

namespace vesper {
namespace {

// Built on first use and empty until SetSoundConverter assigns one; ConvertSound treats an empty
// converter as failure.
SoundConverter& GlobalConverter()
{
    static SoundConverter convert;
    return convert;
}

// Slide show, banner, panorama, motion, audio.
const KindJobRules kRules[] = {
    {"vslide.html", true, true, ArchiveFailure::WithPath, 10,
     "Sending Background Audio File", "Sending Image File%d", "Image Files : %d/%d"},
    {"vbanner.html", true, true, ArchiveFailure::Bare, 20,
     nullptr, "Sending Image File%d", "Image Files : %d/%d"},
    {"vpanorama.html", false, true, ArchiveFailure::ClassFiles, 10,
     "Background Audio File", "Sending Image & audio File%d", "Image Files : %d/%d"},
    {"vmotion.html", false, true, ArchiveFailure::ClassFiles, 10,
     "Background Audio File", "Sending Image File%d", "Image Files : %d/%d"},
    {"vaudio.html", false, false, ArchiveFailure::ClassFiles, 20,
     nullptr, "Sending Audio File%d", "Audio Files : %d/%d"},
};

bool EndsWithWav(const std::string& name) { return HasEndingNoCase(name, "wav"); }

// The name a sound goes by after conversion.
std::string ConvertedName(const std::string& file)
{
    // "song.WAV" loses its last three characters and gains "gsm", giving "song.gsm".
    return EndsWithWav(file) ? file.substr(0, file.size() - 3) + "gsm" : file;
}

} // namespace

void SetSoundConverter(SoundConverter convert) { GlobalConverter() = std::move(convert); }

bool ConvertSound(const std::string& dir, const std::string& file, std::string& used)
{
    used = ConvertedName(file);
    // Names not ending in "wav" need no converter and succeed, with `used` equal to `file`.
    if (!EndsWithWav(file))
        return true;
    // A failed conversion must not let an older ".gsm" of the same name go
    // out in its place, so it fails the file.
    return GlobalConverter() && GlobalConverter()(dir + file, dir + used);
}

const KindJobRules* JobRulesOf(int kind)
{
    // kRules is indexed directly by kind, so its rows must follow the kinds in order from
    // SlideShow to Audio.
    if (kind < SlideShow || kind > Audio)
        return nullptr;
    return &kRules[kind];
}

void ArchiveNames(const CVesperAuthorDoc& doc, std::string& jar, std::string& cab)
{
    const std::string& archive = doc.m_archive;
    // The last four characters, an extension such as ".jar", are dropped. For "applet.jar" with
    // sound this gives "appleta.jar" and "appleta.CAB"; without sound it gives "applet.jar" and
    // "applet.CAB".
    const std::string base = archive.size() >= 4 ? archive.substr(0, archive.size() - 4) : archive;
    const KindJobRules* rules = JobRulesOf(doc.m_kind);
    const bool sound = rules && rules->archivesFollowSound && doc.UsesAudio();
    jar = sound ? base + "a.jar" : archive;
    cab = base + (sound ? "a.CAB" : ".CAB");
}

std::string JobDirName(const CVesperAuthorDoc& doc, JobDir dir)
{
    switch (dir) {
    case JobDir::Applet: return kAppletDirName;
    case JobDir::Image: return doc.GetImageDir();
    case JobDir::Html: return doc.GetHtmlDir();
    }
    // Reached only for a value outside the three enumerators, which gives an empty name.
    return {};
}

// An unknown kind gives an empty list. The background sound is added only for kinds whose rules
// carry a background text. Pictures and entry sounds are named from the page's image prefix and
// the 1-based entry number, while panorama entries keep their own file names.
std::vector<JobFile> JobFilesOf(const CVesperAuthorDoc& doc)
{
    std::vector<JobFile> files;
    const KindJobRules* rules = JobRulesOf(doc.m_kind);
    if (!rules)
        return files;
    const std::string program = ProgramDir();

    std::string jar, cab;
    ArchiveNames(doc, jar, cab);
    files.push_back({JobFileRole::Archive, JobDir::Applet, -1, jar, program, jar, false});
    files.push_back({JobFileRole::Archive, JobDir::Applet, -1, cab, program, cab, false});

    if (rules->backgroundText && !doc.m_bgAudioFile.empty())
        files.push_back({JobFileRole::BackgroundSound, JobDir::Image, -1, doc.GetAudioFileForPage(),
                         doc.m_bgAudioDir, doc.m_bgAudioFile, true});

    const std::string prefix = doc.m_page.GetImageName();
    const CProjectItem* first = doc.GetItem(0);
    // The first entry alone decides one extension for every picture: if it ends in "GIF" in any
    // case, all pictures become ".gif".
    const std::string ext = first && HasEndingNoCase(first->m_file, "GIF") ? ".gif" : ".jpg";
    for (int i = 0; i < doc.GetItemCount(); ++i) {
        const std::string n = std::to_string(i + 1);
        switch (doc.m_kind) {
        case Panorama:
            // Decided per entry: a sound entry goes converted, anything
            // else under its own name.
            if (IsSoundFile(doc.GetItemFile(i)))
                files.push_back({JobFileRole::PanoramaSound, JobDir::Image, i,
                                 ConvertedName(doc.GetItemFile(i)), doc.GetItemDir(i),
                                 doc.GetItemFile(i), true});
            else
                files.push_back({JobFileRole::PanoramaImage, JobDir::Image, i, doc.GetItemFile(i),
                                 doc.GetItemDir(i), doc.GetItemFile(i), false});
            break;
        case Audio:
            files.push_back({JobFileRole::AudioEntry, JobDir::Image, i, prefix + n + ".gsm",
                             doc.GetItemDir(i), doc.GetItemFile(i), true});
            break;
        default:
            files.push_back({JobFileRole::Picture, JobDir::Image, i, prefix + n + ext,
                             doc.GetItemDir(i), doc.GetItemFile(i), false});
            // Motion entries send no sound of their own; slide show and banner entries send one
            // when the entry has audio.
            if (doc.m_kind != Motion && doc.ItemHasAudio(i))
                files.push_back({JobFileRole::EntrySound, JobDir::Image, i, prefix + n + ".gsm",
                                 doc.GetItemAudioDir(i), doc.GetItemAudioFile(i), true});
            break;
        }
    }
    files.push_back({JobFileRole::Page, JobDir::Html, -1, doc.m_htmlName, program, doc.m_htmlName, false});
    return files;
}

bool IsPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

long long LocalFileSize(const std::string& path)
{
    struct stat st{};
    // -1 also covers a missing file, which keeps it apart from an empty file, whose size is 0.
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

std::string FormatCount(const char* format, int a)
{
    // snprintf cuts a longer text to 511 characters plus its terminator.
    char buf[512];
    std::snprintf(buf, sizeof buf, format, a);
    return buf;
}

std::string FormatCount(const char* format, int a, int b)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, format, a, b);
    return buf;
}

} // namespace vesper
