// The application shell driven through its commands: start-up, the second
// instance, New/Open/Close with their questions, command enabling per kind,
// caption, toolbar sets, option bar binding, the view tabs and the preview
// served over http.
#include "common/RecordingPrompt.h"
#include "document/IniFile.h"
#include "document/VesperAuthorDoc.h"
#include "publish/PreviewJob.h"
#include "shell/AuthorApp.h"
#include "shell/Dialogs.h"
#include "shell/MainFrame.h"
#include "shell/QtUserPrompt.h"
#include "shell/SplitChildFrame.h"
#include "shell/tests/ShellTestHome.h"
#include "ui/ViewTabStrip.h"
#include "ui/ColourPicker.h"
#include "ui/Resources.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QSettings>
#include <QStatusBar>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <QTest>
#include <QToolBar>
#include <QWidgetAction>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <clocale>

namespace {

// Set by main to the run's program folder; ProjectPath and the ProgramDir check depend on it.
QTemporaryDir* g_home = nullptr; // program directory of the run
// Numbers each Shell so its instance name is unique within the process.
int g_instances = 0;

// Command ids as the menus and toolbars carry them.
enum {
    kNew = 57600, kClose = 57602, kSave = 57603, kToolbar = 59392, kStatusBar = 59393,
    kText = 32820, kUrl = 32796, kVcr = 32797, kAudio = 32829, kBgAudio = 32812,
    kOriginalSize = 32831, kPublish = 32778, kPreview = 32821,
};

QString ProjectPath(const QString& name) { return g_home->filePath(name); }

// Writes a project of `kind` to `name` in the program directory.
QString MakeProject(const QString& name, int kind)
{
    // Any box raised while the project is built or saved is recorded, not shown.
    vesper::RecordingPrompt quiet;
    vesper::ScopedUserPrompt scope(quiet);
    CVesperAuthorDoc doc;
    doc.OnNewDocument(kind);
    const QString path = ProjectPath(name);
    // Without the project file the tests that use it have nothing to open, so the whole run stops.
    if (!doc.OnSaveDocument(path.toStdString()))
        qFatal("cannot write the test project");
    // Clears the document's contents before the document object goes out of scope.
    doc.DeleteContents();
    return path;
}

// One application with scripted dialogs and a recording prompt.
struct Shell {
    vesper::RecordingPrompt prompt;
    vesper::ScopedUserPrompt scope{prompt};
    std::unique_ptr<CAuthorApp> app;
    // The process id and counter make each name unique. secondInstanceHandsOverItsArguments reuses
    // a name on purpose to reach the running instance.
    QString name = QStringLiteral("vesper-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(++g_instances);
    int asked = 0;
    // Default answer to the Close Project question; tests that expect a different answer set it
    // first.
    int answer = CCloseProjectDlg::No;
    int kindsAsked = 0;
    int kind = SlideShow;
    // An empty string makes the scripted Save As return nothing, which is the same as the user
    // cancelling.
    QString saveAs;   // answer of the Save As dialog ("" cancels)
    QString openFile; // answer of the Open dialog

    bool Start(const QStringList& args = {})
    {
        app = std::make_unique<CAuthorApp>(name);
        app->m_installPrompt = false;
        // Each dialog is replaced by a lambda that counts its calls and returns the answer the
        // test chose, so no window blocks the run.
        app->m_askCloseProject = [this] { ++asked; return answer; };
        app->m_chooseKind = [this] { ++kindsAsked; return kind; };
        app->m_chooseSaveFile = [this](const QString&) { return saveAs; };
        app->m_chooseOpenFile = [this](const QString&) { return openFile; };
        return app->InitInstance(args, false);
    }
    ~Shell()
    {
        app.reset();
        SetCurrentKind(NoKind);
    }
    CMainFrame& frame() const { return *app->MainFrame(); }
    QAction* action(int id) const { return frame().Action(id); }
    // The kind is stored first because the kind chooser hooked up in Start returns it during
    // OnFileNew.
    void New(int k)
    {
        kind = k;
        app->OnFileNew();
    }
};

// A pane that takes the clipboard commands from the frame, as the text views do.
class EditPane : public QWidget {
    Q_OBJECT
public:
    // Needs strong focus so it can take keyboard focus in the accelerator test. The frame sends
    // cut, copy, paste and undo to the focused widget's slots of those names, and each call is
    // recorded in order.
    EditPane() { setFocusPolicy(Qt::StrongFocus); }
    QStringList calls;
public slots:
    void cut() { calls << "cut"; }
    void copy() { calls << "copy"; }
    void paste() { calls << "paste"; }
    void undo() { calls << "undo"; }
};

} // namespace

class ShellTest : public QObject {
    Q_OBJECT
private slots:
    // Some tests install a stub picture loader; it is cleared after each test so the next one
    // loads pictures normally.
    void cleanup() { CVesperAuthorDoc::SetPictureLoader({}); }

