// vesper-cli convert IN OUT: opens the sound IN and saves it as OUT, the
// conversion chosen by OUT's ending as the audio library's SaveAs does,
// streamed through the library's toolkit-free codec part.
#include "cli/CliContext.h"

#include "common/Paths.h"
#include "warble/SoundFile.h"

#include <cstdio>

namespace vesper::cli {

int CmdConvert(CliContext& ctx)
{
    if (ctx.args.size() != 2 || ctx.args[0].empty() || ctx.args[1].empty())
        return Usage("convert IN OUT");
    const std::string& in = ctx.args[0];
    const std::string& out = ctx.args[1];
    const warble::ConvertStatus status = warble::ConvertSoundFile(in, out);
    if (status == warble::ConvertStatus::LoadFailed) {
        std::fprintf(stderr, "vesper-cli: cannot load the sound \"%s\"\n", in.c_str());
        return kExitFailed;
    }
    if (status != warble::ConvertStatus::Ok) {
        std::fprintf(stderr, "vesper-cli: cannot save \"%s\" as \"%s\"\n", in.c_str(), out.c_str());
        // The library writes AU only as a copy of an AU sound.
        if (HasEndingNoCase(out, ".au") && !HasEndingNoCase(in, ".au"))
            Note("an AU file is written only from an AU source; save as .wav or .gsm instead");
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace vesper::cli
