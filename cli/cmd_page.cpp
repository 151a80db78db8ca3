#include "cli/CliContext.h"

#include <cstdio>

namespace vesper::cli {

// Placeholder until this command's subsystem lands.
int CmdPage(CliContext&)
{
    std::fprintf(stderr, "vesper-cli: \"page\" is not available in this build\n");
    return kExitFailed;
}

} // namespace vesper::cli
