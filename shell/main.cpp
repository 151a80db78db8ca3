// Vesper: the authoring program.
#include "shell/AuthorApp.h"
#include "ui/Resources.h"

#include <QApplication>

#include <clocale>

int main(int argc, char** argv)
{
    // Check marks, not icons, in the menus: the Option menu is a list of switches.
    QApplication::setAttribute(Qt::AA_DontShowIconsInMenus);
    QApplication app(argc, argv);
    // Qt switches to the user's locale; the core formats and parses numbers
    // ("0.927000" in the settings) in the C locale.
    setlocale(LC_NUMERIC, "C");
    QApplication::setOrganizationName(QStringLiteral("vesper"));
    QApplication::setApplicationName(QStringLiteral("vesper"));
    QApplication::setApplicationVersion(QStringLiteral("1.5"));
    InitVesperResources();

    CAuthorApp vesper;
    if (!vesper.InitInstance(app.arguments().mid(1)))
        return vesper.ExitCode();
    return app.exec();
}
