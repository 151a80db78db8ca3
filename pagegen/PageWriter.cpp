/*
 * Builds the applet fragment of each page kind from the document model and writes it to the kind's
 * temporary file in the program directory. Each fragment function calls ComputeValues once, starts
 * with ElementStart and CabbaseAndPath, then appends the kind's own Param lines. FragmentOfKind
 * picks the fragment by doc.m_kind, WriteFragment stores it, and RefreshHtmlText chains these for
 * the HTML view. Strings placed inside quoted attribute values go through Attr; parameter names
 * and numbers are written as they are.
 */
#include "pagegen/PageWriter.h"

#include "common/Paths.h"
#include "common/TextFile.h"
#include "common/UserPrompt.h"
#include "document/IniFile.h"
#include "document/VesperAuthorDoc.h"

#include <charconv>

namespace vesper {
namespace {

// The values every writer uses, computed once per write.
struct PageValues {
    std::string site;    // path part of the server address, may be empty
    std::string appDir;  // "vespernet"
    std::string imgDir;
    int width = 0, height = 0;
    std::string name;    // image name without leading quotes
    std::string code;    // applet code value
    std::string arch;    // archive file
    std::string cab;     // cabinet file
    // Stays empty when the project has no entries, so such a project is treated as not GIF.
    std::string type;    // last three letters of the first file, upper case
    bool flat = false;   // files lie beside the page (PageLayout::Flat)
};

// Resumes the search after the inserted text, so a replacement that contains `from` is not scanned
// again: "x.jar" with ".jar" -> "a.jar" gives "xa.jar" once. Every occurrence is replaced, so
// "a.jar.jar" changes twice.
std::string ReplaceAll(std::string s, std::string_view from, std::string_view to)
{
    for (size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
        s.replace(pos, from.size(), to);
    return s;
}

PageValues ComputeValues(CVesperAuthorDoc& doc, PageLayout layout)
{
    PageValues v;
    v.flat = layout == PageLayout::Flat;
    v.site = doc.GetSitePath();
    v.appDir = doc.GetAppletDir();
    v.imgDir = doc.GetImageDir();
    v.width = doc.m_page.appletWidth;
    v.height = doc.m_page.appletHeight;
    v.name = doc.m_page.GetImageName();

    // The ini file is read on every call, so a changed package setting shows in the next fragment.
    const std::string pkg = ReadPackageSetting();
    // Example: package "com.x" and class "Show" give "com.xa.Show"; with no package the code is
    // "a.Show".
    if (doc.m_kind == Audio) {
        // The audio player always takes the sound package, with or without a package.
        v.code = pkg + "a." + doc.m_className;
        v.arch = doc.m_archive;
        v.cab = ReplaceAll(doc.m_archive, ".jar", ".CAB");
    } else {
        const bool sound = doc.UsesAudio();
        // Without a package the class name stands alone even when sound is used; only the archive
        // and cabinet names get the "a".
        if (pkg.empty())
            v.code = doc.m_className;
        else
            v.code = pkg + (sound ? "a." : ".") + doc.m_className;
        // Example with sound: archive "vn.jar" gives archive "vna.jar" and cabinet "vna.CAB";
        // without sound, "vn.jar" and "vn.CAB".
        v.arch = sound ? ReplaceAll(doc.m_archive, ".jar", "a.jar") : doc.m_archive;
        v.cab = ReplaceAll(doc.m_archive, ".jar", sound ? "a.CAB" : ".CAB");
    }

    if (const CProjectItem* first = doc.GetItem(0)) {
        const std::string& f = first->m_file;
        // Example: "pic01.gif" gives "GIF"; a name of three characters or fewer is upper-cased
        // whole.
        v.type = ToUpperAscii(f.size() > 3 ? f.substr(f.size() - 3) : f);
    }
    return v;
}

std::string Attr(std::string_view s) { return EscapeAttributeValue(s); }

std::string Num(long long n) { return std::to_string(n); }

// Fixed-point without the C locale's say: the program's GUI sets the user's
// locale, and a page must carry "0.927", never "0,927".
std::string Fixed(double d, int decimals)
{
    char buf[512];
    // std::to_chars ignores the locale; a value that does not fit the buffer gives "0". Example:
    // 0.927 with 6 decimals gives "0.927000".
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, decimals);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0");
}

// <param name="NAME" value="VALUE">; `name` is written as given.
std::string Param(std::string_view name, std::string_view value)
{
    // The name is not escaped, so callers must pass names without quotes; only the value goes
    // through Attr.
    std::string line = "<param name=\"";
    line += name;
    line += "\" value=\"";
    line += Attr(value);
    line += "\">\n";
    return line;
}

std::string OnOff(int flag) { return flag ? "on" : "off"; }

std::string ArchiveValue(const PageValues& v, const std::string& file)
{
    // Flat layout names the bare file. Otherwise site "/x", "vespernet" and "vn.jar" give
    // "/x/vespernet/vn.jar", and an empty site gives "/vespernet/vn.jar".
    if (v.flat)
        return file;
    return v.site + "/" + v.appDir + "/" + file;
}

// The element start of kinds 0 to 3, then the cabbase and path lines.
std::string ElementStart(const PageValues& v, bool mayScript)
{
    // Only the panorama passes mayScript, so its script can call the applet.
    std::string s = "<applet code=\"" + Attr(v.code) + "\" width=\"" + Num(v.width) +
                    "\" height=\"" + Num(v.height) + "\" archive=\"" +
                    Attr(ArchiveValue(v, v.arch)) + (mayScript ? "\" MAYSCRIPT>\n" : "\">\n");
    return s;
}

std::string CabbaseAndPath(const PageValues& v)
{
    // The cabbase parameter name is written unquoted. Path is empty in flat layout, else site +
    // "/" + image directory.
    return "<param name=cabbase value=\"" + Attr(ArchiveValue(v, v.cab)) + "\">\n" +
           Param("path", v.flat ? std::string() : v.site + "/" + v.imgDir);
}

std::string EntireAudio(const CVesperAuthorDoc& doc)
{
    // No line at all when the project has no background audio file.
    if (doc.m_bgAudioFile.empty())
        return {};
    return Param("entire_audio", doc.GetAudioFileForPage());
}

std::string ColourParam(std::string_view name, uint32_t colour)
{
    return Param(name, "#" + ColourToHex(colour));
}

// Slide show and banner: gnt/gif for GIF projects, jnt/jpg otherwise.
std::string TypeLine(const PageValues& v, int showText)
{
    // ComputeValues has already upper-cased the type, so a ".gif" entry also matches here.
    if (v.type == "GIF")
        return Param("type", showText ? "gnt" : "gif");
    return Param("type", showText ? "jnt" : "jpg");
}

// One audio player: 250 x 26 when its entry is ticked, else hidden at 1 x 1.
std::string AudioElement(const CVesperAuthorDoc& doc, const PageValues& v, int i, bool visible)
{
    // The applet name is the audio name plus the entry index, which is what AudioScript addresses
    // as document.NAMEi.
    std::string s = "<applet code=\"" + Attr(v.code) + "\" name=\"" + Attr(doc.m_audioName) +
                    Num(i) + (visible ? "\" width=\"250\" height=\"26\" archive=\""
                                      : "\" width=\"1\" height=\"1\" archive=\"") +
                    Attr(ArchiveValue(v, v.arch)) + "\">\n";
    s += CabbaseAndPath(v);
    // The publish and preview jobs store entry i's sound as NAME + (i + 1)
    // + ".gsm", numbered from 1 like the pictures; the player must name
    // that file, not the one before it.
    s += Param("name", v.name + Num(i + 1) + ".gsm");
    s += Param("repeat", "y");
    s += Param("audio", "n");
    s += "</applet>\n";
    return s;
}

std::string AudioPlayerTable(const CVesperAuthorDoc& doc, const PageValues& v)
{
    std::string s = "<TABLE>\n";
    // A ticked entry gets a visible player alone in one cell. An unticked one gets a hidden player
    // plus links to the playN/pauseN/resumeN/stopN functions. AudioScript defines these for the
    // same item count.
    for (int i = 0; i < doc.GetItemCount(); ++i) {
        const std::string n = Num(i);
        if (doc.GetItem(i)->m_included) {
            s += "<TR>\n<TD>\n" + AudioElement(doc, v, i, true) + "</TD>\n</TR>\n";
            continue;
        }
        s += "<TR>\n" + AudioElement(doc, v, i, false);
        s += "   <TD>Audio" + n + "</TD>\n";
        s += "   <TD><A HREF=\"javascript:play" + n + "()\">Play" + n + "</A></TD>\n";
        s += "   <TD><A HREF=\"javascript:pause" + n + "()\">Pause" + n + "</A></TD>\n";
        s += "   <TD><A HREF=\"javascript:resume" + n + "()\">Resume" + n + "</A></TD>\n";
        s += "   <TD><A HREF=\"javascript:stop" + n + "()\">Stop" + n + "</A></TD>\n";
        s += "</TR>\n";
    }
    s += "</TABLE>\n";
    return s;
}

// Three-line script function: header, one call, closing brace.
std::string ScriptFunction(const std::string& head, const std::string& call)
{
    // Example: head "play0()" and call "document.snd0.play();" give a three-line function.
    return "   function " + head + " {\n      " + call + "\n   }\n";
}

bool WriteFragment(const std::string& text, int kind)
{
    // False without kind info; otherwise the result of WriteTextFile.
    const KindInfo* info = GetKindInfo(kind);
    if (!info)
        return false;
    return WriteTextFile(ProgramDir() + info->tempFile, text);
}

} // namespace

std::string EscapeAttributeValue(std::string_view text)
{
    std::string out;
    // Only a lower bound; each escaped character grows the string further.
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '"': out += "&quot;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string ReadPackageSetting()
{
    CIniFile ini;
    ini.Load(VesperIniPath());
    std::string pkg;
    // The value is cleared on failure so nothing GetString may have left behind is used.
    if (!ini.GetString("INFORMATION", "Package", pkg))
        pkg.clear();
    // Only one trailing dot is removed: "com.x." gives "com.x", while "com.x.." keeps one dot.
    if (!pkg.empty() && pkg.back() == '.')
        pkg.pop_back();
    return pkg;
}

std::string PanoramaScript()
{
    // The three trailing line feeds separate the script block from the applet element that follows
    // it.
    return "<script language=\"javascript\">\n"
           "   function remoteWindow(url, w, h) {\n"
           "      msgWindow=window.open(url, \"displayWindow\", \"width=\"+w+\", height=\"+h+\", "
           "scroolbars=1, resizeable=0, status=1\");\n"
           "   }\n"
           "</script>\n\n\n";
}

std::string AudioScript(const std::string& audioName, int count)
{
    // Example: name "snd" and count 2 give play0 to resume1 on document.snd0 and document.snd1,
    // and the list functions on document.snd2. With count 0, only the list functions on
    // document.snd0 are written.
    std::string s = "<script language=\"javascript\">\n";
    for (int i = 0; i < count; ++i) {
        const std::string applet = "document." + audioName + Num(i);
        for (const char* fn : {"play", "stop", "pause", "resume"})
            s += ScriptFunction(fn + Num(i) + "()", applet + "." + fn + "();");
    }
    // The list functions address the applet one past the last entry's.
    const std::string listApplet = "document." + audioName + Num(count);
    for (const char* fn : {"setList", "chooseAudio", "playAudio"})
        s += ScriptFunction(std::string(fn) + "(s)", listApplet + "." + fn + "(s);");
    s += "</script>\n\n\n";
    return s;
}

std::string SlideShowFragment(CVesperAuthorDoc& doc, PageLayout layout)
{
    // Each entry gets an endtime and a text line. The text is "Vesper Net" when texts are off or
    // the entry's text is empty, and url lines appear only when URLs are shown.
    const PageValues v = ComputeValues(doc, layout);
    std::string s = ElementStart(v, false) + CabbaseAndPath(v);
    s += Param("image", v.name);
    s += TypeLine(v, doc.m_showText);
    s += ColourParam("color", doc.m_page.textColour);
    s += ColourParam("background", doc.m_page.backColour);
    s += ColourParam("adBack", doc.m_page.adColour);
    s += Param("vcr", OnOff(doc.m_showVcr));
    s += Param("audio", OnOff(doc.m_playAudio));
    s += EntireAudio(doc);
    s += Param("numtitle", Num(doc.GetItemCount()));
    for (int i = 0; i < doc.GetItemCount(); ++i) {
        s += Param("endtime" + Num(i), Num(doc.GetItemTime(i)));
        const std::string text = doc.m_showText ? doc.GetItemText(i) : std::string();
        s += Param("text" + Num(i), text.empty() ? "Vesper Net" : text);
        if (doc.m_showUrl)
            s += Param("url" + Num(i), doc.GetItemUrl(i));
    }
    s += "</applet>\n";
    return s;
}

std::string BannerFragment(CVesperAuthorDoc& doc, PageLayout layout)
{
    const PageValues v = ComputeValues(doc, layout);
    std::string s = ElementStart(v, false) + CabbaseAndPath(v);
    s += Param("image", v.name);
    // JPEG banners get no type line at all, unlike the slide show.
    if (v.type == "GIF")
        s += TypeLine(v, doc.m_showText);
    s += Param("audio", OnOff(doc.m_playAudio));
    s += Param("numtitle", Num(doc.GetItemCount()));
    for (int i = 0; i < doc.GetItemCount(); ++i) {
        s += Param("endtime" + Num(i), Num(doc.GetItemTime(i)));
        if (doc.m_showText)
            s += Param("text" + Num(i), doc.GetItemText(i)); // empty texts stay empty
        if (doc.m_showUrl)
            s += Param("url" + Num(i), doc.GetItemUrl(i));
    }
    s += "</applet>\n";
    return s;
}

std::string MotionFragment(CVesperAuthorDoc& doc, PageLayout layout)
{
    const PageValues v = ComputeValues(doc, layout);
    std::string s = ElementStart(v, false) + CabbaseAndPath(v);
    s += Param("name", v.name);
    // Lower case here, and no text variant as in TypeLine.
    s += Param("itype", v.type == "GIF" ? "gif" : "jpg");
    s += Param("allpicnum", Num(doc.GetItemCount()));
    s += Param("audio", OnOff(doc.m_playAudio));
    s += ColourParam("adBack", doc.m_page.adColour);
    s += Param("cycle", Num(doc.m_page.GetTimeCycle()));
    s += EntireAudio(doc);
    s += "</applet>\n";
    return s;
}

std::string PanoramaFragment(CVesperAuthorDoc& doc, PageLayout layout)
{
    const PageValues v = ComputeValues(doc, layout);
    // The script block comes first, and the element carries MAYSCRIPT.
    std::string s = PanoramaScript() + ElementStart(v, true) + CabbaseAndPath(v);
    s += Param("name", v.name + (v.type == "GIF" ? ".gif" : ".jpg"));
    s += Param("audio", OnOff(doc.m_playAudio));
    s += EntireAudio(doc);
    const CProjectItem* first = doc.GetItem(0);
    // The first entry's distortion with six decimals; "0.000000" when there is no entry.
    s += Param("Distortion", Fixed(first ? first->m_distortion : 0.0, 6));
    s += ColourParam("adBack", doc.m_page.adColour);

    // Only picture entries contribute hotspots. Keys join the escaped file name, a letter and a
    // per-entry counter, e.g. the second hotspot of "a.jpg" gives "a.jpg-x1".
    for (const auto& item : doc.m_items) {
        if (item->m_media != MediaImage)
            continue;
        const std::string file = Attr(item->m_file);
        int k = 0;
        for (const auto& spot : item->m_hotspots) {
            const std::string key = file + "-";
            const std::string n = Num(k++);
            s += Param(key + "x" + n, Num(spot->m_x));
            s += Param(key + "y" + n, Num(spot->m_y));
            s += Param(key + "s" + n, spot->m_title);
            switch (spot->m_link) {
            case LinkImage:
                s += Param(key + "u" + n, "image:" + spot->m_target);
                // The distortion line appears only when the target index names an existing entry,
                // with three decimals rather than six.
                if (const CProjectItem* target = doc.GetItem(spot->m_targetItem))
                    s += Param(key + "d" + n, Fixed(target->m_distortion, 3));
                break;
            case LinkAudio: s += Param(key + "u" + n, "audio:" + spot->m_target); break;
            case LinkVideo: s += Param(key + "u" + n, "video:" + spot->m_target); break;
            case LinkUrl:
                s += Param(key + "u" + n, "url:" + spot->m_target);
                // Written once per URL hotspot under the same name, so several URL hotspots give
                // several identical names.
                s += Param("target", spot->m_frame); // one target line, no index
                break;
            case LinkPopup:
                // Example: target "page.html" at 400 x 300 gives "urlpp:page.html:400:300".
                s += Param(key + "u" + n, "urlpp:" + spot->m_target + ":" +
                                              Num(spot->m_popupWidth) + ":" +
                                              Num(spot->m_popupHeight));
                break;
            // Uses the same "image:" prefix as LinkImage but adds no distortion line.
            case LinkBack: s += Param(key + "u" + n, "image:" + spot->m_target); break;
            default: break;
            }
        }
    }
    s += "</applet>"; // the panorama fragment ends without a line feed
    return s;
}

std::string AudioFragment(CVesperAuthorDoc& doc, PageLayout layout)
{
    const PageValues v = ComputeValues(doc, layout);
    // The values supply the code and archive of every player in the table.
    return AudioScript(doc.m_audioName, doc.GetItemCount()) + AudioPlayerTable(doc, v);
}

std::string FragmentOfKind(CVesperAuthorDoc& doc, PageLayout layout)
{
    switch (doc.m_kind) {
    case SlideShow: return SlideShowFragment(doc, layout);
    case Banner: return BannerFragment(doc, layout);
    case Panorama: return PanoramaFragment(doc, layout);
    case Motion: return MotionFragment(doc, layout);
    case Audio: return AudioFragment(doc, layout);
    // No line for an unknown kind; the writers then also refuse, as WriteFragment needs kind info.
    default: return {};
    }
}

bool WriteSlideShowPage(CVesperAuthorDoc& doc) { return WriteFragment(SlideShowFragment(doc), SlideShow); }
bool WriteBannerPage(CVesperAuthorDoc& doc) { return WriteFragment(BannerFragment(doc), Banner); }
bool WritePanoramaPage(CVesperAuthorDoc& doc) { return WriteFragment(PanoramaFragment(doc), Panorama); }
bool WriteMotionPage(CVesperAuthorDoc& doc) { return WriteFragment(MotionFragment(doc), Motion); }
bool WriteAudioPage(CVesperAuthorDoc& doc) { return WriteFragment(AudioFragment(doc), Audio); }

bool WritePageOfKind(CVesperAuthorDoc& doc)
{
    // Returns before any fragment is built, which also avoids reading the ini file.
    if (!GetKindInfo(doc.m_kind))
        return false;
    return WriteFragment(FragmentOfKind(doc), doc.m_kind);
}

bool CanWritePage(const CVesperAuthorDoc& doc)
{
    if (doc.GetItemCount() == 0)
        return false;
    // Any entry is enough for the other kinds; a panorama needs a picture entry because hotspots
    // come only from picture entries.
    return doc.m_kind != Panorama || doc.HasImageEntry();
}

bool RefreshHtmlText(CVesperAuthorDoc& doc)
{
    if (!CanWritePage(doc)) {
        ShowMessage("You have no file selected.");
        return false;
    }
    // Checked after CanWritePage so that a project with no entries shows the message whatever its
    // kind.
    if (!GetKindInfo(doc.m_kind))
        return false;
    // The view shows the file as written (CR LF line ends); when it cannot
    // be written, the fragment itself, so the view is never stale.
    const std::string text = FragmentOfKind(doc);
    const bool written = WriteFragment(text, doc.m_kind);
    // When the write or the load fails, the buffer gets the fragment converted to CR LF, matching
    // what the file would hold.
    if (!written || !doc.m_textBuffer.LoadFile(ProgramDir() + GetKindInfo(doc.m_kind)->tempFile, LineEndDetect))
        doc.m_textBuffer.LoadText(ToCrLf(text), LineEndDetect);
    // Read-only in both cases, so the view cannot be edited out of step with the generated file.
    doc.m_textBuffer.SetReadOnly(true);
    return written;
}

} // namespace vesper
