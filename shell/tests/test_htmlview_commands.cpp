// Show Html View, Show Main View and Close of the main window: the HTML
// view's window is made once, shows the written fragment read-only, and goes
// with Close or with the project.
#include "common/RecordingPrompt.h"
#include "document/VesperAuthorDoc.h"
#include "shell/AuthorApp.h"
#include "shell/MainFrame.h"
#include "shell/SplitChildFrame.h"
#include "shell/tests/ShellTestHome.h"
#include "ui/Resources.h"
#include "ui/ViewTabStrip.h"
#include "views/HtmlView.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>

namespace {

// Command ids the main window's actions are looked up by; Run triggers the QAction, so the frame's
// own handler runs.
enum { kShowMain = 32826, kShowHtml = 32827, kCloseHtml = 32825 };

void AddPicture(CVesperAuthorDoc& doc, const char* file)
{
    // One image item, with a time slider and an include flag pushed alongside it, so each of the
    // three lists gains one entry.
    auto item = std::make_unique<CProjectItem>();
    item->m_dir = "/pics/";
    item->m_file = file;
    item->m_media = MediaImage;
    doc.m_items.push_back(std::move(item));
    doc.m_timeSliders.emplace_back();
    doc.m_includeBoxes.push_back(1);
}

} // namespace

class HtmlCommandsTest : public QObject {
    Q_OBJECT

    vesper::RecordingPrompt m_prompt;
    // Declared after m_prompt and reset before it in cleanup, so the recording prompt outlives its
    // scope.
    std::unique_ptr<vesper::ScopedUserPrompt> m_scope;
    std::unique_ptr<CAuthorApp> m_app;

    CMainFrame& Frame() { return *m_app->MainFrame(); }
    void Run(int id) { Frame().Action(id)->trigger(); }

private slots:
    void init()
    {
        // Messages recorded by the previous test are cleared, so each comparison sees only this
        // test's messages.
        m_prompt.messages.clear();
        m_scope = std::make_unique<vesper::ScopedUserPrompt>(m_prompt);
        // Each test gets a new application under a per-process name, and the kind chooser returns
        // SlideShow so OnFileNew makes a slide-show project.
        m_app = std::make_unique<CAuthorApp>(QStringLiteral("vesper-htmltest-%1").arg(QCoreApplication::applicationPid()));
        m_app->m_installPrompt = false;
        m_app->m_chooseKind = [] { return int(SlideShow); };
        QVERIFY(m_app->InitInstance({}, false));
        m_app->OnFileNew();
        QVERIFY(m_app->Document());
    }
    void cleanup()
    {
        // The application goes first, while the scoped prompt still exists, and the current kind
        // is reset so the next test starts with none.
        m_app.reset();
        m_scope.reset();
        SetCurrentKind(NoKind);
    }

    void emptyProjectShowsNoView()
    {
        // With no items in the project, the command only reports through the prompt: no window is
        // made and the shown flag stays 0.
        Run(kShowHtml);
        QCOMPARE(m_prompt.messages, std::vector<std::string>{"You have no file selected."});
        QVERIFY(!Frame().HtmlFrame());
        QCOMPARE(m_app->Document()->m_htmlViewShown, 0);
    }

    void showSwitchAndClose()
    {
        CVesperAuthorDoc& doc = *m_app->Document();
        AddPicture(doc, "walk.gif");
        Run(kShowHtml);
        QVERIFY(m_prompt.messages.empty());
        CHtmlFrame* frame = Frame().HtmlFrame();
        QVERIFY(frame);
        QCOMPARE(Frame().MdiClient()->activeSubWindow(), frame);
        QVERIFY(doc.m_textBuffer.IsReadOnly());
        // One picture gives endtime0 here; after the second picture is added below, endtime1
        // appears.
        QVERIFY(doc.m_textBuffer.GetText().find("endtime0") != std::string::npos);
        QCOMPARE(frame->LineEndPane()->text(), QStringLiteral("DOS"));
        QCOMPARE(frame->PositionPane()->text(), QStringLiteral("Ln 1, Col 1"));
        ViewTabRegistry& tabs = ViewTabRegistry::Instance();
        // Two tabs: the project window's Design tab at 0 and the HTML view's tab at 1, which
        // becomes current.
        QCOMPARE(tabs.Count(), 2);
        QCOMPARE(tabs.Label(1), QStringLiteral("Html"));
        QCOMPARE(Frame().TabStrip()->currentIndex(), 1);
        QCOMPARE(doc.m_htmlViewShown, 1);
        QCOMPARE(doc.m_mainViewShown, 0);

        // The main view and back: the same window, the fragment written anew.
        Run(kShowMain);
        QCOMPARE(doc.m_mainViewShown, 1);
        QCOMPARE(Frame().MdiClient()->activeSubWindow(), Frame().ProjectWindow());
        AddPicture(doc, "run.gif");
        Run(kShowHtml);
        // The same pointer shows the window is made once and reused, and the tab count stays 2.
        QCOMPARE(Frame().HtmlFrame(), frame);
        QVERIFY(doc.m_textBuffer.GetText().find("endtime1") != std::string::npos);
        QCOMPARE(tabs.Count(), 2);

        // Close removes the window and its tab, clears the HTML flag, keeps the main-view flag and
        // leaves the project window maximised.
        Run(kCloseHtml);
        QVERIFY(!Frame().HtmlFrame());
        QCOMPARE(tabs.Count(), 1);
        QCOMPARE(doc.m_mainViewShown, 1);
        QCOMPARE(doc.m_htmlViewShown, 0);
        QVERIFY(Frame().ProjectWindow()->isMaximized());
    }

    void closingTheProjectTakesTheView()
    {
        AddPicture(*m_app->Document(), "walk.gif");
        Run(kShowHtml);
        QVERIFY(Frame().HtmlFrame());
        // Closing the project alone removes the HTML window and disables the command, with no
        // Close issued.
        m_app->CloseProject();
        QVERIFY(!Frame().HtmlFrame());
        QVERIFY(!Frame().Action(kShowHtml)->isEnabled());
    }
};

int main(int argc, char** argv)
{
    // The test home is set up before QApplication, so its environment variables are in place when
    // the application starts.
    ShellTestHome test(QStringLiteral(VESPER_SOURCE_DIR "/data/Vesper.ini"));
    QApplication app(argc, argv);
    ShellTestHome::StartApplication();
    HtmlCommandsTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_htmlview_commands.moc"
