#include "cli/CliContext.h"

#include <cstdio>

namespace vesper::cli {

// Placeholder until this command's subsystem lands.
int CmdImage(CliContext&)
{
    std::fprintf(stderr, "vesper-cli: \"image\" is not available in this build\n");
    return kExitFailed;
}

} // namespace vesper::cli