    void plainStartOpensNothing()
    {
        Shell s;
        QVERIFY(s.Start());
        QVERIFY(!s.app->Document());
        QCOMPARE(int(CurrentKind()), int(NoKind));
        QCOMPARE(s.frame().windowTitle(), QString("Vesper"));
        QVERIFY(s.prompt.messages.empty());
        // Expected with a trailing '/', because callers add file names directly to it.
        QCOMPARE(s.app->ProgramDir(), g_home->path() + '/');
        // No project: the document's commands are off.
        for (int id : {kText, kUrl, kVcr, kAudio, kPublish, kSave, kClose})
            QVERIFY2(!s.action(id)->isEnabled(), qPrintable(QString::number(id)));
        QVERIFY(s.action(kNew)->isEnabled());
    }

    void startWithProjectArgument()
    {
        const QString path = MakeProject("banner.vsr", Banner);
        Shell s;
        QVERIFY(s.Start({path}));
        QVERIFY(s.app->Document());
        QCOMPARE(int(CurrentKind()), int(Banner));
        QCOMPARE(s.app->ProjectTitle(), QString("banner.vsr"));
        // The opened project heads the recent-files list.
        QCOMPARE(s.app->RecentFiles().value(0), path);
        QVERIFY(s.frame().ProjectWindow());
    }

    void startWithBadArgumentEnds()
    {
        QFile bad(ProjectPath("notes.txt"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("x");
        bad.close();
        Shell s;
        // A start whose argument is not a project fails with exit code 1, opens no document and
        // shows exactly one box.
        QVERIFY(!s.Start({bad.fileName()}));
        QCOMPARE(s.app->ExitCode(), 1);
        QVERIFY(!s.app->Document());
        QCOMPARE(s.prompt.messages.size(), size_t(1));
    }

    void secondInstanceHandsOverItsArguments()
    {
        const QString path = MakeProject("motion.vsr", Motion);
        Shell first;
        QVERIFY(first.Start());
        QSignalSpy received(first.app.get(), &CAuthorApp::ArgumentsReceived);

        // A second start under the same name ends at once, without a window.
        CAuthorApp second(first.name);
        second.m_installPrompt = false;
        QVERIFY(!second.InitInstance({path}, false));
        QCOMPARE(second.ExitCode(), 0);
        QVERIFY(!second.MainFrame());

        // The arguments arrive asynchronously, so the check waits until the first instance emits
        // ArgumentsReceived.
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.first().at(0).toStringList(), QStringList{path});
        QVERIFY(first.app->Document());
        QCOMPARE(int(CurrentKind()), int(Motion));
    }

    // A socket file left behind by a crashed run does not block the start.
    void startsOverAStaleSocket()
    {
        Shell s;
        // A leftover file at the socket's path in the temp folder. Start still has to succeed, and
        // SendToRunningInstance then proves the new instance is listening.
        QFile stale(QDir::tempPath() + '/' + s.name);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        QVERIFY(s.Start());
        QVERIFY(s.app->MainFrame());
        QVERIFY(CAuthorApp::SendToRunningInstance(s.name, {}));
    }

    void newAnswered_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("saveAs");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<bool>("saved");
        // replaced: the Banner project takes the slide show's place. saved: the old project's file
        // was written.
        QTest::newRow("Yes saves, then a new project") << int(CCloseProjectDlg::Yes) << "yes.vsr" << true << true;
        QTest::newRow("No drops it, then a new project") << int(CCloseProjectDlg::No) << "" << true << false;
        QTest::newRow("Cancel changes nothing") << int(CCloseProjectDlg::Cancel) << "" << false << false;
        // Yes, but the Save As dialog is cancelled: the project must stay open.
        QTest::newRow("Yes, save cancelled") << int(CCloseProjectDlg::Yes) << "" << false << false;
    }
    void newAnswered()
    {
        QFETCH(int, answer);
        QFETCH(QString, saveAs);
        QFETCH(bool, replaced);
        QFETCH(bool, saved);
        Shell s;
        QVERIFY(s.Start());
        s.New(SlideShow);
        CVesperAuthorDoc* before = s.app->Document();
        QVERIFY(before);
        // A mark on the old project: a new one may well reuse its address.
        const std::string mark = "/kept-project/";
        before->m_browseFolder = mark;
        QCOMPARE(s.asked, 0); // nothing open: no question
        s.answer = answer;
        // An empty name becomes a null QString, which makes the scripted Save As cancel.
        s.saveAs = saveAs.isEmpty() ? QString() : ProjectPath(saveAs);
        // Removes a file left by an earlier run, so the saved column checks only this run's save.
        QFile::remove(s.saveAs);
        s.New(Banner);
        QCOMPARE(s.asked, 1);
        QCOMPARE(int(CurrentKind()), replaced ? int(Banner) : int(SlideShow));
        // The kind chooser runs once for the first New and once more only when the second New goes
        // ahead.
        QCOMPARE(s.kindsAsked, replaced ? 2 : 1);
        QCOMPARE(s.app->Document()->m_browseFolder == mark, !replaced);
        QCOMPARE(!s.saveAs.isEmpty() && QFile::exists(s.saveAs), saved);
    }

