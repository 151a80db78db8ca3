// The file browser bar, the preview pane, file drops and the sound choices,
// on real folders made for each test.

#include "common/Paths.h"
#include "common/RecordingPrompt.h"
#include "document/VesperAuthorDoc.h"
#include "ui/BackgroundAudioDlg.h"
#include "ui/DragSession.h"
#include "ui/HoverButton.h"
#include "ui/ImageInfoDlg.h"
#include "ui/Resources.h"
#include "ui/SoundChooser.h"
#include "views/AudioCommands.h"
#include "views/FileTree.h"
#include "views/FileTreeBar.h"
#include "views/InfoPanels.h"
#include "views/AuthorView.h"
#include "views/ThumbnailView.h"
#include "views/PreView.h"

#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QSettings>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace {

// A failed open records the failure and returns from this helper only, so the calling test goes on
// running; a successful one leaves a file of the single byte "x".
void Touch(const QString& path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// The children's texts of an item, "|"-joined.
QString Children(const QTreeWidgetItem* item)
{
    // An item with no children, or a collapsed folder whose children were dropped, gives the empty
    // string, which is what the relisting test relies on.
    QStringList names;
    for (int i = 0; i < item->childCount(); ++i)
        names << item->child(i)->text(0);
    return names.join('|');
}

// Builds the text/uri-list payload a window system delivers for a file drop; the caller owns the
// returned object, and the tests hold it in a unique_ptr.
QMimeData* UriList(const QStringList& files)
{
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& f : files)
        urls << QUrl::fromLocalFile(f);
    mime->setUrls(urls);
    return mime;
}

// A project with entries that need no picture decoding.
struct Project {
    // Declared before scope and doc, so the prompt is built first and destroyed last; the scope
    // that points at it never outlives it.
    vesper::RecordingPrompt prompt;
    vesper::ScopedUserPrompt scope{prompt};
    CVesperAuthorDoc doc;

    explicit Project(AppletKind kind)
    {
        // Every picture reports success at 10 by 10, so AddItem accepts the one-byte files made by
        // Touch without decoding anything.
        CVesperAuthorDoc::SetPictureLoader([](const std::string&, int, int, int) {
            CVesperAuthorDoc::LoadedPicture p;
            p.ok = true;
            p.size = {10, 10};
            return p;
        });
        // Both the document's kind and the global current kind are set, because the file tree
        // filters its listing by the global one.
        doc.m_kind = kind;
        SetCurrentKind(kind);
    }
    // Clears the loader and the global kind again, so later tests list folders as for NoKind.
    ~Project()
    {
        CVesperAuthorDoc::SetPictureLoader(nullptr);
        SetCurrentKind(NoKind);
    }
    // Only the file names, in the document's item order, without folders.
    QStringList Files() const
    {
        QStringList files;
        for (const auto& item : doc.m_items)
            files << QString::fromStdString(item->m_file);
        return files;
    }
};

} // namespace

// Each private slot is one test, and each *_data slot feeds rows to the test of the same name; all
// of them share one fixture folder built in initTestCase.
class FileBarTest : public QObject {
    Q_OBJECT

private:
    // Created once for the whole class and removed with the test object, so tests that change
    // files use their own QTemporaryDir.
    QTemporaryDir m_dir;
    QString m_root; // m_dir's path with "/"

    // A tree expanded down to m_root + `sub`, with that folder selected.
    QTreeWidgetItem* OpenFolder(CFileTree& tree, const QString& sub = QString())
    {
        // Returns null when the tree stops short of the path, as it does when a part is missing,
        // so callers QVERIFY the result before using it.
        tree.SelectPath((m_root + sub).toStdString());
        QTreeWidgetItem* item = tree.currentItem();
        if (CFileTree::PathOf(item) != m_root + sub)
            return nullptr;
        return item;
    }

    // A point on the item's icon: deep folders with long names make rows
    // wider than the view, so the row's centre may lie outside it.
    static QPoint OnItem(CFileTree& tree, QTreeWidgetItem* item)
    {
        // Scrolling first puts the row inside the viewport, so visualItemRect gives viewport
        // coordinates; a row starting at x = -40 after scrolling gives a click at x = 8.
        tree.scrollToItem(item);
        const QRect r = tree.visualItemRect(item);
        return QPoint(std::max(r.left(), 0) + 8, r.center().y());
    }

    static void Click(CFileTree& tree, QTreeWidgetItem* item, Qt::KeyboardModifiers mods = {})
    {
        // All clicks go to the viewport, where QTreeWidget takes mouse input, not to the tree
        // widget itself.
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, mods, OnItem(tree, item));
    }

    // Names only, space-joined, in the order SelectedFiles gives, which the multi-selection rows
    // show is the tree's order, not the click order.
    static QString Selected(const CFileTree& tree)
    {
        QStringList names;
        for (const QString& f : tree.SelectedFiles())
            names << f.section('/', -1);
        return names.join(' ');
    }

