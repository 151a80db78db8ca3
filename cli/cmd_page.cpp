// vesper-cli page PROJECT.vsr: writes the kind's temporary fragment and
// joins the published page in the program directory, as the Publish command
// does before it connects. Prints the page's path.
#include "cli/CliContext.h"

#include "common/Paths.h"
#include "document/VesperAuthorDoc.h"
#include "pagegen/PageJoin.h"
#include "pagegen/PageWriter.h"

#include <cstdio>

namespace vesper::cli {

int CmdPage(CliContext& ctx)
{
    if (ctx.args.size() != 1)
        return Usage("page PROJECT.vsr");

    // A page names the pictures but needs none of their pixels: the project
    // opens without decoding them. A missing one is reported as opening
    // reports it, and the page is still written.
    CVesperAuthorDoc doc;
    if (!OpenProjectCheckingPictures(doc, ctx.args[0]))
        return kExitFailed;

    doc.CopyIncludedFromBoxes();
    if (!RefreshHtmlText(doc)) {
        if (CanWritePage(doc))
            std::fprintf(stderr, "vesper-cli: cannot write the fragment in %s\n", ProgramDir().c_str());
        return kExitFailed;
    }
    const std::string page = ProgramDir() + doc.m_htmlName;
    if (doc.m_htmlName.empty()) {
        std::fprintf(stderr, "vesper-cli: the settings name no page file (\"HTMLName\")\n");
        return kExitFailed;
    }
    if (!JoinKindPage(doc)) {
        std::fprintf(stderr, "vesper-cli: cannot write %s\n", page.c_str());
        return kExitFailed;
    }
    std::printf("%s\n", page.c_str());
    return kExitOk;
}

} // namespace vesper::cli
