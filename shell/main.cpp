// Vesper: the authoring program.
#include "shell/AuthorApp.h"
#include "ui/Resources.h"

#include <QApplication>

#include <clocale>
#include <cstdio>
#include <cstring>

namespace {

const char kHelp[] =
    "Usage: vesper [PROJECT.vsr]\n"
    "Vesper, the authoring program for animated web pages.\n"
    "\n"
    "Opens PROJECT.vsr when it is given. When Vesper is already running for\n"
    "this user, the project is handed to the running window instead.\n"
    "\n"
    "Options:\n"
    "  -h, --help    show this help and exit\n"
    "  --version     show the version and exit\n"
    "Qt's own options (-platform NAME, -style NAME ...) are accepted too.\n"
    "\n"
    "The program folder (settings, servers, templates, page files) is\n"
    "$VESPER_HOME, else the folder of vesper when it holds Vesper.ini, else\n"
    "(installed) the per-user folder $XDG_DATA_HOME/vesper (~/.local/share/vesper).\n"
    "See also: man vesper, man vesper-cli\n";

// --help and --version answer on the terminal before Qt looks for a display.
bool AnswerOnTerminal(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kHelp, stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("vesper (Vesper) %s\n", VESPER_VERSION);
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (AnswerOnTerminal(argc, argv))
        return 0;
    // Check marks, not icons, in the menus: the Option menu is a list of switches.
    QApplication::setAttribute(Qt::AA_DontShowIconsInMenus);
    QApplication app(argc, argv);
    // Qt switches to the user's locale; the core formats and parses numbers
    // ("0.927000" in the settings) in the C locale.
    setlocale(LC_NUMERIC, "C");
    QApplication::setOrganizationName(QStringLiteral("vesper"));
    QApplication::setApplicationName(QStringLiteral("vesper"));
    QApplication::setApplicationVersion(QStringLiteral(VESPER_VERSION));
    // Window managers and Wayland find the icon and name through vesper.desktop.
    QGuiApplication::setDesktopFileName(QStringLiteral("vesper"));
    InitVesperResources();

    CAuthorApp vesper;
    if (!vesper.InitInstance(app.arguments().mid(1)))
        return vesper.ExitCode();
    return app.exec();
}
