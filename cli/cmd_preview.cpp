// vesper-cli preview PROJECT.vsr [--no-browser]: the Preview job; prints the
// preview page's path and opens it in the browser unless told not to.
#include "cli/CliContext.h"

#include "document/VesperAuthorDoc.h"
#include "publish/PreviewJob.h"

#include <cstdio>

namespace vesper::cli {

int CmdPreview(CliContext& ctx)
{
    std::string project;
    bool noBrowser = false;
    if (!ParseProjectArgs(ctx.args, {{"--no-browser", &noBrowser}}, project))
        return Usage("preview PROJECT.vsr [--no-browser]");

    CVesperAuthorDoc doc;
    if (!OpenProjectForJob(doc, project))
        return kExitFailed;
    CPreviewJob job(doc);
    if (!job.OnPreview(!noBrowser))
        return kExitFailed;
    std::printf("%s\n", job.PreviewPagePath().c_str());
    return kExitOk;
}

} // namespace vesper::cli
