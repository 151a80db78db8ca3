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
    // opens without decoding them, so missing pictures are no obstacle here.
    CVesperAuthorDoc::SetPictureLoader([](const std::string&, int, int, int) {
        CVesperAuthorDoc::LoadedPicture p;
        p.ok = true;
        return p;
    });
    CVesperAuthorDoc doc;
    bool opened = doc.OnOpenDocument(ctx.args[0]);
    CVesperAuthorDoc::SetPictureLoader({});
    if (!opened)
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
