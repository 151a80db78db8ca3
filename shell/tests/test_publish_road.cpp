// The publishing road as a user walks it in the program: Settings and
// Configure Server from the main window, then Publish with its dialog, the
// existing-files question and the progress window, against pyftpdlib on
// 127.0.0.1; the files on the server must be those vesper-cli publishes
// for the same project. Cancel in the progress window ends the job with
// nothing reported as done.
#include "TestServers.h"

#include "common/UserPrompt.h"
#include "document/Commands.h"
#include "document/IniFile.h"
#include "document/VesperAuthorDoc.h"
#include "shell/AuthorApp.h"
#include "shell/MainFrame.h"
#include "shell/QtUserPrompt.h"
#include "ui/OptionSheet.h"
#include "ui/ProgressPopup.h"
#include "ui/PublishDialog.h"
#include "ui/Resources.h"
#include "ui/ServerInfoDialog.h"
#include "shell/tests/ShellTestHome.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <clocale>
#include <map>

namespace {

// Set by main to the run's temporary program folder before any test runs; every helper that reads
// or writes settings resolves its paths through it.
QTemporaryDir* g_home = nullptr; // program directory of the run
// Counts Program starts so each CAuthorApp gets its own instance name, e.g. "vesper-road-4711-1"
// and then "vesper-road-4711-2" in the same process.
int g_instances = 0;

QString HomePath(const QString& name) { return g_home->filePath(name); }

// Replaces the whole file each time. Because QVERIFY returns from this void function on failure, a
// failed open skips the write, and the test is marked failed.
void WriteHome(const QString& name, const std::string& text)
{
    QFile f(HomePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.data(), qint64(text.size()));
}

// Reads a key straight from the ini file on disk, so the test sees what the program saved rather
// than what it holds in memory.
std::string HomeIni(const char* file, const char* section, const char* key)
{
    CIniFile ini;
    ini.Load(HomePath(file).toStdString());
    // Preset so that a key GetString does not fill shows up as "(missing)" in a failed comparison.
    std::string v = "(missing)";
    ini.GetString(section, key, v);
    return v;
}

// Writes the two settings files the publish job reads. The tests call it again whenever they need
// a different FTP port, and so that changes made by an earlier test do not carry over.
void WriteSettings(int ftpPort)
{
    // The group "Home" holds the server "Main". HTMLPath "web" and ImagePath "web/images" give the
    // server names web/show.html and web/images/walkN.jpg that the publish tests expect.
    // MaxTimebar 60 is the value the Settings test changes to 30.
    WriteHome("Vesper.ini",
              "[INFORMATION]\nGroups = Home:\n[Groups]\nHome = Main:\n"
              "[ShowWindow]\nHTMLName = show.html\nServer = Main\nGroup = Home\nHTMLPath = web\n"
              "ImagePath = web/images\nMaxTimebar = 60\nMinTimebar = 1\n");
    WriteHome("Category.ini", "[Home-Main]\nServerURL = www.example.com\nRootPath = /site/\nUserid = bob\n"
                              "Passwd = " + ScramblePassword("secret") +
                                  "\nFtpHost = 127.0.0.1\nFtpPort = " + std::to_string(ftpPort) + "\n");
}

// Every file below `folder`: relative path -> bytes.
std::map<QString, QByteArray> FolderFiles(const QString& folder)
{
    // A std::map keeps the paths sorted, so Names() lists them in a fixed order and two folders
    // can be compared directly.
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        // A file that fails to open is recorded with empty contents rather than skipped.
        f.open(QIODevice::ReadOnly);
        files[QDir(folder).relativeFilePath(path)] = f.readAll();
    }
    return files;
}

// Keeps the map's sorted order, which is why the expected lists start with "pages/" or "pics/" and
// end with "web/".
QStringList Names(const std::map<QString, QByteArray>& files)
{
    QStringList names;
    for (const auto& [name, bytes] : files)
        names << name;
    return names;
}

// Runs vesper-cli on the same program folder as the tests (--home), so it reads the same settings
// and templates. Hitting the 60-second limit counts as failure. Standard error is logged only for
// a non-zero exit, so a failing CLI run shows its reason.
bool RunCli(const QStringList& args)
{
    QProcess cli;
    cli.start(QStringLiteral(VESPER_CLI), QStringList{"--home", g_home->path()} + args);
    if (!cli.waitForFinished(60000))
        return false;
    if (cli.exitCode() != 0)
        qWarning("%s", cli.readAllStandardError().constData());
    return cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0;
}

