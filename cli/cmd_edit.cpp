// vesper-cli edit PROJECT.vsr [--entry N] OPTION...: changes a saved project
// as the program's entry dialog, option bar and Option menu would, then
// saves it. Every value is checked before anything changes: a refused one
// shows the program's message, exit status 1, and the file keeps its bytes.
#include "cli/CliArgs.h"
#include "cli/CliContext.h"

#include "common/Paths.h"
#include "document/Commands.h"
#include "document/VesperAuthorDoc.h"

#include <optional>

namespace vesper::cli {
namespace {

constexpr const char* kUsage =
    "edit PROJECT.vsr [--entry N] [--text T] [--url U] [--time S] [--sound FILE]\n"
    "       [--size WxH] [--image-name NAME] [--text-colour #RRGGBB] [--background-colour #RRGGBB]\n"
    "       [--ad-colour #RRGGBB] [--vcr on/off] [--show-text on/off] [--show-url on/off]\n"
    "       [--audio on/off] [--cycle N] [--background-sound FILE]";

// The option bar's number fields take what a 16-bit edit control shows.
constexpr int kMaxField = 32767;

using Opt = std::optional<std::string>;

struct EditArgs {
    Opt entry, text, url, time, sound;
    Opt size, imageName, textColour, backColour, adColour;
    Opt vcr, showText, showUrl, audio, cycle, bgSound;

    bool AnyEntryOption() const { return text || url || time || sound; }
};

// A toggle of the Option menu and the command behind it.
struct Toggle {
    const char* option;
    const Opt* value;
    int command;
    bool on = false;
};

bool Refuse(const std::string& message)
{
    ShowMessage(message);
    return false;
}

bool RefuseNote(const std::string& note)
{
    Note(note);
    return false;
}

// A number typed into one of the program's fields.
bool ReadField(const std::string& text, int low, int high, int& out)
{
    if (!ParseInt(text, out))
        return Refuse("Please enter an integer.");
    if (out < low || out > high)
        return Refuse("Please enter a number between " + std::to_string(low) + " and " +
                      std::to_string(high) + ".");
    return true;
}

// A sound as the program's sound dialogs choose it: an existing ".gsm" or
// ".wav" file (the ones publishing knows how to send). Empty: none.
bool ReadSound(const std::string& given, std::string& dir, std::string& file)
{
    dir.clear();
    file.clear();
    if (given.empty())
        return true;
    const std::string path = AbsolutePath(given);
    if (!FileExists(path) || !IsSoundFile(path)) {
        ShowMessage("The selected file path is invalid.");
        return RefuseNote(path + (FileExists(path) ? ": not a sound the pages play (.gsm or .wav)"
                                                   : ": no such file"));
    }
    SplitPath(path, dir, file);
    return true;
}

bool Enabled(const CVesperAuthorDoc& doc, int command, const char* option)
{
    if (GetCommandState(&doc, command).enabled)
        return true;
    return RefuseNote(std::string(option) + " does not apply to a " + KindName(doc.m_kind) + " project");
}

// Checks every value against the opened project, then applies them all.
class Editor {
public:
    Editor(CVesperAuthorDoc& doc, const EditArgs& a) : m_doc(doc), m_a(a) {}

    // The forms of the values (on/off, #RRGGBB, WxH): a wrong one is a usage
    // error, found before the project is opened.
    bool ParseForms()
    {
        for (Toggle& t : m_toggles)
            if (t.value->has_value() && !ParseOnOff(**t.value, t.on))
                return false;
        const std::pair<const Opt*, uint32_t*> colours[] = {
            {&m_a.textColour, &m_textColour}, {&m_a.backColour, &m_backColour}, {&m_a.adColour, &m_adColour}};
        for (const auto& [value, out] : colours)
            if (value->has_value() && !ParseColour(**value, *out))
                return false;
        std::string w, h;
        return !m_a.size || SplitSize(*m_a.size, w, h);
    }

    bool Check()
    {
        return CheckToggles() && CheckPage() && CheckEntry();
    }

    void Apply()
    {
        // Toggles first: Text and VCR set the size by the text band, and a
        // size given with them is the last word, as typed after them.
        for (const Toggle& t : m_toggles)
            if (t.value->has_value() && GetCommandState(&m_doc, t.command).checked != t.on)
                RunDocumentCommand(m_doc, t.command);
        if (m_a.size) {
            m_doc.m_page.appletWidth = m_width;
            m_doc.m_page.appletHeight = m_height;
        }
        if (m_a.imageName)
            m_doc.m_page.imageName = *m_a.imageName;
        if (m_a.textColour)
            m_doc.m_page.textColour = m_textColour;
        if (m_a.backColour)
            m_doc.m_page.backColour = m_backColour;
        if (m_a.adColour)
            m_doc.m_page.adColour = m_adColour;
        if (m_a.cycle)
            m_doc.m_page.SetTimeCycle(m_cycle);
        if (m_a.bgSound) {
            m_doc.m_bgAudioDir = m_bgDir;
            m_doc.m_bgAudioFile = m_bgFile;
        }
        if (m_a.AnyEntryOption())
            ApplyEntry();
    }

private:
    bool CheckToggles()
    {
        for (Toggle& t : m_toggles)
            if (t.value->has_value() && !Enabled(m_doc, t.command, t.option))
                return false;
        return true;
    }

