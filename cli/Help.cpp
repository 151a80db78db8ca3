/*
 * Both functions print to standard output and return kExitOk, so main can return their result as
 * the exit status. The help is one fixed block of text, written in a single call.
 */
#include "cli/Help.h"

#include "cli/CliContext.h"

#include <cstdio>

namespace vesper::cli {

int PrintHelp()
{
    // fputs writes the text as it stands, with no format expansion. The commands pass their own
    // usage lines to Usage, such as edit's kUsage, so a changed option has to be kept in step in
    // both places.
    std::fputs(
        "Usage: vesper-cli [--home DIR] COMMAND ARGS...\n"
        "Make, check and publish Vesper pages from a shell, without a display.\n"
        "\n"
        "Projects:\n"
        "  new KIND PROJECT.vsr [--time N] FILE...   make a project from pictures (and sounds)\n"
        "  info PROJECT.vsr                          print everything a project holds, as JSON\n"
        "  edit PROJECT.vsr [--entry N] OPTION...    change texts, links, times, colours, size\n"
        "  hotspot PROJECT.vsr add X Y KIND TARGET [--title T] [--frame F] [--popup WxH]\n"
        "  hotspot PROJECT.vsr remove N              hot spots of a panorama\n"
        "Pages:\n"
        "  page PROJECT.vsr                          write the page into the program folder\n"
        "  preview PROJECT.vsr [--no-browser] [--serve]\n"
        "                                            copy the page and its files to a private\n"
        "                                            test folder and open it\n"
        "  publish PROJECT.vsr [--yes] [--browse]    send the page and its files to the server\n"
        "Servers:\n"
        "  server set GROUP SERVER --url URL --root PATH --user NAME [--password-stdin] ...\n"
        "  server list\n"
        "  server remove GROUP SERVER\n"
        "  server use KIND GROUP SERVER              publish KIND's pages to that server\n"
        "Files:\n"
        "  convert IN OUT                            convert a sound (WAV, AU, GSM)\n"
        "  image IN OUT                              convert a picture (BMP, GIF, JPG, PCX)\n"
        "\n"
        "KIND is slideshow, banner, panorama, motion or audio (or 0 to 4).\n"
        "\n"
        "Options:\n"
        "  --home DIR    the program folder: settings, servers, templates, page files\n"
        "  -h, --help    show this help and exit\n"
        "  --version     show the version and exit\n"
        "\n"
        "Without --home the program folder is $VESPER_HOME, else the folder of\n"
        "vesper-cli when it holds Vesper.ini, else (installed) the per-user folder\n"
        "$XDG_DATA_HOME/vesper (~/.local/share/vesper).\n"
        "\n"
        "Exit status: 0 done; 1 the job failed (the reason is on standard error);\n"
        "2 the command line was wrong.\n"
        "\n"
        "The whole guide: man vesper-cli\n",
        stdout);
    // Asking for help is not a usage error: the exit status is 0.
    return kExitOk;
}

int PrintVersion()
{
    // VESPER_VERSION must expand to a string literal for %s. The line reads "vesper-cli (Vesper)"
    // followed by that string.
    std::printf("vesper-cli (Vesper) %s\n", VESPER_VERSION);
    return kExitOk;
}

} // namespace vesper::cli