// The program's prompt with its real progress window; boxes and questions
// are recorded and answered instead of shown.
class RoadPrompt : public CQtUserPrompt {
public:
    // Everything the job tells the user is recorded here. The tests expect messages to stay empty,
    // so any box counts as an error.
    std::vector<std::string> messages, statusTexts, openedUrls;
    std::vector<std::vector<std::string>> existing;
    QStringList filesShown;
    // When set, the first progress update cancels the job the way a user would.
    bool cancelOnFirstBytes = false;
    // Starts true so that only a refused close during the job can make it false; the cancel test
    // checks for false.
    bool closedDuringJob = true;
    QWidget* frame = nullptr;

    vesper::PromptAnswer Message(const std::string& text, vesper::PromptButtons, vesper::PromptIcon,
                                 const std::string&) override
    {
        messages.push_back(text);
        return vesper::PromptAnswer::Ok;
    }
    // Keeps each list of already-present files so a test can count them, and answers true so the
    // job goes on.
    bool AskExistingFiles(const std::string&, const std::vector<std::string>& files) override
    {
        existing.push_back(files);
        return true;
    }
    void SetStatusText(const std::string& text) override { statusTexts.push_back(text); }
    void OpenUrl(const std::string& url) override { openedUrls.push_back(url); }
    // The base class runs first so the progress window already shows the current file before
    // FileLine() is read.
    void ProgressBytes(long long sent, long long total) override
    {
        CQtUserPrompt::ProgressBytes(sent, total);
        // Each distinct file line is recorded once, however many byte updates that file gets.
        if (Progress() && !filesShown.contains(Progress()->FileLine()))
            filesShown << Progress()->FileLine();
        // The IsCancelled() guard makes this happen only once: after Escape the window reports
        // cancelled, and later updates skip the block.
        if (cancelOnFirstBytes && Progress() && !Progress()->IsCancelled()) {
            closedDuringJob = frame->close(); // the project must stay under the job
            QTest::keyClick(Progress(), Qt::Key_Escape); // the user presses Escape
        }
    }
    // Needs an exact match with one whole status line.
    bool Reported(const std::string& status) const
    {
        return std::find(statusTexts.begin(), statusTexts.end(), status) != statusTexts.end();
    }
};

// A pyftpdlib server whose home holds the root folder "site".
struct FtpSite {
    ScratchFolder home;
    ChildServer server;
    bool Start()
    {
        // The root folder is created before the server starts, so the job finds the /site/ of
        // RootPath.
        QDir().mkpath(QString::fromStdString(home.Path() + "site"));
        return server.Start(PyftpdPython(), TestScript("pyftpd_server.py"), {home.Path()});
    }
    int Port() const { return server.Port(); }
    std::map<QString, QByteArray> Files() const { return FolderFiles(QString::fromStdString(home.Path() + "site")); }
};

// Runs `act` on the first modal dialog of type T that comes up.
template <class T>
void WhenModal(std::function<void(T*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(dlg);
        }
    });
    timer->start();
}

// The program with the road's prompt, the project of the run open.
struct Program {
    // Declared in this order so that destruction runs in reverse: the application goes first, then
    // the prompt scope, then the prompt it points to.
    RoadPrompt prompt;
    vesper::ScopedUserPrompt scope{prompt};
    std::unique_ptr<CAuthorApp> app;

    bool Start(const QString& project)
    {
        // The process id and counter keep each instance name unique, so a new Program is not taken
        // for a second instance of one that was started earlier.
        app = std::make_unique<CAuthorApp>(
            QStringLiteral("vesper-road-%1-%2").arg(QCoreApplication::applicationPid()).arg(++g_instances));
        app->m_installPrompt = false;
        if (!app->InitInstance({}, false))
            return false;
        // Gives the prompt's windows, such as the progress window, the main frame as parent. The
        // frame is also kept for the close attempt made during a cancelled job.
        prompt.SetParentWindow(app->MainFrame());
        prompt.frame = app->MainFrame();
        app->MainFrame()->show();
        return app->OpenProject(project);
    }
    ~Program()
    {
        // The application is destroyed before the current kind is reset, so the next test starts
        // with no kind set.
        app.reset();
        SetCurrentKind(NoKind);
    }
    CVesperAuthorDoc& doc() const { return *app->Document(); }
    QAction* action(int id) const { return app->MainFrame()->Action(id); }

    // Publish from the toolbar; the dialog is confirmed as it comes.
    void Publish()
    {
        // Armed before the trigger, as WhenModal requires.
        WhenModal<CPublishDlg>([](CPublishDlg* dlg) { dlg->accept(); });
        action(ID_PUBLISH)->trigger();
    }
};

} // namespace

