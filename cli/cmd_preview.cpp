// vesper-cli preview PROJECT.vsr [--no-browser]: the Preview job; prints the
// preview page's path and opens it in the browser unless told not to.
#include "cli/CliContext.h"

#include "document/VesperAuthorDoc.h"
#include "publish/PreviewJob.h"

#include <cstdio>

namespace vesper::cli {

int CmdPreview(CliContext& ctx)
{
    const char* usage = "preview PROJECT.vsr [--no-browser]";
    std::string project;
    bool browser = true;
    for (const std::string& a : ctx.args) {
        if (a == "--no-browser")
            browser = false;
        else if (project.empty() && !a.empty() && a[0] != '-')
            project = a;
        else
            return Usage(usage);
    }
    if (project.empty())
        return Usage(usage);

    CVesperAuthorDoc doc;
    if (!OpenProjectForJob(doc, project))
        return kExitFailed;
    CPreviewJob job(doc);
    if (!job.OnPreview(browser))
        return kExitFailed;
    std::printf("%s\n", job.PreviewPagePath().c_str());
    return kExitOk;
}

} // namespace vesper::cli
