// vesper-cli [--home DIR] COMMAND ARGS...
#include "cli/CliContext.h"
#include "cli/Help.h"
#include "common/Paths.h"

#include <cstdio>
#include <cstring>

using namespace vesper;
using namespace vesper::cli;

namespace {

// A command as typed on the command line, and the function that runs it with the context main
// builds.
struct Command {
    const char* name;
    int (*run)(CliContext&);
};

// Searched in this order for an exact, case-sensitive match on the command word.
const Command kCommands[] = {
    {"new", CmdNew},         {"info", CmdInfo},       {"page", CmdPage},
    {"preview", CmdPreview}, {"publish", CmdPublish}, {"convert", CmdConvert},
    {"image", CmdImage},     {"edit", CmdEdit},       {"hotspot", CmdHotspot},
    {"server", CmdServer},
};

// Every argument error in main ends here, so they all exit with the same kExitUsage status.
int MainUsage()
{
    std::fputs("usage: vesper-cli [--home DIR] COMMAND ARGS...\n"
               "commands:\n"
               "  new KIND PROJECT.vsr [--time N] FILE...\n"
               "  info PROJECT.vsr\n"
               "  page PROJECT.vsr\n"
               "  preview PROJECT.vsr [--no-browser] [--serve]\n"
               "  publish PROJECT.vsr [--yes] [--browse]\n"
               "  convert IN OUT\n"
               "  image IN OUT\n"
               "  edit PROJECT.vsr [--entry N] OPTION...\n"
               "  hotspot PROJECT.vsr add X Y KIND TARGET [--title T] [--frame F] [--popup WxH]\n"
               "  hotspot PROJECT.vsr remove N\n"
               "  server set GROUP SERVER --url URL --root PATH --user NAME [--password-stdin] ...\n"
               "  server list | server remove GROUP SERVER | server use KIND GROUP SERVER\n",
               stderr);
    return kExitUsage;
}

} // namespace

int main(int argc, char** argv)
{
    int i = 1;
    // Steps by two because each --home takes the next argument as its DIR, and each SetProgramDir
    // replaces the last one. For example, "vesper-cli --home /a --home /b info p.vsr" leaves
    // ProgramDir() at "/b/" and i on "info".
    for (; i < argc; i += 2) {
        // --help and --version count only before the command word; after it they are passed to the
        // command as arguments.
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return PrintHelp();
        if (std::strcmp(argv[i], "--version") == 0)
            return PrintVersion();
        if (std::strcmp(argv[i], "--home") != 0)
            break;
        // An empty DIR names no folder: falling back to the default one
        // would write the page files somewhere the caller did not mean.
        if (i + 1 >= argc || argv[i + 1][0] == '\0')
            return MainUsage();
        SetProgramDir(argv[i + 1]);
    }
    // Only options were given, as in "vesper-cli --home /a", so there is no command to run.
    if (i >= argc)
        return MainUsage();

    for (const Command& c : kCommands) {
        if (std::strcmp(argv[i], c.name) != 0)
            continue;
        // Only the words after the command name go to the command, so for "server set ..."
        // ctx.args[0] is "set".
        CliContext ctx;
        for (int k = i + 1; k < argc; ++k)
            ctx.args.emplace_back(argv[k]);
        // The context's prompt is the one the command's questions go to until the command returns.
        ScopedUserPrompt scope(ctx.prompt);
        return c.run(ctx);
    }
    std::fprintf(stderr, "vesper-cli: unknown command \"%s\"\n", argv[i]);
    return MainUsage();
}