class PublishRoadTest : public QObject {
    Q_OBJECT
    ScratchFolder m_pictures;
    QString m_project;

private slots:
    // A three-picture slide show, made by vesper-cli as a script would.
    void initTestCase()
    {
        // Three plain pictures, 80, 88 and 96 pixels wide and 60 high, give three files with
        // different contents.
        const QColor colours[] = {Qt::red, Qt::darkGreen, Qt::blue};
        QStringList args{"new", "slideshow", HomePath("road.vsr"), "--time", "5"};
        for (int i = 0; i < 3; ++i) {
            QImage picture(80 + 8 * i, 60, QImage::Format_RGB32);
            picture.fill(colours[i]);
            const QString path = QString::fromStdString(m_pictures.Path()) + QString("walk%1.jpg").arg(i + 1);
            QVERIFY(picture.save(path, "JPG"));
            args << path;
        }
        // Written before the CLI run because vesper-cli reads the settings from the same program
        // folder.
        WriteSettings(21);
        QVERIFY(RunCli(args));
        m_project = HomePath("road.vsr");
    }

    void settingsAndConfigureFromTheWindow()
    {
        // Rewritten because an earlier test may have left other settings in the program folder.
        WriteSettings(21);
        Program p;
        QVERIFY(p.Start(m_project));
        for (int id : {ID_PUBLISH, ID_SETTINGS, ID_CONFIGURE_SERVER})
            QVERIFY2(p.action(id)->isEnabled(), qPrintable(QString::number(id)));

        // The option sheet opens on the slide show page. Setting its first kind field to 30 must
        // reach the ini file, the document's m_maxTime and the first time slider.
        WhenModal<COptionSheetDlg>([](COptionSheetDlg* sheet) {
            QCOMPARE(sheet->Tabs()->currentIndex(), int(SlideShow));
            sheet->Page(SlideShow)->KindField(0)->setText("30");
            sheet->accept();
        });
        p.action(ID_SETTINGS)->trigger();
        QCOMPARE(HomeIni("Vesper.ini", "ShowWindow", "MaxTimebar"), std::string("30"));
        QCOMPARE(p.doc().m_maxTime, 30);
        QCOMPARE(p.doc().m_timeSliders.front().max, 30);

        // The server dialog opens on the server "Main" from Category.ini. The changed URL must
        // reach the document's m_serverUrl without any box.
        WhenModal<CServerInfoDlg>([](CServerInfoDlg* dlg) {
            QCOMPARE(dlg->Tree()->currentItem()->text(0), QString("Main"));
            dlg->Field(vesper::ServerField::ServerUrl)->setText("http://pages.example.com");
            dlg->accept();
        });
        p.action(ID_CONFIGURE_SERVER)->trigger();
        QCOMPARE(p.doc().m_serverUrl, std::string("http://pages.example.com"));
        QVERIFY(p.prompt.messages.empty());
    }

    // The whole road twice (the second time over existing files), then the
    // same project through vesper-cli to a second server.
    void publishesWhatTheCliPublishes()
    {
        if (PyftpdPython().empty())
            QSKIP("python3-pyftpdlib is not installed");
        FtpSite programFtp, cliFtp;
        QVERIFY(programFtp.Start());
        QVERIFY(cliFtp.Start());

        // The program publishes to one server and the CLI to the other, so each upload can be
        // compared on its own.
        WriteSettings(programFtp.Port());
        {
            Program p;
            QVERIFY(p.Start(m_project));
            p.Publish();
            QCOMPARE(p.prompt.messages, std::vector<std::string>{});
            QVERIFY(p.prompt.Reported("Publish Complete. Disconnecting Server."));
            QCOMPARE(p.prompt.openedUrls, std::vector<std::string>{"http://www.example.com/web/show.html"});
            QVERIFY(p.prompt.existing.empty());
            // The progress window shows the server path: RootPath "site" followed by the ImagePath
            // "web/images".
            QVERIFY2(p.prompt.filesShown.contains("site/web/images/walk2.jpg"), qPrintable(p.prompt.filesShown.join(',')));
            // Once the job ends, the progress window is gone and the main frame takes input again.
            QVERIFY(!p.prompt.Progress());
            QVERIFY(p.app->MainFrame()->isEnabled());

            p.Publish(); // everything is there now: the question lists it
            QCOMPARE(p.prompt.existing.size(), size_t(1));
            // All six files from the first run, with site/web/show.html last in the question's
            // list.
            QCOMPARE(p.prompt.existing.front().size(), size_t(6));
            QCOMPARE(p.prompt.existing.front().back(), std::string("site/web/show.html"));
        }

        WriteSettings(cliFtp.Port());
        // --yes stands in for a user's answer, so the CLI publishes without asking.
        QVERIFY(RunCli({"publish", m_project, "--yes"}));

        const auto fromProgram = programFtp.Files();
        const auto fromCli = cliFtp.Files();
        QCOMPARE(Names(fromProgram), (QStringList{"vespernet/vslide.CAB", "vespernet/vslide.jar", "web/images/walk1.jpg",
                                                  "web/images/walk2.jpg", "web/images/walk3.jpg", "web/show.html"}));
        QCOMPARE(Names(fromProgram), Names(fromCli));
        // The names alone could match while the contents differ, so each file is compared byte for
        // byte.
        for (const auto& [name, bytes] : fromProgram)
            QVERIFY2(fromCli.at(name) == bytes, qPrintable(name));
    }