    // Preview hands the browser an http address on loopback, served for as
    // long as the program runs; the page comes back byte for byte.
    void previewIsServedOverHttp()
    {
        QTemporaryDir tmp;
        // TMPDIR is pointed at a folder of this test and restored at the end, so the preview
        // folder is made and removed within the test.
        const QByteArray oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", tmp.path().toUtf8());
        for (const char* f : {"vslide.jar", "vslide.CAB"})
            QFile::copy(QStringLiteral(VESPER_SOURCE_DIR "/data/") + f, g_home->filePath(f));
        QFile picture(g_home->filePath("beach.jpg"));
        QVERIFY(picture.open(QIODevice::WriteOnly));
        picture.write("not decoded by the preview");
        picture.close();
        // The picture is not a real image; the stub loader reports it as loaded so the preview can
        // be built without decoding it.
        CVesperAuthorDoc::SetPictureLoader([](const std::string&, int, int, int) {
            CVesperAuthorDoc::LoadedPicture p;
            p.ok = true;
            return p;
        });

        QStringList opened;
        {
            Shell s;
            QVERIFY(s.Start());
            s.New(SlideShow);
            CVesperAuthorDoc* doc = s.app->Document();
            doc->AddItem((g_home->path() + '/').toStdString(), "beach.jpg");
            doc->m_timeSliders[0].SetPos(3);
            s.action(kPreview)->trigger();
            // Triggered twice to check that the second preview reuses the first one's server and
            // address.
            s.action(kPreview)->trigger();
            for (const std::string& u : s.prompt.openedUrls)
                opened << QString::fromStdString(u);
            QCOMPARE(opened.size(), 2);
            QCOMPARE(opened[1], opened[0]); // one server for the whole run
            const QUrl url(opened[0]);
            QCOMPARE(url.scheme(), QStringLiteral("http"));
            QCOMPARE(url.host(), QStringLiteral("127.0.0.1"));
            QVERIFY(url.path().endsWith("/vslide.html"));

            QTcpSocket socket;
            socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(url.port()));
            QVERIFY(socket.waitForConnected(5000));
            // A plain HTTP/1.0 request; the loop below reads until the server closes the
            // connection or stays silent for 5 seconds.
            socket.write("GET " + url.path().toUtf8() + " HTTP/1.0\r\nHost: 127.0.0.1:" +
                         QByteArray::number(url.port()) + "\r\n\r\n");
            QByteArray reply;
            while (socket.waitForReadyRead(5000))
                reply += socket.readAll();
            QVERIFY(reply.startsWith("HTTP/1.0 200") || reply.startsWith("HTTP/1.1 200"));
            QFile page(QString::fromStdString(vesper::CPreviewJob::PreviewFolder()) + "vslide.html");
            QVERIFY(page.open(QIODevice::ReadOnly));
            // The body starts after the first blank line and must equal the page file in the
            // preview folder byte for byte.
            QCOMPARE(reply.mid(reply.indexOf("\r\n\r\n") + 4), page.readAll());
        }
        CVesperAuthorDoc::SetPictureLoader({});
        qputenv("TMPDIR", oldTmp);
    }

