#pragma once
// vesper-cli --help and --version: printed on standard output, exit status 0.

namespace vesper::cli {

int PrintHelp();
int PrintVersion();

} // namespace vesper::cli