    // What the user changes in the Publish dialog is what the job does.
    void dialogValuesReachTheJob()
    {
        if (PyftpdPython().empty())
            QSKIP("python3-pyftpdlib is not installed");
        FtpSite ftp;
        QVERIFY(ftp.Start());
        WriteSettings(ftp.Port());
        Program p;
        QVERIFY(p.Start(m_project));
        // "/pages/" gives server names under "pages/" with no doubled slash. With Preview off, no
        // address is opened, and the document keeps m_publishPreview at 0 and m_htmlName as
        // "other.html".
        WhenModal<CPublishDlg>([](CPublishDlg* dlg) {
            dlg->ImagePath()->setText("pics");
            dlg->HtmlPath()->setText("/pages/");
            dlg->HtmlFile()->setText("other.html");
            dlg->Preview()->setChecked(false);
            dlg->accept();
        });
        p.action(ID_PUBLISH)->trigger();
        QCOMPARE(p.prompt.messages, std::vector<std::string>{});
        QVERIFY(p.prompt.openedUrls.empty());
        QCOMPARE(Names(ftp.Files()),
                 (QStringList{"pages/other.html", "pics/walk1.jpg", "pics/walk2.jpg", "pics/walk3.jpg",
                              "vespernet/vslide.CAB", "vespernet/vslide.jar"}));
        QCOMPARE(p.doc().m_htmlName, std::string("other.html"));
        QCOMPARE(p.doc().m_publishPreview, 0);
    }

    void cancelStopsThePublish()
    {
        if (PyftpdPython().empty())
            QSKIP("python3-pyftpdlib is not installed");
        FtpSite ftp;
        QVERIFY(ftp.Start());
        WriteSettings(ftp.Port());
        Program p;
        QVERIFY(p.Start(m_project));
        // Cancels on the first progress update, so at most the first file can reach the server.
        p.prompt.cancelOnFirstBytes = true;
        p.Publish();
        QCOMPARE(p.prompt.messages, std::vector<std::string>{});
        QVERIFY(!p.prompt.Reported("Publish Complete. Disconnecting Server."));
        QVERIFY(p.prompt.openedUrls.empty());
        QCOMPARE(p.prompt.filesShown.size(), 1);
        // False here means the main frame refused to close while the job was running, so the
        // project stayed open under it.
        QVERIFY(!p.prompt.closedDuringJob);
        QVERIFY(p.app->MainFrame()->isVisible());
        QVERIFY(p.app->Document());
        QVERIFY(!p.prompt.Progress());
        QVERIFY(p.app->MainFrame()->isEnabled());
        const QStringList names = Names(ftp.Files());
        // The page is not among the files, since a cancelled upload may at most have started its
        // first file.
        QVERIFY2(names.size() <= 1 && !names.contains("web/show.html"), qPrintable(names.join(',')));
    }
};

int main(int argc, char** argv)
{
    // Empty settings: each test writes the settings it needs through WriteSettings.
    ShellTestHome test({}); // each test writes the settings it needs
    QTemporaryDir& home = test.home;
    g_home = &home;
    // Set before the application starts, so the temporary files of the page are made inside the
    // run's configuration folder.
    qputenv("TMPDIR", test.config.path().toUtf8()); // the page's temporary files stay in the run
    // The shipped files the job sends beside the settings of the run.
    for (const QString& name : QDir(VESPER_DATA_DIR).entryList(QDir::Files))
        if (name.endsWith(".jar") || name.endsWith(".CAB") || name == "intro.html")
            QFile::copy(QString(VESPER_DATA_DIR "/") + name, home.filePath(name));
    // The sample templates are put together with their players by the build.
    for (const QString& name : QDir(VESPER_TEMPLATE_DIR).entryList({"*.sam"}, QDir::Files))
        QFile::copy(QString(VESPER_TEMPLATE_DIR "/") + name, home.filePath(name));

    // Created only after the program folder is filled, so the application starts with the shipped
    // files and templates already in place.
    QApplication app(argc, argv);
    ShellTestHome::StartApplication();
    PublishRoadTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_publish_road.moc"
