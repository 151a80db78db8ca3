// Changes a saved project the way the program's panels would, for the page
// players' end-to-end tests (what `vesper-cli new` cannot set):
//   players_project P.vsr entry N text T | url U | time S | sound PATH | included 0/1
//   players_project P.vsr hotspot N X Y LINK TARGET TITLE [FRAME]
//   players_project P.vsr background PATH
//   players_project P.vsr size W H
// N counts entries from 0; LINK is the stored number (1 image ... 6 back).
#include "common/Paths.h"
#include "document/VesperAuthorDoc.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

int Fail(const char* why)
{
    std::fprintf(stderr, "players_project: %s\n", why);
    return 2;
}

void SplitPath(const std::string& path, std::string& dir, std::string& file)
{
    const size_t slash = path.rfind('/');
    dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    file = slash == std::string::npos ? path : path.substr(slash + 1);
}

bool EditEntry(CVesperAuthorDoc& doc, const std::vector<std::string>& a)
{
    const int n = std::atoi(a[0].c_str());
    if (n < 0 || n >= doc.GetItemCount() || a.size() != 3)
        return false;
    CProjectItem& item = *doc.m_items[size_t(n)];
    if (a[1] == "text")
        item.m_text = a[2];
    else if (a[1] == "url")
        item.m_url = a[2];
    else if (a[1] == "sound")
        SplitPath(a[2], item.m_audioDir, item.m_audioFile);
    else if (a[1] == "time")
        item.m_time = doc.m_timeSliders[size_t(n)].pos = std::atoi(a[2].c_str());
    else if (a[1] == "included")
        item.m_included = doc.m_includeBoxes[size_t(n)] = std::atoi(a[2].c_str());
    else
        return false;
    return true;
}

bool AddHotspot(CVesperAuthorDoc& doc, const std::vector<std::string>& a)
{
    const int n = std::atoi(a[0].c_str());
    if (n < 0 || n >= doc.GetItemCount() || a.size() < 6)
        return false;
    auto spot = std::make_unique<CHotspot>();
    spot->m_x = std::atoi(a[1].c_str());
    spot->m_y = std::atoi(a[2].c_str());
    spot->m_link = std::atoi(a[3].c_str());
    spot->m_target = a[4];
    spot->m_title = a[5];
    spot->m_frame = a.size() > 6 ? a[6] : "";
    doc.m_items[size_t(n)]->m_hotspots.push_back(std::move(spot));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Fail("usage: players_project P.vsr entry|hotspot|background|size ARGS...");
    CVesperAuthorDoc::SetPictureLoader([](const std::string& file, int, int, int) {
        CVesperAuthorDoc::LoadedPicture p;
        p.ok = vesper::FileExists(file);
        return p;
    });
    CVesperAuthorDoc doc;
    if (!doc.OnOpenDocument(argv[1]))
        return Fail("cannot open the project");
    const std::string what = argv[2];
    const std::vector<std::string> args(argv + 3, argv + argc);
    bool ok = false;
    if (what == "entry")
        ok = EditEntry(doc, args);
    else if (what == "hotspot")
        ok = AddHotspot(doc, args);
    else if (what == "background" && args.size() == 1) {
        SplitPath(args[0], doc.m_bgAudioDir, doc.m_bgAudioFile);
        ok = true;
    } else if (what == "size" && args.size() == 2) {
        doc.m_page.appletWidth = std::atoi(args[0].c_str());
        doc.m_page.appletHeight = std::atoi(args[1].c_str());
        ok = true;
    }
    if (!ok)
        return Fail("bad arguments");
    return doc.OnSaveDocument(argv[1]) ? 0 : Fail("cannot save the project");
}
