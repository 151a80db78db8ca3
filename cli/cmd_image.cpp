// vesper-cli image IN OUT: loads a picture as the program does (by its
// ending, at its own size) and writes it with the writer of OUT's ending.
#include "cli/CliContext.h"

#include "image/DibImage.h"
#include "image/PixDib.h"

#include <cstdio>

namespace vesper::cli {

int CmdImage(CliContext& ctx)
{
    if (ctx.args.size() != 2)
        return Usage("image IN OUT");
    const std::string& in = ctx.args[0];
    const std::string& out = ctx.args[1];
    if (ImageTypeOfName(out) == ImageUnknown)
        return Usage("image IN OUT  (OUT ends in .bmp, .gif or .jpg)");

    // The readers and writers show their own message for most failures;
    // a line of ours is added only where they stay silent.
    const int shownBefore = ctx.prompt.messageCount;
    CPixDib picture;
    if (!picture.Load(in)) {
        if (ctx.prompt.messageCount == shownBefore)
            std::fprintf(stderr, "vesper-cli: cannot load the picture \"%s\"\n", in.c_str());
        return kExitFailed;
    }
    if (!picture.SaveAs(out)) {
        if (ctx.prompt.messageCount == shownBefore)
            std::fprintf(stderr, "vesper-cli: cannot write \"%s\"\n", out.c_str());
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace vesper::cli
