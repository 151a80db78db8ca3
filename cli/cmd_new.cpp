// vesper-cli new KIND PROJECT.vsr [--time N] FILE...
#include "cli/CliContext.h"

#include "common/Paths.h"
#include "document/VesperAuthorDoc.h"

#include <cstdlib>
#include <cstring>

namespace vesper::cli {
namespace {

constexpr const char* kUsage = "new KIND PROJECT.vsr [--time N] FILE...";

int ParseKind(const std::string& s)
{
    static const char* const names[] = {"slideshow", "banner", "panorama", "motion", "audio"};
    for (int k = 0; k < 5; ++k)
        if (s == names[k] || s == std::to_string(k))
            return k;
    return NoKind;
}

bool ParseInt(const std::string& s, int& out)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (*end || v < -2147483647L || v > 2147483647L)
        return false;
    out = static_cast<int>(v);
    return true;
}

} // namespace

int CmdNew(CliContext& ctx)
{
    if (ctx.args.size() < 2)
        return Usage(kUsage);
    const int kind = ParseKind(ctx.args[0]);
    if (kind == NoKind)
        return Usage(kUsage);
    const std::string project = ctx.args[1];
    if (!HasEndingNoCase(project, ".vsr")) {
        ShowMessage("You choosed an invalid project file.\nPlease choose a file whose extension is \"vsr\".");
        return kExitFailed;
    }

    bool haveTime = false;
    int time = 0;
    std::vector<std::string> files;
    for (size_t i = 2; i < ctx.args.size(); ++i) {
        if (ctx.args[i] == "--time") {
            if (i + 1 >= ctx.args.size() || !ParseInt(ctx.args[i + 1], time))
                return Usage(kUsage);
            haveTime = true;
            ++i;
        } else {
            files.push_back(ctx.args[i]);
        }
    }

    CVesperAuthorDoc doc;
    doc.OnNewDocument(kind);
    for (const std::string& f : files) {
        std::string dir, name;
        SplitPath(AbsolutePath(f), dir, name);
        doc.AddItem(dir, name);
    }
    // A file that could not be added has shown its message: nothing is saved.
    if (ctx.prompt.messageCount > 0)
        return kExitFailed;
    if (haveTime) {
        for (int i = 0; i < doc.GetItemCount(); ++i) {
            doc.m_items[static_cast<size_t>(i)]->m_time = time;
            doc.m_timeSliders[static_cast<size_t>(i)].SetPos(time);
        }
    }
    if (!doc.OnSaveDocument(AbsolutePath(project)))
        return kExitFailed;
    return kExitOk;
}

} // namespace vesper::cli