private slots:
    void initTestCase()
    {
        // Resources are loaded before any widget of the program is made.
        InitVesperResources();
        QVERIFY(m_dir.isValid());
        // The trailing "/" matches how PathOf spells folders, so m_root + "mix/" compares equal to
        // a folder item's path.
        m_root = m_dir.path() + '/';
        QDir d(m_dir.path());
        // "Pics" and "pics" are case twins for the selectPath rows; ".hidden" is a hidden folder
        // that must not be listed.
        for (const char* sub : {"mix", "Pics", "pics", "Only", "strip", ".hidden"})
            QVERIFY(d.mkdir(QString::fromLatin1(sub)));
        // Endings in upper and lower case, a hidden ".x.jpg", a bare "jpg" without a dot, and
        // kinds no applet uses (bmp, txt) exercise the listing filter.
        for (const char* f : {"b.JPG", "a.gif", "c.wav", "d.GSM", "e.mpg", "f.avi", "g.bmp", "h.txt", ".x.jpg", "jpg"})
            Touch(m_root + "mix/" + f);
        QVERIFY(d.mkdir(QStringLiteral("mix/Sub")));
        // Child indices 0 to 4 of "strip/" are 1.jpg to 5.jpg, which the selection tests address
        // by index.
        for (const char* f : {"1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg"})
            Touch(m_root + "strip/" + f);
        Touch(m_root + "Pics/upper.jpg");
        Touch(m_root + "pics/lower.jpg");
        Touch(m_root + "Only/only.jpg");
    }

    // Each row is the listing of "mix/" under one kind: folders first, then only the files that
    // kind takes. Banner, for example, drops b.JPG but keeps a.gif, and no kind lists g.bmp,
    // h.txt, .x.jpg or jpg.
    void usableByKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("listed");
        QTest::newRow("none") << int(NoKind) << "Sub|a.gif|b.JPG|c.wav|d.GSM|e.mpg|f.avi";
        QTest::newRow("slide show") << int(SlideShow) << "Sub|a.gif|b.JPG|c.wav|d.GSM";
        QTest::newRow("banner") << int(Banner) << "Sub|a.gif|c.wav|d.GSM";
        QTest::newRow("panorama") << int(Panorama) << "Sub|a.gif|b.JPG|c.wav|d.GSM|e.mpg|f.avi";
        QTest::newRow("motion") << int(Motion) << "Sub|a.gif|b.JPG";
        QTest::newRow("audio") << int(Audio) << "Sub|c.wav|d.GSM";
    }
    // Folders first, then the files the kind uses (endings in any case);
    // hidden entries and other files never appear.
    void usableByKind()
    {
        QFETCH(int, kind);
        QFETCH(QString, listed);
        // The kind must be set before the folder is expanded, since the listing is made then.
        SetCurrentKind(AppletKind(kind));
        CFileTree tree;
        QTreeWidgetItem* mix = OpenFolder(tree, "mix/");
        // Reset before QVERIFY, because a failing QVERIFY returns at once and would otherwise
        // leave the kind set for later tests.
        SetCurrentKind(NoKind);
        QVERIFY(mix);
        QCOMPARE(Children(mix), listed);
    }

    // Every expand lists the folder again; the kind's change shows then too.
    void relistsOnEveryExpand()
    {
        // A folder of its own, so adding files here leaves the shared fixture's listings
        // unchanged.
        QTemporaryDir dir;
        const QString root = dir.path() + '/';
        Touch(root + "one.jpg");
        CFileTree tree;
        tree.SelectPath(root.toStdString());
        QTreeWidgetItem* folder = tree.currentItem();
        QCOMPARE(CFileTree::PathOf(folder), root);
        QCOMPARE(Children(folder), QString("one.jpg"));

        Touch(root + "two.gif");
        // Collapsing drops the children (count 0), so the next expand has to read the folder from
        // disk and sees two.gif.
        folder->setExpanded(false);
        QCOMPARE(folder->childCount(), 0);
        folder->setExpanded(true);
        QCOMPARE(Children(folder), QString("one.jpg|two.gif"));

        // Under Banner the relisting leaves out one.jpg; the kind is reset before the compare so a
        // failure cannot leak it.
        SetCurrentKind(Banner);
        folder->setExpanded(false);
        folder->setExpanded(true);
        SetCurrentKind(NoKind);
        QCOMPARE(Children(folder), QString("two.gif"));
    }

    void selectPath_data()
    {
        QTest::addColumn<QString>("path");     // below the test folder
        QTest::addColumn<QString>("selected"); // path of the item selected, below it
        QTest::newRow("exact") << "pics/" << "pics/";
        QTest::newRow("exact beside a case twin") << "Pics/" << "Pics/";
        // With no exact match the folder is found ignoring case, while "pics/" and "Pics/" each
        // select their exact twin.
        QTest::newRow("case only differs") << "ONLY/" << "Only/";
        QTest::newRow("file, case differs") << "Only/ONLY.JPG" << "Only/only.jpg";
        QTest::newRow("no slash at the end") << "mix/Sub" << "mix/Sub/";
        // "none" does not exist, so the selection stops at the last part that does, "mix/", and
        // later parts are ignored.
        QTest::newRow("missing part stops") << "mix/none/Sub/" << "mix/";
    }
    void selectPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, selected);
        CFileTree tree;
        tree.SelectPath((m_root + path).toStdString());
        QCOMPARE(CFileTree::PathOf(tree.currentItem()), m_root + selected);
    }

    // Refresh builds the tree anew and comes back to the folder last expanded.
    void refreshKeepsTheFolder()
    {
        // Refresh rebuilds the items, so the check re-reads currentItem instead of keeping the old
        // pointer.
        CFileTree tree;
        QVERIFY(OpenFolder(tree, "strip/"));
        tree.Refresh();
        QCOMPARE(CFileTree::PathOf(tree.currentItem()), m_root + "strip/");
        QCOMPARE(tree.currentItem()->childCount(), 5);
        QCOMPARE(tree.SelectedFolder(), (m_root + "strip/").toStdString());
    }

    // For "shift up, then down past the anchor": the plain click on 3.jpg is the anchor, Shift to
    // 1.jpg selects 1 to 3, and Shift to 5.jpg then selects 3 to 5, because the anchor stays at
    // the plain click.
    void multipleSelection_data()
    {
        QTest::addColumn<int>("first");     // plain click
        QTest::addColumn<QString>("clicks"); // "c3" Ctrl-click 3rd file, "s1" Shift-click 1st
        QTest::addColumn<QString>("selected");
        QTest::newRow("shift downward") << 1 << "s4" << "2.jpg 3.jpg 4.jpg 5.jpg";
        QTest::newRow("shift upward") << 3 << "s0" << "1.jpg 2.jpg 3.jpg 4.jpg";
        QTest::newRow("shift up, then down past the anchor") << 2 << "s0 s4" << "3.jpg 4.jpg 5.jpg";
        QTest::newRow("ctrl adds") << 0 << "c2 c4" << "1.jpg 3.jpg 5.jpg";
        QTest::newRow("ctrl upward") << 4 << "c1" << "2.jpg 5.jpg";
        QTest::newRow("ctrl toggles off") << 0 << "c2 c2" << "1.jpg";
        QTest::newRow("plain click clears") << 0 << "c2 p3" << "4.jpg";
        QTest::newRow("shift+down keys") << 1 << "kd kd" << "2.jpg 3.jpg 4.jpg";
        QTest::newRow("shift+up keys") << 3 << "ku ku ku" << "1.jpg 2.jpg 3.jpg 4.jpg";
    }
    void multipleSelection()
    {
        QFETCH(int, first);
        QFETCH(QString, clicks);
        QFETCH(QString, selected);
        CFileTree tree;
        // Shown and sized, so items have real rectangles for the mouse clicks to land on.
        tree.resize(300, 600);
        tree.show();
        QTreeWidgetItem* strip = OpenFolder(tree, "strip/");
        QVERIFY(strip);
        Click(tree, strip->child(first));
        for (const QString& c : clicks.split(' ')) {
            // For "kd" and "ku", toInt fails and gives 0, which is not used.
            const int n = c.mid(1).toInt();
            if (c == "kd" || c == "ku")
                QTest::keyClick(&tree, c == "kd" ? Qt::Key_Down : Qt::Key_Up, Qt::ShiftModifier);
            else
                Click(tree, strip->child(n), c[0] == 'c' ? Qt::ControlModifier : c[0] == 's' ? Qt::ShiftModifier : Qt::NoModifier);
        }
        QCOMPARE(Selected(tree), selected);
    }

    // A drag carries the selected files as text/uri-list, in the order shown,
    // and the session names the tree and the first file.
    void dragData()
    {
        // The clicks go 4.jpg, then Ctrl 2.jpg, then Ctrl 1.jpg, yet the URLs come out 1, 2, 4 and
        // the session's file is 1.jpg: the order is the tree's, not the clicks'.
        CFileTree tree;
        tree.resize(300, 600);
        tree.show();
        QTreeWidgetItem* strip = OpenFolder(tree, "strip/");
        Click(tree, strip->child(3));
        Click(tree, strip->child(1), Qt::ControlModifier);
        Click(tree, strip->child(0), Qt::ControlModifier);
        std::unique_ptr<QMimeData> mime(tree.MakeDragData(tree.SelectedFiles()));
        QVERIFY(mime->hasFormat("text/uri-list"));
        QCOMPARE(mime->urls(), QList<QUrl>({QUrl::fromLocalFile(m_root + "strip/1.jpg"), QUrl::fromLocalFile(m_root + "strip/2.jpg"),
                                            QUrl::fromLocalFile(m_root + "strip/4.jpg")}));
        const DragSession& session = TheDragSession();
        QVERIFY(session.dragging);
        QCOMPARE(session.source.data(), &tree);
        QCOMPARE(QString::fromStdString(session.folder), m_root + "strip/");
        QCOMPARE(QString::fromStdString(session.file), QString("1.jpg"));
        // MakeDragData starts the global drag session; resetting it keeps later tests from seeing
        // a drag in progress.
        TheDragSession().Reset();
    }

    // A double click appends the file to the project.
    void doubleClickAppends()
    {
        Project p(SlideShow);
        CFileTree tree;
        // The lambda holds p by reference, and p is declared before tree, so it outlives the tree.
        tree.SetDocumentSource([&p] { return &p.doc; });
        tree.resize(300, 600);
        tree.show();
        QTreeWidgetItem* strip = OpenFolder(tree, "strip/");
        // Index 2 and then index 0 append 3.jpg and then 1.jpg, in double-click order.
        for (int i : {2, 0}) {
            // Press and release, then the second press as a window system
            // delivers it: a double-click event, and its release.
            Click(tree, strip->child(i));
            const QPoint at = OnItem(tree, strip->child(i));
            // The event carries both the local point and its global position, as a window-system
            // event does.
            QMouseEvent dbl(QEvent::MouseButtonDblClick, at, tree.viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(tree.viewport(), &dbl);
            QTest::mouseRelease(tree.viewport(), Qt::LeftButton, {}, at);
        }
        QCOMPARE(p.Files(), QStringList({"3.jpg", "1.jpg"}));
    }

    void splitSoundPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("split");
        // Spaces in folders are kept, and a dot in a folder name ("b.c/") does not move the split,
        // which falls after the last slash.
        QTest::newRow("folder and name") << "/home/u/a b/x.wav" << "/home/u/a b/|x.wav";
        QTest::newRow("at the last slash") << "/a/b.c/d.gsm" << "/a/b.c/|d.gsm";
        // Without a slash both parts come back empty, not just the folder.
        QTest::newRow("no slash") << "x.wav" << "|";
        QTest::newRow("empty") << "" << "|";
    }
    void splitSoundPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, split);
        const SoundPath s = SplitSoundPath(path.toStdString());
        QCOMPARE(QString::fromStdString(s.folder + "|" + s.name), split);
    }

    // The first chooser starts in the browser's folder and remembers it; later
    // ones open where the last sound was chosen. Cancel changes nothing.
    void soundChooserRemembers()
    {
        // Clears any folder remembered from earlier tests, so the first chooser falls back to the
        // browser folder.
        ForgetSoundFolder();
        QStringList opened;
        // Taken in order, one per dialog; the empty answer stands for Cancel, which must leave
        // chosen and the memory as they were.
        QStringList answers = {"/snd/one/a.wav", "", "/snd/two/b.gsm"};
        // Records folder plus name, where the name is the filter "*.gsm", as the expected strings
        // show.
        SetSoundFileDialog([&](const QString& folder, const QString& name) {
            opened << folder + name;
            return answers.takeFirst();
        });
        SetSoundBrowserFolder([] { return std::string("/browser/folder"); });
        SoundPath chosen;
        QVERIFY(ChooseSoundFile(nullptr, chosen));
        QCOMPARE(QString::fromStdString(chosen.folder + chosen.name), QString("/snd/one/a.wav"));
        QVERIFY(!ChooseSoundFile(nullptr, chosen));
        QVERIFY(ChooseSoundFile(nullptr, chosen));
        // The first dialog opens at the browser folder with a "/" added, the later two at
        // "/snd/one/", the folder of a.wav; the cancel in between did not move it.
        QCOMPARE(opened, QStringList({"/browser/folder/*.gsm", "/snd/one/*.gsm", "/snd/one/*.gsm"}));
        // The remembered folder is the browser's one as given, without a trailing slash, even
        // after a sound was chosen elsewhere.
        QCOMPARE(RememberedSoundFolder(), std::string("/browser/folder"));
        // Stubs and memory are cleared so the next test sees the real dialog and browser folder.
        SetSoundFileDialog(nullptr);
        SetSoundBrowserFolder(nullptr);
        ForgetSoundFolder();
    }

    // The rows imply a 10-pixel margin: in 220 by 120 the area is 200 by 100. For 400 by 100 the
    // scale is 0.5, giving 200 by 50 centred at y = 10 + 25 = 35. For 3 by 7 in 120 by 120, the
    // height is 100 and the width 300/7 truncates to 42, at x = 10 + 29 = 39. A pane 20 wide
    // leaves no area, so the rectangle is empty.
    void previewRect_data()
    {
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("drawn");
        QTest::newRow("small, enlarged") << QSize(220, 120) << QSize(10, 10) << QRect(60, 10, 100, 100);
        QTest::newRow("wide, width decides") << QSize(220, 120) << QSize(400, 100) << QRect(10, 35, 200, 50);
        QTest::newRow("tall, both too big") << QSize(220, 120) << QSize(300, 600) << QRect(85, 10, 50, 100);
        QTest::newRow("exact fit") << QSize(220, 120) << QSize(200, 100) << QRect(10, 10, 200, 100);
        QTest::newRow("truncated") << QSize(120, 120) << QSize(3, 7) << QRect(39, 10, 42, 100);
        QTest::newRow("pane too small") << QSize(20, 120) << QSize(10, 10) << QRect();
        QTest::newRow("no picture") << QSize(220, 120) << QSize(0, 0) << QRect();
    }
    void previewRect()
    {
        QFETCH(QSize, client);
        QFETCH(QSize, picture);
        QFETCH(QRect, drawn);
        QCOMPARE(PreviewRect(client, picture), drawn);
    }

    // Sound endings in any case map to the home folder's audio placeholder, avi to the video one,
    // and files the pane does not show to an empty path.
    void previewSource_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("shown");
        QTest::newRow("jpeg") << "/p/a.JPG" << "/p/a.JPG";
        QTest::newRow("gif") << "/p/a.gif" << "/p/a.gif";
        QTest::newRow("sound") << "/p/a.Wav" << "/home/audioimage.jpg";
        QTest::newRow("gsm") << "/p/a.gsm" << "/home/audioimage.jpg";
        QTest::newRow("video") << "/p/a.avi" << "/home/videoimage.jpg";
        QTest::newRow("other") << "/p/a.bmp" << "";
    }
    void previewSource()
    {
        QFETCH(QString, file);
        QFETCH(QString, shown);
        QCOMPARE(PreviewSource(file, "/home/"), shown);
    }

    // Decoding runs off the GUI thread; a newer request wins over one still
    // running, and a large picture arrives scaled down.
    void previewNewestWins()
    {
        QTemporaryDir dir;
        // A large JPEG makes decoding slow enough that the second Load arrives while the first is
        // still running.
        QImage big(3000, 2000, QImage::Format_RGB32);
        big.fill(Qt::red);
        QVERIFY(big.save(dir.filePath("big.jpg"), "JPG", 90));
        QImage small(30, 20, QImage::Format_RGB32);
        small.fill(Qt::blue);
        QVERIFY(small.save(dir.filePath("small.png"), "PNG"));

        CPreView pane;
        pane.resize(220, 120);
        QSignalSpy shown(&pane, &CPreView::PictureShown);
        pane.Load(dir.filePath("big.jpg"));
        pane.Load(dir.filePath("small.png"));
        // Right after the calls the decode is still pending, so the result is checked only after
        // QTRY waits for it to finish.
        QVERIFY(pane.IsLoading());
        QTRY_VERIFY(!pane.IsLoading());
        QCOMPARE(pane.Picture().size(), QSize(30, 20));
        // The wait gives a late result of the big decode time to arrive, so a count of 1 shows it
        // was dropped.
        QTest::qWait(50);
        QCOMPARE(shown.count(), 1);

        pane.Load(dir.filePath("big.jpg"));
        QTRY_VERIFY(!pane.IsLoading());
        // The big picture comes back at most 1000 wide with its 3:2 shape kept: |w*2 - h*3| <= 3
        // allows rounding, so 1000 by 667 passes (|2000 - 2001| = 1).
        QVERIFY(pane.Picture().width() <= 1000);
        QVERIFY(std::abs(pane.Picture().width() * 2 - pane.Picture().height() * 3) <= 3);
    }

    // The bar's pane follows the tree: a picture shows itself, a sound the
    // audio placeholder of the program folder, a folder changes nothing.
    void barPreviewFollowsSelection()
    {
        QTemporaryDir home, pics;
        // Distinct sizes (placeholder 7 by 5, photo 40 by 20) tell which picture the pane shows.
        QImage(7, 5, QImage::Format_RGB32).save(home.filePath("audioimage.jpg"), "JPG");
        QImage(40, 20, QImage::Format_RGB32).save(pics.filePath("photo.jpg"), "JPG");
        Touch(pics.filePath("song.wav"));
        QVERIFY(QDir(pics.path()).mkdir("sub"));
        // The program folder is swapped for the temporary home, so the placeholder is looked up
        // there, and restored at the end.
        const std::string oldHome = vesper::ProgramDir();
        vesper::SetProgramDir(home.path().toStdString());
        CFileTreeBar bar;
        bar.resize(200, 600);
        bar.show();
        CPreView* pane = bar.Preview();
        const std::string root = pics.path().toStdString() + "/";
        bar.Tree()->SelectPath(root + "photo.jpg");
        QTRY_COMPARE(pane->Picture().size(), QSize(40, 20));
        // Selecting a folder starts no load and leaves the last picture in place.
        bar.Tree()->SelectPath(root + "sub/");
        QVERIFY(!pane->IsLoading());
        QCOMPARE(pane->Picture().size(), QSize(40, 20));
        bar.Tree()->SelectPath(root + "song.wav");
        QTRY_COMPARE(pane->Picture().size(), QSize(7, 5));
        vesper::SetProgramDir(oldHome);
    }

    // The bar: tab "File" over the preview, two thirds to one third.
    void barLayout_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("docked");
        QTest::addColumn<QRect>("tabs");
        QTest::addColumn<QRect>("preview");
        // Docked, a 2-pixel border leaves 196 by 300; the tabs take two thirds (200), a 2-pixel
        // gap follows, and the preview gets the remaining 98 at y = 204. Floating, the border is
        // 4, so the preview starts at 4 + 200 + 2 = 206.
        QTest::newRow("docked") << QSize(200, 304) << true << QRect(2, 2, 196, 200) << QRect(2, 204, 196, 98);
        QTest::newRow("floating") << QSize(200, 308) << false << QRect(4, 4, 192, 200) << QRect(4, 206, 192, 98);
        // Too small a bar gives empty rectangles for both parts.
        QTest::newRow("empty") << QSize(3, 3) << true << QRect() << QRect();
    }
    void barLayout()
    {
        QFETCH(QSize, size);
        QFETCH(bool, docked);
        QFETCH(QRect, tabs);
        QFETCH(QRect, preview);
        const FileBarLayout layout = LayoutFileBar(size, docked);
        QCOMPARE(layout.tabs, tabs);
        QCOMPARE(layout.preview, preview);
    }

    // The bar's docked width, or its floating place, outlives the frame.
    void barPlacementKept()
    {
        QTemporaryDir settingsDir;
        // Settings written by SaveBarPlacement go to a throwaway folder instead of the user's
        // profile.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        // The frame owns the dock, which owns the bar, so each block's frame takes both down when
        // it goes out of scope.
        auto frameWithBar = [](QMainWindow& frame) {
            frame.setCentralWidget(new QWidget);
            frame.resize(900, 600);
            auto* dock = new QDockWidget(QStringLiteral("File Select Bar"), &frame);
            dock->setWidget(new CFileTreeBar);
            frame.addDockWidget(Qt::LeftDockWidgetArea, dock);
            return dock;
        };
        {
            QMainWindow frame;
            QDockWidget* dock = frameWithBar(frame);
            frame.show();
            // The dock is resized through the frame and the width checked with QTRY, because the
            // layout may apply it only once events have run.
            frame.resizeDocks({dock}, {260}, Qt::Horizontal);
            QTRY_COMPARE(dock->width(), 260);
            // Saved while the frame is still alive; the next block then starts from a new frame
            // and the stored values alone.
            SaveBarPlacement(dock);
        }
        {
            QMainWindow frame;
            QDockWidget* dock = frameWithBar(frame);
            dock->hide(); // hidden at start, shown with the first project
            // Restored before the frame is shown; the stored width must still apply once the dock
            // is shown later.
            RestoreBarPlacement(&frame, dock);
            frame.show();
            dock->show();
            QTRY_COMPARE(dock->width(), 260);
            // Floating and given a geometry, so the third frame can check that the floating state
            // and size were stored as well.
            dock->setFloating(true);
            dock->setGeometry(100, 120, 240, 400);
            SaveBarPlacement(dock);
        }
        QMainWindow frame;
        QDockWidget* dock = frameWithBar(frame);
        RestoreBarPlacement(&frame, dock);
        QVERIFY(dock->isFloating());
        // Only the size is compared; the window system may place a floating window elsewhere.
        QCOMPARE(dock->geometry().size(), QSize(240, 400));
    }

    // Deleting the background sound and pressing OK leaves no name and no folder.
    void backgroundSoundDeleted()
    {
        CBackgroundAudioDlg dialog("/snd/", "theme.wav");
        QCOMPARE(dialog.NameEdit()->text(), QString("theme.wav"));
        dialog.DeleteButton()->click();
        QCOMPARE(dialog.NameEdit()->text(), QString());
        // Accepting after the delete leaves both the name and the folder empty, not the old folder
        // with an empty name.
        dialog.accept();
        QCOMPARE(dialog.m_chosenName, std::string());
        QCOMPARE(dialog.m_folder, std::string());
    }

    // "Select..." takes folder and name; OK hands both back to the project.
    void backgroundSoundChosen()
    {
        Project p(SlideShow);
        // The stubbed file dialog answers at once; the chosen path is split into "/snd/new/" and
        // "Intro.WAV".
        SetSoundFileDialog([](const QString&, const QString&) { return QString("/snd/new/Intro.WAV"); });
        // Runs once RunBackgroundAudio's modal dialog is running its own event loop, and finds the
        // dialog through activeModalWidget; a failed QVERIFY here returns from the lambda only.
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<CBackgroundAudioDlg*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->SelectButton()->click();
            dialog->accept();
        });
        QVERIFY(RunBackgroundAudio(p.doc, nullptr));
        // Stubs are cleared before the compares, so a failing compare cannot leave them in place.
        SetSoundFileDialog(nullptr);
        ForgetSoundFolder();
        QCOMPARE(p.doc.m_bgAudioDir, std::string("/snd/new/"));
        QCOMPARE(p.doc.m_bgAudioFile, std::string("Intro.WAV"));
    }

    // OK in "Image Information" without "..." keeps the sound's folder.
    void imageInformationKeepsFolder()
    {
        Project p(SlideShow);
        p.doc.m_minTime = 0;
        p.doc.m_maxTime = 60;
        // The stubbed picture loader lets the one-byte "1.jpg" be added.
        QVERIFY(p.doc.AddItem((m_root + "strip/").toStdString(), "1.jpg"));
        p.doc.m_items[0]->m_audioDir = "/snd/";
        p.doc.m_items[0]->m_audioFile = "a.wav";
        // The dialog is accepted with only the caption changed and the sound chooser never used.
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<CImageInfoDlg*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->AudioEdit()->text(), QString("a.wav"));
            dialog->TextEdit()->setText("caption");
            dialog->accept();
        });
        QVERIFY(RunImageInformation(p.doc, nullptr));
        QCOMPARE(p.doc.m_items[0]->m_text, std::string("caption"));
        // The folder survives even though the dialog's field shows only "a.wav".
        QCOMPARE(p.doc.m_items[0]->m_audioDir + p.doc.m_items[0]->m_audioFile, std::string("/snd/a.wav"));
    }

    // Three files selected in the tree and dragged onto the strip go in at
    // the marker, in the order the tree shows them.
    void dragOntoStripInsertsAtMarker()
    {
        Project p(SlideShow);
        // Two entries, so there is a place between them for the marker.
        QVERIFY(p.doc.AddItem("/old/", "a.jpg"));
        QVERIFY(p.doc.AddItem("/old/", "z.jpg"));
        CThumbnailView strip(p.doc);
        strip.resize(600, 160);
        strip.show();
        // Waits for exposure so the cells have their laid-out geometry before they are read.
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        CFileTree tree;
        tree.resize(300, 600);
        tree.show();
        QTreeWidgetItem* folder = OpenFolder(tree, "strip/");
        // Click 5.jpg, then Shift 3.jpg selects 3 to 5, then Ctrl adds 1.jpg; the later Ctrl click
        // on 4.jpg takes it out again, leaving 1, 3 and 5.
        Click(tree, folder->child(4));
        Click(tree, folder->child(2), Qt::ShiftModifier);
        Click(tree, folder->child(0), Qt::ControlModifier);
        QCOMPARE(Selected(tree), QString("1.jpg 3.jpg 4.jpg 5.jpg"));
        Click(tree, folder->child(3), Qt::ControlModifier);
        std::unique_ptr<QMimeData> mime(tree.MakeDragData(tree.SelectedFiles()));

        // Over the second thumbnail's left half: the marker stands before it.
        const QRect second = strip.Cells()[1].translated(-strip.ScrollX(), 0);
        const QPoint at(second.left() + 2, second.center().y());
        QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(strip.viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(at, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(strip.viewport(), &move);
        QCOMPARE(strip.InsertionMarker(), 1);
        QDropEvent drop(at, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(strip.viewport(), &drop);
        // The drop does not end the drag session started by MakeDragData, so it is reset here.
        TheDragSession().Reset();
        QCOMPARE(p.Files(), QStringList({"a.jpg", "1.jpg", "3.jpg", "5.jpg", "z.jpg"}));
        // The inserted entries keep the tree's folder, not the project's earlier "/old/".
        QCOMPARE(p.doc.m_items[1]->m_dir, (m_root + "strip/").toStdString());
    }

    // A sound dragged over the strip of a slide show is refused there.
    void soundRefusedOverSlideShowStrip()
    {
        Project p(SlideShow);
        CThumbnailView strip(p.doc);
        strip.resize(600, 160);
        strip.show();
        CFileTree tree;
        // The tree need not be shown; MakeDragData takes the file list directly.
        std::unique_ptr<QMimeData> mime(tree.MakeDragData({m_root + "mix/c.wav"}));
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(strip.viewport(), &enter);
        // Reset before the check, so a failure does not leave the drag session running.
        TheDragSession().Reset();
        QVERIFY(!enter.isAccepted());
    }

    // Drops on the item panel reach the widget that takes drops for it, as
    // the window system routes them: one sound (any case of the ending)
    // becomes the entry's sound; anything else changes nothing.
    void panelDrop_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("sound");
        QTest::newRow(".WAV is a sound") << QStringList{"/drop/LOUD.WAV"} << "/drop/LOUD.WAV";
        QTest::newRow(".bmp is ignored") << QStringList{"/drop/picture.bmp"} << "/old/a.gsm";
        // Two sounds are refused as a whole; neither becomes the entry's sound.
        QTest::newRow("two sounds are ignored") << QStringList{"/drop/a.wav", "/drop/b.wav"} << "/old/a.gsm";
    }
    void panelDrop()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, sound);
        Project p(SlideShow);
        QVERIFY(p.doc.AddItem("/pics/", "1.jpg"));
        p.doc.m_items[0]->m_audioDir = "/old/";
        p.doc.m_items[0]->m_audioFile = "a.gsm";
        CVesperAuthorView view(p.doc);
        view.resize(700, 400);
        view.show();
        ItemInfoPanel* panel = view.ItemPanel();
        QVERIFY(panel);
        // Climbs to the first ancestor that takes drops, the widget the window system would
        // deliver the drop to.
        QWidget* target = panel;
        while (target && !target->acceptDrops())
            target = target->parentWidget();
        QVERIFY(target);
        std::unique_ptr<QMimeData> mime(UriList(files));
        // The panel's centre in the target's coordinates, so the drop lands over the panel.
        const QPoint at = panel->mapTo(target, panel->rect().center());
        QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        QDropEvent drop(at, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
        const CProjectItem& item = *p.doc.m_items[0];
        QCOMPARE(QString::fromStdString(item.m_audioDir + item.m_audioFile), sound);
        // The field shows only the name part, e.g. "LOUD.WAV", or the unchanged "a.gsm".
        QCOMPARE(panel->AudioEdit()->text(), sound.section('/', -1));
    }

    // Play, then play again: the sound stops and the field is editable again.
    void panelPlayTwice()
    {
        Project p(SlideShow);
        QVERIFY(p.doc.AddItem("/pics/", "1.jpg"));
        p.doc.m_items[0]->m_audioDir = "/snd/";
        p.doc.m_items[0]->m_audioFile = "a.wav";
        ItemInfoPanel panel(p.doc);
        panel.Refresh();
        // The play button's icon is compared by cacheKey: a different key after the click means a
        // different icon is shown while playing.
        const qint64 stopped = panel.PlayButton()->IconIn().cacheKey();
        panel.PlayButton()->click();
        QVERIFY(panel.IsPlaying());
        QVERIFY(!panel.AudioEdit()->isEnabled());
        QVERIFY(!panel.SelectButton()->isEnabled());
        QVERIFY(panel.PlayButton()->IconIn().cacheKey() != stopped);
        // The second click stops playback, and the field and Select... are enabled again.
        panel.PlayButton()->click();
        QVERIFY(!panel.IsPlaying());
        QVERIFY(panel.AudioEdit()->isEnabled());
        QVERIFY(panel.SelectButton()->isEnabled());
    }

    // The panel's Select... goes through the sound chooser and its memory.
    void panelSelectUsesTheChooser()
    {
        Project p(SlideShow);
        QVERIFY(p.doc.AddItem("/pics/", "1.jpg"));
        ItemInfoPanel panel(p.doc);
        QString opened;
        SetSoundBrowserFolder([] { return std::string("/browsed/"); });
        SetSoundFileDialog([&](const QString& folder, const QString& name) {
            opened = folder + name;
            return QString("/snd/Bird Song.WAV");
        });
        panel.SelectButton()->click();
        // Cleared before the compares, so a failure cannot leave the stubs set.
        SetSoundFileDialog(nullptr);
        SetSoundBrowserFolder(nullptr);
        ForgetSoundFolder();
        QCOMPARE(opened, QString("/browsed/*.gsm"));
        QCOMPARE(p.doc.m_items[0]->m_audioDir + p.doc.m_items[0]->m_audioFile, std::string("/snd/Bird Song.WAV"));
        QCOMPARE(panel.AudioEdit()->text(), QString("Bird Song.WAV"));
    }
};

// Creates the QApplication the widgets need and runs every private slot in declaration order.
QTEST_MAIN(FileBarTest)
#include "test_filebar.moc"
