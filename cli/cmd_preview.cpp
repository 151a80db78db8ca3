#include "cli/CliContext.h"

#include <cstdio>

namespace vesper::cli {

// Placeholder until this command's subsystem lands.
int CmdPreview(CliContext&)
{
    std::fprintf(stderr, "vesper-cli: \"preview\" is not available in this build\n");
    return kExitFailed;
}

} // namespace vesper::cli
