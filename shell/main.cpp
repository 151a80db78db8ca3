#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName("vesper");
    QApplication::setApplicationName("vesper");
    QMainWindow window;
    window.setWindowTitle("Vesper");
    window.resize(1024, 720);
    window.show();
    return app.exec();
}
