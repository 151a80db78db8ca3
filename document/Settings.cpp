// Reading the settings of the current kind into the document, and the
// "Options" sheet's five pages loaded from and saved to "Vesper.ini".

#include "document/IniFile.h"
#include "document/VesperAuthorDoc.h"

#include "common/UserPrompt.h"

namespace {

// The result starts empty, and whatever GetString leaves in it is returned; its success flag is
// not looked at.
std::string ReadStr(const CIniFile& ini, const std::string& section, const char* key)
{
    std::string v;
    ini.GetString(section, key, v);
    return v;
}

// The fallback is preloaded so that it stands whenever GetInt does not set the value; the success
// flag is not looked at.
int ReadInt(const CIniFile& ini, const std::string& section, const char* key, int fallback)
{
    int v = fallback;
    ini.GetInt(section, key, v);
    return v;
}

double ReadDouble(const CIniFile& ini, const std::string& section, const char* key, double fallback)
{
    double v = fallback;
    ini.GetDouble(section, key, v);
    return v;
}

} // namespace

// OnNewDocument uses this to start browsing where the user last was; there, an empty result leaves
// the browse folder as it was.
std::string ReadLastPathSetting()
{
    CIniFile ini;
    ini.Load(VesperIniPath());
    return ReadStr(ini, "INFORMATION", "Last Path");
}

void CVesperAuthorDoc::ReadSettings()
{
    // The process-wide kind wins; the document's own kind is used only when none is set, as after
    // DeleteContents.
    const int kind = CurrentKind() != NoKind ? CurrentKind() : m_kind;
    const KindInfo* info = GetKindInfo(kind);
    // With an unknown kind, every setting stays as it was and no update is sent.
    if (!info)
        return;
    const std::string section = info->section;
    CIniFile ini;
    ini.Load(VesperIniPath());
    m_imagePath = ReadStr(ini, section, "ImagePath");
    m_htmlPath = ReadStr(ini, section, "HTMLPath");
    m_group = ReadStr(ini, section, "Group");
    m_server = ReadStr(ini, section, "Server");

    CIniFile category;
    category.Load(CategoryIniPath());
    // Server details live in Category.ini under "group-server": group "A" with server "B" reads
    // section "A-B".
    const std::string server = m_group + "-" + m_server;
    m_serverUrl = ReadStr(category, server, "ServerURL");
    m_rootPath = ReadStr(category, server, "RootPath");
    m_userId = ReadStr(category, server, "Userid");
    // The stored password is unscrambled here and kept in clear in m_password.
    m_password = UnscramblePassword(ReadStr(category, server, "Passwd"));

    m_htmlName = ReadStr(ini, section, "HTMLName");
    switch (kind) {
    case SlideShow:
    case Banner:
        m_maxTime = ReadInt(ini, section, "MaxTimebar", 0);
        m_minTime = ReadInt(ini, section, "MinTimebar", 0);
        break;
    case Panorama:
        // Width and height fall back to 1 here, but to 0 on the options sheet.
        m_panoramaWidth = ReadInt(ini, section, "Width", 1);
        m_panoramaHeight = ReadInt(ini, section, "Height", 1);
        m_distortion = ReadDouble(ini, section, "Distortion", 0.927);
        break;
    case Audio:
        m_audioName = ReadStr(ini, section, "Name");
        break;
    default:
        break;
    }
    UpdateAllViews(HintSettings);
}

// Each page is reset to its defaults first, so keys missing from the file do not keep values from
// an earlier load.
void CVesperAuthorDoc::LoadOptionSheet()
{
    CIniFile ini;
    ini.Load(VesperIniPath());
    // Pages are indexed by the kind value, from SlideShow to Audio.
    for (int k = SlideShow; k <= Audio; ++k) {
        const std::string section = GetKindInfo(k)->section;
        COptionPage& p = m_optionSheet.pages[k];
        p = COptionPage();
        p.imagePath = ReadStr(ini, section, "ImagePath");
        p.htmlPath = ReadStr(ini, section, "HTMLPath");
        p.group = ReadStr(ini, section, "Group");
        p.server = ReadStr(ini, section, "Server");
        p.htmlName = ReadStr(ini, section, "HTMLName");
        if (k == SlideShow || k == Banner) {
            p.maxTime = ReadInt(ini, section, "MaxTimebar", 0);
            p.minTime = ReadInt(ini, section, "MinTimebar", 0);
        } else if (k == Panorama) {
            p.width = ReadInt(ini, section, "Width", 0);
            p.height = ReadInt(ini, section, "Height", 0);
            p.distortion = ReadDouble(ini, section, "Distortion", 0.927);
        } else if (k == Audio) {
            p.name = ReadStr(ini, section, "Name");
        }
    }
    // A document without a valid kind opens the sheet on page 0.
    m_optionSheet.activePage = (m_kind >= SlideShow && m_kind <= Audio) ? m_kind : 0;
}

bool CVesperAuthorDoc::SaveOptionSheet()
{
    CIniFile ini;
    // Loading first keeps every other line of Vesper.ini, since the writer only replaces or adds
    // the keys below.
    ini.Load(VesperIniPath());
    for (int k = SlideShow; k <= Audio; ++k) {
        const std::string section = GetKindInfo(k)->section;
        const COptionPage& p = m_optionSheet.pages[k];
        ini.WriteString(section, "ImagePath", p.imagePath);
        ini.WriteString(section, "HTMLPath", p.htmlPath);
        ini.WriteString(section, "Group", p.group);
        ini.WriteString(section, "Server", p.server);
        ini.WriteString(section, "HTMLName", p.htmlName);
        if (k == SlideShow || k == Banner) {
            ini.WriteInt(section, "MaxTimebar", p.maxTime);
            ini.WriteInt(section, "MinTimebar", p.minTime);
            // Only the open document's kind changes the live sliders, which re-clamp their
            // positions to the new range.
            if (CurrentKind() == k)
                for (CTimeSlider& s : m_timeSliders)
                    s.SetRange(p.minTime, p.maxTime);
        } else if (k == Panorama) {
            ini.WriteInt(section, "Width", p.width);
            ini.WriteInt(section, "Height", p.height);
            ini.WriteDouble(section, "Distortion", p.distortion);
        } else if (k == Audio) {
            ini.WriteString(section, "Name", p.name);
        }
    }
    bool saved = ini.Save(VesperIniPath());
    if (!saved)
        vesper::ShowMessage("The settings could not be saved to \"" + VesperIniPath() + "\".");
    // The settings are re-read from the file even when the save failed, so the document then holds
    // what is on disk, not what the sheet showed.
    ReadSettings();
    return saved;
}
