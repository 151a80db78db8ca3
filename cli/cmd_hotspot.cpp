// vesper-cli hotspot PROJECT.vsr add X Y KIND TARGET [--title T] [--frame F] [--popup WxH]
// vesper-cli hotspot PROJECT.vsr remove N
// Places or removes a hot spot on the panorama picture as the composition
// view's Link dialog does: the point is clamped to the original picture,
// an address without a scheme gets "http://", and the project is saved.
#include "cli/CliArgs.h"
#include "cli/CliContext.h"

#include "common/Paths.h"
#include "document/VesperAuthorDoc.h"
#include "image/PixDib.h"

#include <algorithm>

namespace vesper::cli {
namespace {

constexpr const char* kUsage =
    "hotspot PROJECT.vsr add X Y KIND TARGET [--title T] [--frame F] [--popup WxH]\n"
    "       hotspot PROJECT.vsr remove N\n"
    "  KIND: image, audio, video, url, urlpp, back";

struct LinkKind {
    const char* name;
    int link;
};
constexpr LinkKind kLinkKinds[] = {
    {"image", LinkImage}, {"audio", LinkAudio}, {"video", LinkVideo},
    {"url", LinkUrl},     {"urlpp", LinkPopup}, {"back", LinkBack},
};
constexpr const char* kFrames[] = {"_self", "_parent", "_top", "_blank"};

int ParseLink(const std::string& s)
{
    for (const LinkKind& k : kLinkKinds)
        if (s == k.name)
            return k.link;
    return 0;
}

// The entry whose picture carries the hot spots: the one chosen in the
// thumbnail view, else the first picture, which then becomes the chosen
// one (as a double click on it would). -1 after the system's message.
int PanoramaEntry(CVesperAuthorDoc& doc)
{
    if (doc.m_kind != Panorama) {
        Note(std::string("hot spots belong to panorama projects; this is a ") + KindName(doc.m_kind) + " project");
        return -1;
    }
    const CProjectItem* chosen = doc.GetItem(doc.m_viewItem);
    if (chosen && chosen->m_media == MediaImage)
        return doc.m_viewItem;
    for (int i = 0; i < doc.GetItemCount(); ++i)
        if (doc.GetItem(i)->m_media == MediaImage) {
            doc.m_viewItem = i;
            return i;
        }
    ShowMessage("You have no file selected.");
    return -1;
}

// The original picture's size: the point of a hot spot is kept within it.
void OriginalSize(const CProjectItem& item, int& width, int& height)
{
    width = item.m_size.cx;
    height = item.m_size.cy;
    if (item.m_picture)
        item.m_picture->GetOriginalSize(width, height);
}

// Opens the project; pictures that did not load are named.
bool Open(CVesperAuthorDoc& doc, const std::string& project, const TerminalPrompt& prompt)
{
    if (!doc.OnOpenDocument(project))
        return false;
    if (prompt.messageCount > 0)
        ExplainUnloadedPictures(doc);
    return true;
}

int Add(CVesperAuthorDoc& doc, const std::vector<std::string>& args, const std::string& project,
        const TerminalPrompt& prompt)
{
    std::optional<std::string> title, frame, popup;
    std::vector<std::string> rest;
    if (!ScanOptions(args, 2, {{"--title", &title}, {"--frame", &frame}, {"--popup", &popup}}, rest) ||
        rest.size() != 4)
        return Usage(kUsage);
    const int link = ParseLink(rest[2]);
    const std::string& target = rest[3];
    std::string popupW, popupH;
    bool knownFrame = !frame || std::find_if(std::begin(kFrames), std::end(kFrames), [&](const char* f) {
                                    return *frame == f;
                                }) != std::end(kFrames);
    if (!link || !knownFrame || (frame && link != LinkUrl) || (popup && link != LinkPopup) ||
        (popup && !SplitSize(*popup, popupW, popupH)))
        return Usage(kUsage);

    int x = 0, y = 0, width = 0, height = 0;
    if (!ParseInt(rest[0], x) || !ParseInt(rest[1], y) ||
        (popup && (!ParseInt(popupW, width) || !ParseInt(popupH, height)))) {
        ShowMessage("Please enter an integer.");
        return kExitFailed;
    }
    if (target.empty() || HasControlChars(target) || (title && HasControlChars(*title))) {
        Note("the target and title are one line of text each, and a target cannot be empty");
        return kExitFailed;
    }
    if (!Open(doc, project, prompt))
        return kExitFailed;
    const int entry = PanoramaEntry(doc);
    if (entry < 0)
        return kExitFailed;

    const CProjectItem& item = *doc.GetItem(entry);
    int maxX = 0, maxY = 0;
    OriginalSize(item, maxX, maxY);
    x = std::clamp(x, 0, std::max(maxX, 0));
    y = std::clamp(y, 0, std::max(maxY, 0));
    // The dialog starts with the picture's file name as the title.
    doc.AddHotspot(entry, x, y, title ? *title : item.m_file, CVesperAuthorDoc::HotspotTarget(link, target), link, width,
                   height, link == LinkUrl ? frame.value_or("_self") : std::string(), -1);
    if (popup)
        Note("the project file keeps no popup size: pages made from the saved project give the "
             "popup window 0 x 0");
    return doc.OnSaveDocument(project) ? kExitOk : kExitFailed;
}

int Remove(CVesperAuthorDoc& doc, const std::vector<std::string>& args, const std::string& project,
           const TerminalPrompt& prompt)
{
    int n = 0;
    if (args.size() != 3 || !ParseInt(args[2], n))
        return Usage(kUsage);
    if (!Open(doc, project, prompt))
        return kExitFailed;
    const int entry = PanoramaEntry(doc);
    if (entry < 0)
        return kExitFailed;
    if (!doc.GetHotspot(entry, n - 1)) {
        Note("the panorama picture " + doc.GetItemFile(entry) + " has no hot spot " + args[2] + " (it has " +
             std::to_string(doc.GetItem(entry)->m_hotspots.size()) + ")");
        return kExitFailed;
    }
    doc.RemoveHotspot(entry, n - 1);
    return doc.OnSaveDocument(project) ? kExitOk : kExitFailed;
}

} // namespace

int CmdHotspot(CliContext& ctx)
{
    if (ctx.args.size() < 2 || ctx.args[0].empty() || ctx.args[0][0] == '-')
        return Usage(kUsage);
    const std::string project = AbsolutePath(ctx.args[0]);
    CVesperAuthorDoc doc;
    if (ctx.args[1] == "add")
        return Add(doc, ctx.args, project, ctx.prompt);
    if (ctx.args[1] == "remove")
        return Remove(doc, ctx.args, project, ctx.prompt);
    return Usage(kUsage);
}

} // namespace vesper::cli