    void newProjectDialog()
    {
        vesper::RecordingPrompt prompt;
        vesper::ScopedUserPrompt scope(prompt);
        {
            CProjectDlg dlg;
            // Five kinds of project, VAudio last, and the first item already selected when the
            // dialog opens.
            QCOMPARE(dlg.List()->count(), 5);
            QCOMPARE(dlg.List()->item(4)->text(), QString("VAudio"));
            QVERIFY(dlg.List()->item(0)->isSelected());
            // Accepting with nothing selected shows the message and leaves the dialog open, with
            // Kind() at -1.
            dlg.List()->clearSelection();
            dlg.show();
            dlg.accept();
            QCOMPARE(prompt.messages, std::vector<std::string>{"Please select a project!"});
            QVERIFY(dlg.isVisible());
            QCOMPARE(dlg.Kind(), -1);
        }
        {
            CProjectDlg dlg;
            dlg.show();
            QListWidget* list = dlg.List();
            // A double click on the item at index 3 must accept the dialog with the Motion kind.
            const QRect r = list->visualItemRect(list->item(3));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mousePress(list->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QCOMPARE(dlg.Kind(), int(Motion));
        }
    }

    // Escape or the title bar cancel; the buttons answer Yes (6) and No (7).
    void closeProjectQuestion_data()
    {
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("answer");
        QTest::newRow("Escape") << "Escape" << int(CCloseProjectDlg::Cancel);
        // Row names are the button captions with their '&' shortcut marks, which is how the
        // buttons are found below.
        QTest::newRow("&Yes") << "&Yes" << int(CCloseProjectDlg::Yes);
        QTest::newRow("&No") << "&No" << int(CCloseProjectDlg::No);
        QTest::newRow("&Cancel") << "&Cancel" << int(CCloseProjectDlg::Cancel);
    }
    void closeProjectQuestion()
    {
        QFETCH(QString, press);
        QFETCH(int, answer);
        CCloseProjectDlg dlg;
        QCOMPARE(dlg.windowTitle(), QString("Close Project"));
        // Runs once Ask() has entered its modal loop, then presses Escape or clicks the button
        // whose caption matches.
        QTimer::singleShot(0, &dlg, [&dlg, press] {
            if (press == "Escape") {
                QTest::keyClick(&dlg, Qt::Key_Escape);
                return;
            }
            for (QPushButton* b : dlg.findChildren<QPushButton*>())
                if (b->text() == press)
                    b->click();
        });
        QCOMPARE(dlg.Ask(), answer);
    }

    void openChecksTheExtension()
    {
        const QString upper = MakeProject("UPPER.VSR", Panorama);
        Shell s;
        QVERIFY(s.Start());
        // A path with the wrong extension is refused with "Invalid extension" before anything is
        // opened.
        s.openFile = ProjectPath("picture.txt");
        s.app->OnFileOpen();
        QCOMPARE(s.prompt.messages, std::vector<std::string>{"Invalid extension"});
        QVERIFY(!s.app->Document());
        // An upper-case ".VSR" extension is accepted, and the project's folder becomes
        // m_lastProjectDir with a trailing '/'.
        s.openFile = upper;
        s.app->OnFileOpen();
        QVERIFY(s.app->Document());
        QCOMPARE(int(CurrentKind()), int(Panorama));
        QCOMPARE(s.frame().m_lastProjectDir, g_home->path() + '/');
    }

    // Enabled and checked by kind, as a user finds them in a new project.
    void commandsByKind_data()
    {
        QTest::addColumn<int>("kind");
        // One character per command, in the order of ids below: '1' on, '0' off, and in checked
        // '-' means the check state is not tested.
        QTest::addColumn<QString>("enabled"); // Text Url VCR Audio BgAudio OriginalSize
        QTest::addColumn<QString>("checked");
        QTest::newRow("slide show") << int(SlideShow) << "111110" << "1111--";
        QTest::newRow("banner") << int(Banner) << "110100" << "1111--";
        QTest::newRow("panorama") << int(Panorama) << "000111" << "1111-0";
        QTest::newRow("motion") << int(Motion) << "000110" << "1111--";
        QTest::newRow("audio") << int(Audio) << "000000" << "1110--";
    }
    void commandsByKind()
    {
        QFETCH(int, kind);
        QFETCH(QString, enabled);
        QFETCH(QString, checked);
        Shell s;
        QVERIFY(s.Start());
        // Gives this command a handler that does nothing, so no dialog of its own is needed in
        // this test.
        s.frame().SetCommandHandler(kBgAudio, [] {}); // the sound dialog's stand-in
        s.New(kind);
        const int ids[] = {kText, kUrl, kVcr, kAudio, kBgAudio, kOriginalSize};
        for (int i = 0; i < 6; ++i) {
            QAction* a = s.action(ids[i]);
            QCOMPARE(a->isEnabled(), enabled[i] == '1');
            if (checked[i] != '-')
                QCOMPARE(a->isChecked(), checked[i] == '1');
        }
    }

    // Text and VCR apply the text band: the option bar shows the new size.
    void togglesWithTextBand()
    {
        // Every picture loads as 200 by 100, so the applet size can be worked out exactly.
        CVesperAuthorDoc::SetPictureLoader([](const std::string&, int, int, int) {
            CVesperAuthorDoc::LoadedPicture p;
            p.ok = true;
            p.size = {200, 100};
            return p;
        });
        Shell s;
        QVERIFY(s.Start());
        s.New(SlideShow);
        CVesperAuthorDoc* doc = s.app->Document();
        QCOMPARE(doc->AddItem("/pictures/", "a.jpg"), 1);
        doc->UpdateAllViews(HintItems);
        s.action(kVcr)->trigger();
        QCOMPARE(doc->m_showVcr, 0);
        QVERIFY(!s.action(kVcr)->isChecked());
        // With VCR off and the text band still on, the height is the picture's 100 plus 25 for the
        // band, 125; turning Text off leaves 100.
        QCOMPARE(s.frame().AppletWidthEdit()->text(), QString("200"));
        QCOMPARE(s.frame().AppletHeightEdit()->text(), QString("125"));
        s.action(kText)->trigger();
        QCOMPARE(doc->m_showText, 0);
        QCOMPARE(s.frame().AppletHeightEdit()->text(), QString("100"));
    }

    void optionBarWritesTheDocument()
    {
        Shell s;
        QVERIFY(s.Start());
        s.New(SlideShow);
        CVesperAuthorDoc* doc = s.app->Document();
        // A new project's colours reach the pickers.
        QCOMPARE(s.frame().TextColourPicker()->CurrentColour(), ColourRef(0xFFFFFF));
        QCOMPARE(s.frame().BackColourPicker()->CurrentColour(), ColourRef(0));
        QLineEdit* width = s.frame().AppletWidthEdit();
        // Cleared first because the field already shows a width, and key clicks add to the
        // existing text.
        width->clear();
        QTest::keyClicks(width, "320");
        QTest::keyClicks(s.frame().ImageNameEdit(), "walk");
        QTest::keyClicks(s.frame().TimeCycleEdit(), "5");
        QCOMPARE(doc->m_page.appletWidth, 320);
        QCOMPARE(doc->m_page.imageName, std::string("walk"));
        // The time cycle field already holds "0", so typing "5" gives "05", which is 5.
        QCOMPARE(doc->m_page.GetTimeCycle(), 5); // "0" + "5"
        // The background picker follows the highlight into the document.
        CColourPicker* back = s.frame().BackColourPicker();
        back->click();
        QVERIFY(back->Popup());
        // Moving the highlight one step writes colour table entry 1 into the document at once;
        // Escape then puts back the colour from before the popup, 0.
        QTest::keyClick(back->Popup(), Qt::Key_Right);
        QCOMPARE(doc->m_page.backColour, kColourTable[1].colour);
        QTest::keyClick(back->Popup(), Qt::Key_Escape);
        QCOMPARE(doc->m_page.backColour, ColourRef(0));
    }

    void caption_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << int(NoKind) << "Vesper";
        QTest::newRow("slide show") << int(SlideShow) << "Vesper/VSlide";
        QTest::newRow("banner") << int(Banner) << "Vesper/VBanner";
        QTest::newRow("panorama") << int(Panorama) << "Vesper/VPanorama";
        QTest::newRow("motion") << int(Motion) << "Vesper/VMotion";
        QTest::newRow("audio") << int(Audio) << "Vesper/VAudio";
        // A kind number outside the range gives an empty caption rather than a fallback.
        QTest::newRow("out of range") << 7 << "";
    }
    void caption()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QCOMPARE(CaptionText(kind), text);
    }

    void captionWithProject()
    {
        Shell s;
        QVERIFY(s.Start());
        s.New(Panorama);
        // CaptionFor() gives the text right away. The window title may be updated later, so the
        // checks below wait for it with QTRY.
        QCOMPARE(s.frame().CaptionFor(), QString("Vesper/VPanorama - [Untitled]"));
        s.frame().show();
        QTRY_COMPARE(s.frame().windowTitle(), QString("Vesper/VPanorama - [Untitled]"));
        s.saveAs = ProjectPath("pano.vsr");
        QVERIFY(s.app->OnFileSaveAs());
        QTRY_COMPARE(s.frame().windowTitle(), QString("Vesper/VPanorama - [pano.vsr]"));
        s.answer = CCloseProjectDlg::No;
        s.app->OnFileClose();
        QTRY_COMPARE(s.frame().windowTitle(), QString("Vesper"));
    }

    void toolbarSets_data()
    {
        QTest::addColumn<int>("kind");
        // One character for each of the frame's bars, '1' meaning shown.
        QTest::addColumn<QString>("bars"); // bars 1..5 shown
        QTest::newRow("none") << int(NoKind) << "10000";
        QTest::newRow("slide show") << int(SlideShow) << "11111";
        QTest::newRow("banner") << int(Banner) << "11101";
        QTest::newRow("panorama") << int(Panorama) << "11001";
        QTest::newRow("motion") << int(Motion) << "11001";
        QTest::newRow("audio") << int(Audio) << "11001";
    }
    void toolbarSets()
    {
        QFETCH(int, kind);
        QFETCH(QString, bars);
        Shell s;
        QVERIFY(s.Start());
        // NoKind stands for the start without a project, so no New is made.
        if (kind != NoKind)
            s.New(kind);
        for (int i = 0; i < CMainFrame::BarCount; ++i)
            QCOMPARE(!s.frame().ToolBar(i)->isHidden(), bars[i] == '1');
        // Every toolbar button has an icon and a tooltip.
        for (int i = 0; i < CMainFrame::BarCount; ++i)
            for (QAction* a : s.frame().ToolBar(i)->actions())
                if (!a->isSeparator() && !qobject_cast<QWidgetAction*>(a))
                    QVERIFY2(!a->icon().isNull() && !a->toolTip().isEmpty(), qPrintable(a->text()));
    }

    // Toolbar and Status Bar show and hide their bars.
    void viewToolbarAndStatusBar()
    {
        Shell s;
        QVERIFY(s.Start());
        s.New(Banner);
        QVERIFY(s.action(kToolbar)->isEnabled());
        QVERIFY(s.action(kStatusBar)->isEnabled());
        s.action(kToolbar)->trigger();
        // Turning the toolbars off hides every bar, including the bars the kind shows.
        for (int i = 0; i < CMainFrame::BarCount; ++i)
            QVERIFY(s.frame().ToolBar(i)->isHidden());
        QVERIFY(!s.action(kToolbar)->isChecked());
        s.action(kToolbar)->trigger();
        // Turning them back on shows only the banner's set, so the colour bar stays hidden.
        QVERIFY(!s.frame().ToolBar(CMainFrame::TextBar)->isHidden());
        QVERIFY(s.frame().ToolBar(CMainFrame::ColourBar)->isHidden()); // still the banner's set
        s.action(kStatusBar)->trigger();
        QVERIFY(s.frame().statusBar()->isHidden());
        s.action(kStatusBar)->trigger();
        QVERIFY(!s.frame().statusBar()->isHidden());
    }

    // The accelerators keep working with the toolbars hidden.
    void acceleratorsWithoutToolbars()
    {
        Shell s;
        QVERIFY(s.Start());
        s.New(SlideShow);
        auto* pane = new EditPane;
        // The edit pane becomes the second pane of the project window, the place where a text view
        // would sit.
        s.frame().ProjectWindow()->SetPanes(new QWidget, pane);
        s.frame().show();
        s.frame().activateWindow();
        // Shortcuts only reach an active window, so the test waits for activation before pressing
        // keys.
        QVERIFY(QTest::qWaitForWindowActive(&s.frame()));
        s.action(kToolbar)->trigger();
        QVERIFY(s.frame().ToolBar(CMainFrame::StandardBar)->isHidden());
        pane->setFocus();
        QTRY_VERIFY(pane->hasFocus());
        // Two key combinations for each of cut, copy, paste and undo, so each call must come out
        // twice in the expected list.
        const QKeyCombination keys[] = {Qt::CTRL | Qt::Key_X, Qt::SHIFT | Qt::Key_Delete, Qt::CTRL | Qt::Key_C,
                                        Qt::CTRL | Qt::Key_Insert, Qt::CTRL | Qt::Key_V, Qt::SHIFT | Qt::Key_Insert,
                                        Qt::CTRL | Qt::Key_Z, Qt::ALT | Qt::Key_Backspace};
        for (QKeyCombination k : keys)
            QTest::keyClick(pane, k.key(), k.keyboardModifiers());
        QCOMPARE(pane->calls, (QStringList{"cut", "cut", "copy", "copy", "paste", "paste", "undo", "undo"}));
        // New with a project open asks the Close Project question.
        s.answer = CCloseProjectDlg::Cancel;
        QTest::keyClick(pane, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(s.asked, 1);
    }

    void closingWritesLastSettings()
    {
        Shell s;
        QVERIFY(s.Start());
        s.frame().show();
        // With no project open, closing the frame asks nothing.
        QVERIFY(s.frame().close()); // no project: asks nothing
        QCOMPARE(s.asked, 0);

        Shell t;
        QVERIFY(t.Start());
        t.frame().show();
        t.New(Motion);
        QTest::keyClicks(t.frame().ImageNameEdit(), "walk");
        t.answer = CCloseProjectDlg::Cancel;
        // Cancel makes the frame refuse to close and keeps the project. No then closes it, which
        // makes two questions in all.
        QVERIFY(!t.frame().close());
        QVERIFY(t.app->Document());
        t.answer = CCloseProjectDlg::No;
        QVERIFY(t.frame().close());
        QCOMPARE(t.asked, 2);
        QVERIFY(!t.app->Document());
        CIniFile ini;
        // The Image Name typed into the option bar must be in the program's ini file after the
        // close.
        ini.Load(VesperIniPath());
        std::string name;
        QVERIFY(ini.GetString("INFORMATION", "Image Name", name));
        QCOMPARE(name, std::string("walk"));
        QSettings settings;
        // The saved frame placement must have its right edge beyond its left edge.
        QVERIFY(settings.value("Frame/Right", -1).toInt() > settings.value("Frame/Left", -1).toInt());
    }

    void placementRestored_data()
    {
        // Values for the QSettings keys Frame/Status, Top, Left, Bottom and Right. Status 1 gives
        // a normal window and 3 a maximized one.
        QTest::addColumn<QList<int>>("frame"); // Status, Top, Left, Bottom, Right; empty = none stored
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<QSize>("size");
        // Normal size is Right − Left by Bottom − Top: 630 − 30 = 600 by 420 − 20 = 400.
        QTest::newRow("normal") << QList<int>{1, 20, 30, 420, 630} << false << QSize(600, 400);
        QTest::newRow("maximized") << QList<int>{3, 20, 30, 420, 630} << true << QSize(600, 400);
        // A single -1 among the stored values gives a maximized start with no size to check, the
        // same as storing nothing.
        QTest::newRow("one key -1") << QList<int>{1, -1, 30, 420, 630} << true << QSize();
        QTest::newRow("nothing stored") << QList<int>{} << true << QSize();
    }
    void placementRestored()
    {
        QFETCH(QList<int>, frame);
        QFETCH(bool, maximized);
        QFETCH(QSize, size);
        {
            QSettings settings;
            settings.remove("Frame");
            const char* const keys[] = {"Status", "Top", "Left", "Bottom", "Right"};
            for (int i = 0; i < frame.size(); ++i)
                settings.setValue(QString("Frame/") + keys[i], frame[i]);
        }
        Shell s;
        QVERIFY(s.Start());
        QCOMPARE(s.frame().isMaximized(), maximized);
        if (size.isValid())
            QCOMPARE(s.frame().normalGeometry().size(), size);
        // Removed afterwards so later tests do not start with this row's placement.
        QSettings().remove("Frame");
    }

    void recentFilesKeepFour()
    {
        Shell s;
        QVERIFY(s.Start());
        QStringList paths;
        for (int i = 0; i < 5; ++i) {
            paths << MakeProject(QString("r%1.vsr").arg(i), SlideShow);
            QVERIFY(s.app->OpenProject(paths.last()));
            s.app->CloseProject();
        }
        const QStringList recent = s.app->RecentFiles();
        // Newest first and at most four entries: after five projects, r0.vsr has dropped off the
        // end.
        QCOMPARE(recent, (QStringList{paths[4], paths[3], paths[2], paths[1]}));
        // A recent entry that no longer opens leaves the list.
        QFile::remove(paths[3]);
        // Entry 1 is r3.vsr, whose file was just removed. Opening it fails, no document opens and
        // the entry leaves the list.
        s.app->OnOpenRecent(1);
        QVERIFY(!s.app->Document());
        QVERIFY(!s.app->RecentFiles().contains(paths[3]));
    }

    void tabWidths_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("tab");
        // The rows fit integer width / count − 4, capped at 140: 432 / 3 = 144 gives 140, 431 / 3
        // = 143 gives 139, 100 / 2 = 50 gives 46. With no tabs the result is 140.
        QTest::newRow("wide") << 800 << 2 << 140;
        QTest::newRow("exactly 144 per tab") << 432 << 3 << 140;
        QTest::newRow("one pixel short") << 431 << 3 << 139;
        QTest::newRow("narrow") << 100 << 2 << 46;
        QTest::newRow("no tabs") << 50 << 0 << 140;
    }
    void tabWidths()
    {
        QFETCH(int, width);
        QFETCH(int, count);
        QFETCH(int, tab);
        QCOMPARE(ViewTabWidth(width, count), tab);
    }

    void tabRegistry()
    {
        Shell s;
        QVERIFY(s.Start());
        s.New(SlideShow);
        // A single registry for the whole process; a new slide show project starts with just the
        // Design tab.
        ViewTabRegistry& reg = ViewTabRegistry::Instance();
        QCOMPARE(reg.Count(), 1);
        QCOMPARE(s.frame().TabStrip()->tabText(0), QString("Design"));
        QWidget html;
        // Added with an empty name and then renamed, so the strip must show the later name.
        reg.Add(&html, QString());
        reg.Rename(&html, "Html");
        QCOMPARE(s.frame().TabStrip()->count(), 2);
        QCOMPARE(s.frame().TabStrip()->tabText(1), QString("Html"));
        // The Html tab of an empty project: the message, and back to Design.
        s.frame().TabStrip()->setCurrentIndex(1);
        QCOMPARE(s.prompt.messages, std::vector<std::string>{"You have no file selected."});
        QCOMPARE(s.frame().TabStrip()->currentIndex(), 0);
        reg.Remove(&html);
        QCOMPARE(s.frame().TabStrip()->count(), 1);
        // Closed: later removals leave it alone.
        reg.MarkClosed();
        reg.Add(&html, "late");
        QCOMPARE(reg.Count(), 1);
        reg.Reopen();
    }

    // Preview hands its page to the browser: when none starts, a box says
    // so and gives the page's path; when one does, nothing else appears.
    void browserThatCannotStartIsReported_data()
    {
        QTest::addColumn<bool>("starts");
        QTest::newRow("browser starts") << true;
        QTest::newRow("no browser") << false;
    }
    void browserThatCannotStartIsReported()
    {
        QFETCH(bool, starts);
        const std::string page = "/tmp/vesper-someone/Test/vslide.html";
        CQtUserPrompt prompt;
        QList<QUrl> asked;
        // The stub records the address asked for and reports whether the browser started, as this
        // row chooses.
        prompt.SetUrlOpener([&](const QUrl& url) { asked << url; return starts; });
        QString shown;
        // Catches the box OpenUrl shows, keeps its text and closes it so the modal call returns.
        QTimer::singleShot(0, [&shown] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->accept();
            }
        });
        prompt.OpenUrl(page);
        // The page path reaches the opener as a file URL.
        QCOMPARE(asked, QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(page))});
        if (starts)
            QVERIFY(shown.isEmpty());
        else
            QCOMPARE(shown, QString("The web browser could not be started.\nOpen this page in a browser "
                                    "yourself:\n") + QString::fromStdString(page));
        // Without a box the pending timer has not run yet. It is run here, while shown, which it
        // captures by reference, still exists.
        QCoreApplication::processEvents(); // the timer of a run without a box
    }
};

int main(int argc, char** argv)
{
    // Starts the run from the program's own Vesper.ini in the source tree.
    ShellTestHome test(QStringLiteral(VESPER_SOURCE_DIR "/data/Vesper.ini"));
    g_home = &test.home;
    // Created after the program folder is set up, so the application starts on the run's settings.
    QApplication app(argc, argv);
    ShellTestHome::StartApplication();
    ShellTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_shell.moc"