    bool CheckPage()
    {
        if (m_a.size) {
            std::string w, h;
            SplitSize(*m_a.size, w, h);
            if (!ReadField(w, 0, kMaxField, m_width) || !ReadField(h, 0, kMaxField, m_height))
                return false;
        }
        if (m_a.cycle && !ReadField(*m_a.cycle, 0, kMaxField, m_cycle))
            return false;
        // The image name becomes the start of the published picture names.
        if (m_a.imageName && (HasControlChars(*m_a.imageName) ||
                              m_a.imageName->find('/') != std::string::npos))
            return RefuseNote("the image name \"" + *m_a.imageName +
                              "\" cannot start a file name (no '/' or control characters)");
        // The text and background colours sit on the slide show's colour
        // bar only; the advertisement colour is on the bar of every kind.
        if ((m_a.textColour || m_a.backColour) && m_doc.m_kind != SlideShow)
            return RefuseNote(std::string(m_a.textColour ? "--text-colour" : "--background-colour") +
                              " does not apply to a " + KindName(m_doc.m_kind) + " project");
        if (m_a.bgSound && (!Enabled(m_doc, ID_BACKGROUND_AUDIO, "--background-sound") ||
                            !ReadSound(*m_a.bgSound, m_bgDir, m_bgFile)))
            return false;
        return true;
    }

    bool CheckEntry()
    {
        if (!m_a.entry)
            return true;
        int n = 0;
        if (!ParseInt(*m_a.entry, n) || !m_doc.IsValidIndex(n - 1))
            return RefuseNote("the project has no entry " + *m_a.entry + " (entries are 1 to " +
                              std::to_string(m_doc.GetItemCount()) + ")");
        m_index = n - 1;
        if (!m_a.AnyEntryOption())
            return true;
        if (!Enabled(m_doc, ID_IMAGE_EDIT, "--entry"))
            return false;
        const int media = m_doc.GetItem(m_index)->m_media;
        if (media == MediaAudio || media == MediaVideo)
            return RefuseNote("entry " + *m_a.entry + " is a " + (media == MediaAudio ? "sound" : "video") +
                              " and takes no text, link, time or sound");
        // The panel's text and link fields hold one line each.
        if ((m_a.text && HasControlChars(*m_a.text)) || (m_a.url && HasControlChars(*m_a.url)))
            return RefuseNote("--text and --url take one line of text each");
        if (m_a.time && !ParseInt(*m_a.time, m_time))
            return Refuse("Please enter an integer.");
        if (m_a.sound && !ReadSound(*m_a.sound, m_soundDir, m_soundFile))
            return false;
        return true;
    }

    // The "Image Information" dialog's OK, with the fields not given left
    // as they are stored.
    void ApplyEntry()
    {
        const CProjectItem* item = m_doc.GetItem(m_index);
        const std::string text = m_a.text ? *m_a.text : item->m_text;
        const std::string url = m_a.url ? *m_a.url : item->m_url;
        const int time = m_a.time ? m_time : item->m_time;
        const std::string dir = m_a.sound ? m_soundDir : item->m_audioDir;
        const std::string file = m_a.sound ? m_soundFile : item->m_audioFile;
        m_doc.ApplyEntryDialog(m_index, text, url, time, dir, file);
        // The slider shows the time within the settings' range, and that is
        // the time the page gets: store the same, and say so when it moved.
        const int shown = m_doc.GetItemTime(m_index);
        if (m_a.time && shown != m_time)
            Note("the time " + std::to_string(m_time) + " is outside the settings' range " +
                 std::to_string(m_doc.m_minTime) + " to " + std::to_string(m_doc.m_maxTime) + "; " +
                 std::to_string(shown) + " is stored");
    }

    CVesperAuthorDoc& m_doc;
    const EditArgs& m_a;
    Toggle m_toggles[4] = {
        {"--show-text", &m_a.showText, ID_OPTION_TEXT},
        {"--vcr", &m_a.vcr, ID_OPTION_VCR},
        {"--show-url", &m_a.showUrl, ID_OPTION_URL},
        {"--audio", &m_a.audio, ID_OPTION_AUDIO},
    };
    int m_index = -1, m_time = 0, m_width = 0, m_height = 0, m_cycle = 0;
    uint32_t m_textColour = 0, m_backColour = 0, m_adColour = 0;
    std::string m_soundDir, m_soundFile, m_bgDir, m_bgFile;

};

} // namespace

int CmdEdit(CliContext& ctx)
{
    if (ctx.args.size() < 2 || ctx.args[0].empty() || ctx.args[0][0] == '-')
        return Usage(kUsage);
    const std::string project = AbsolutePath(ctx.args[0]);
    EditArgs a;
    std::vector<std::string> rest;
    const bool scanned = ScanOptions(ctx.args, 1, {
        {"--entry", &a.entry}, {"--text", &a.text}, {"--url", &a.url}, {"--time", &a.time},
        {"--sound", &a.sound}, {"--size", &a.size}, {"--image-name", &a.imageName},
        {"--text-colour", &a.textColour}, {"--background-colour", &a.backColour},
        {"--ad-colour", &a.adColour}, {"--vcr", &a.vcr}, {"--show-text", &a.showText},
        {"--show-url", &a.showUrl}, {"--audio", &a.audio}, {"--cycle", &a.cycle},
        {"--background-sound", &a.bgSound}}, rest);
    if (!scanned || !rest.empty() || (a.AnyEntryOption() && !a.entry))
        return Usage(kUsage);

    CVesperAuthorDoc doc;
    Editor editor(doc, a);
    if (!editor.ParseForms())
        return Usage(kUsage);
    if (!doc.OnOpenDocument(project))
        return kExitFailed;
    if (ctx.prompt.messageCount > 0)
        ExplainUnloadedPictures(doc);
    if (!editor.Check())
        return kExitFailed;
    editor.Apply();
    return doc.OnSaveDocument(project) ? kExitOk : kExitFailed;
}

} // namespace vesper::cli
