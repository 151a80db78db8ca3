// The project window's views: the layout tables of the strip and the
// composition view, link hit testing and dragging, reordering, keys, drops,
// sliders and check boxes, and the roll-up panel host.
#include "common/Paths.h"
#include "common/RecordingPrompt.h"
#include "document/VesperAuthorDoc.h"
#include "image/PixDib.h"
#include "ui/Resources.h"
#include "ui/SoundChooser.h"
#include "views/AuthorView.h"
#include "views/InfoPanels.h"
#include "views/LinkDlg.h"
#include "views/StackWnd.h"
#include "views/ThumbnailView.h"
#include "views/ViewLayout.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPrinter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <QtMath>

#include <clocale>
#include <map>

namespace {

// Points at the temporary folder main creates as the program's home. It is set before any test
// runs and stays valid until qExec returns.
QTemporaryDir* g_home = nullptr;

// Pictures by name: "w x h" of each path, so no file needs decoding.
std::map<std::string, QSize> g_sizes;

// Stands in for the document's picture loader, so no picture file is ever read. The three int
// arguments are ignored. The size is looked up in g_sizes by full path, or is 64 x 48 for an
// unlisted path, and a blank 24-bit CPixDib of that size is made. display is a raw pointer to the
// object that picture shares ownership of.
CVesperAuthorDoc::LoadedPicture FakePicture(const std::string& path, int, int, int)
{
    const auto it = g_sizes.find(path);
    const QSize size = it == g_sizes.end() ? QSize(64, 48) : it->second;
    auto picture = std::make_shared<CPixDib>();
    if (!picture->Create(size.width(), size.height(), 24))
        return {};
    CVesperAuthorDoc::LoadedPicture loaded;
    loaded.ok = true;
    loaded.picture = picture;
    loaded.display = picture.get();
    loaded.size = {size.width(), size.height()};
    return loaded;
}

// A project of `kind` with an entry per name ("/pics/NAME"), each picture
// 100 x 100 unless given.
struct Project {
    // Declared before scope and doc, so it is built first and destroyed last. The messages the
    // document shows during its life end up here, where distortionOutsideTheRangeIsRefused reads
    // them.
    vesper::RecordingPrompt prompt;
    vesper::ScopedUserPrompt scope{prompt};
    CVesperAuthorDoc doc;

    explicit Project(int kind, const QStringList& names = {})
    {
        // Installed before OnNewDocument and AddItem, so every picture the document loads comes
        // from FakePicture.
        CVesperAuthorDoc::SetPictureLoader(FakePicture);
        doc.OnNewDocument(kind);
        for (const QString& n : names) {
            const std::string path = "/pics/" + n.toStdString();
            // Only a missing size is filled in, so a test can set another size for a name before
            // building the project, as the panorama link test does with 400 x 100.
            if (!g_sizes.count(path))
                g_sizes[path] = QSize(100, 100);
            doc.AddItem("/pics/", n.toStdString());
        }
        // With no names this selects in an empty list; deleteWithNoEntries expects m_current to be
        // -1 afterwards.
        doc.SetCurrent(0);
    }
    // Undoes the global settings the constructor made, so the next project starts from nothing.
    // This matters in motionAndAudioHaveNoPanel, where one project is destroyed before the next is
    // built.
    ~Project()
    {
        doc.DeleteContents();
        CVesperAuthorDoc::SetPictureLoader({});
        SetCurrentKind(NoKind);
    }
    // File names in document order, without their folders, so a whole order can be checked in one
    // QCOMPARE.
    QStringList Names() const
    {
        QStringList names;
        for (const auto& item : doc.m_items)
            names << QString::fromStdString(item->m_file);
        return names;
    }
};

// A strip shown with a known thumbnail height.
struct Strip {
    CThumbnailView view;
    // Sized and shown before the thumbnail height is set. Waiting for exposure gives the viewport
    // its real size before tests click or read ScrollX.
    Strip(CVesperAuthorDoc& doc, int T = 100) : view(doc)
    {
        view.resize(900, 200);
        view.show();
        view.SetThumbHeight(T);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }
    // Viewport point of the middle of entry i.
    QPoint Centre(int i) const { return view.Cells()[size_t(i)].center() - QPoint(view.ScrollX(), 0); }
};

} // namespace

// A _data slot supplies rows to the slot of the same name, which then runs once per row.
class ViewsTest : public QObject {
    Q_OBJECT
private slots:
    // ---- layout tables ----

    void stripLayout_data()
    {
        QTest::addColumn<int>("T");
        QTest::addColumn<QList<QSize>>("pictures");
        QTest::addColumn<QList<int>>("lefts");
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<int>("scrollWidth");
        // Each cell is T high and as wide as the picture scaled to that height, with 10 pixels
        // before the first cell and between cells. So 200 x 100 gives [10, 210), the next cell
        // starts at 220 with width 50, and the scroll width is the last right edge 270 plus 10.
        QTest::newRow("wide and narrow at 100") << 100 << QList<QSize>{{200, 100}, {50, 100}}
                                                << QList<int>{10, 220} << QList<int>{200, 50} << 280;
        // 640 scaled to height 70 is 640 * 70 / 480 = 93.33, cut to 93; the scroll width is 10 +
        // 93 + 10 = 113.
        QTest::newRow("truncated width") << 70 << QList<QSize>{{640, 480}} << QList<int>{10}
                                         << QList<int>{93} << 113;
        // With no cells the scroll width is the leading margin alone.
        QTest::newRow("no pictures") << 100 << QList<QSize>{} << QList<int>{} << QList<int>{} << 10;
        // A picture of height 0 cannot be scaled, so its cell is T wide: 50, and the scroll width
        // is 10 + 50 + 10 = 70.
        QTest::newRow("no height is square") << 50 << QList<QSize>{{0, 0}} << QList<int>{10}
                                             << QList<int>{50} << 70;
    }
    void stripLayout()
    {
        QFETCH(int, T);
        QFETCH(QList<QSize>, pictures);
        QFETCH(QList<int>, lefts);
        QFETCH(QList<int>, widths);
        QFETCH(int, scrollWidth);
        const auto cells = thumbs::LayOut(T, std::vector<QSize>(pictures.begin(), pictures.end()));
        QCOMPARE(int(cells.size()), lefts.size());
        for (int i = 0; i < lefts.size(); ++i) {
            QCOMPARE(cells[size_t(i)].left(), lefts[i]);
            QCOMPARE(cells[size_t(i)].width(), widths[i]);
            // Every cell starts 30 pixels down, leaving room above for the time slider or include
            // box, which slidersAndBoxesReachEntries finds at top 5.
            QCOMPARE(cells[size_t(i)].top(), 30);
            QCOMPARE(cells[size_t(i)].height(), T);
        }
        QCOMPARE(thumbs::ScrollWidth(cells), scrollWidth);
    }

    void insertionIndexAndMarker_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("markerLeft");
        // Cells: [10, 210) and [220, 270).
        QTest::newRow("left of everything") << -5 << 0 << 3;
        // The marker for index i starts 7 pixels left of cell i, here 10 - 7 = 3, so its 3 pixels
        // sit in the middle of the 10 pixel margin.
        QTest::newRow("margin belongs to the first") << 0 << 0 << 3;
        QTest::newRow("inside the first") << 209 << 0 << 3;
        // The gap [210, 220) belongs to the cell after it; the marker starts at 220 - 7 = 213, in
        // the middle of the gap.
        QTest::newRow("gap belongs to the second") << 212 << 1 << 213;
        QTest::newRow("last pixel of the second") << 269 << 1 << 213;
        // x 270 is one past the last cell, so the index is the count, 2, and the end marker sits 3
        // pixels past the last right edge: 273.
        QTest::newRow("right edge: the end") << 270 << 2 << 273;
        QTest::newRow("far right") << 5000 << 2 << 273;
    }
    void insertionIndexAndMarker()
    {
        QFETCH(int, x);
        QFETCH(int, index);
        QFETCH(int, markerLeft);
        const auto cells = thumbs::LayOut(100, {{200, 100}, {50, 100}});
        QCOMPARE(thumbs::InsertionIndex(cells, x), index);
        const QRect marker = thumbs::MarkerRect(cells, index);
        QCOMPARE(marker.left(), markerLeft);
        QCOMPARE(marker.width(), 3);
        QCOMPARE(marker.height(), 100);
        // An empty strip has no insertion place at all, so the answer is -1 rather than 0.
        QCOMPARE(thumbs::InsertionIndex({}, 10), -1);
    }

    // MoveTarget(count, source, insertion index) gives the moved entry's final index, or -1 when
    // the move is out of range or would leave the order as it is.
    void moveTarget()
    {
        // Moving forward, taking out the source shifts later entries down by one: entry 0 inserted
        // before index 3 ends at 3 - 1 = 2.
        QCOMPARE(thumbs::MoveTarget(4, 0, 3), 2); // forward lands one before t
        QCOMPARE(thumbs::MoveTarget(4, 3, 0), 0);
        // Insertion index 4 equals the count, meaning after the last entry; less one for the
        // removed source gives 3.
        QCOMPARE(thumbs::MoveTarget(4, 1, 4), 3); // to the end
        QCOMPARE(thumbs::MoveTarget(4, 1, 1), -1); // own zone
        QCOMPARE(thumbs::MoveTarget(4, 1, 2), -1); // just after itself: same place
        QCOMPARE(thumbs::MoveTarget(4, 4, 0), -1); // source out of range
        QCOMPARE(thumbs::MoveTarget(4, 0, 5), -1); // target out of range
    }

    void compositionFit_data()
    {
        QTest::addColumn<QSize>("client");
        QTest::addColumn<int>("panel");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<bool>("original");
        QTest::addColumn<QRect>("drawn");
        // The picture area is the client less 10 pixels on each side and less the panel: 480 wide
        // from x 10, and 420 - 100 - 20 = 300 high from y 110. A 100 x 50 picture is enlarged to
        // 480 x 240 and centred at y 110 + (300 - 240) / 2 = 140.
        QTest::newRow("small and wide, enlarged to the width")
            << QSize(500, 420) << 100 << QSize(100, 50) << false << QRect(10, 140, 480, 240);
        // 50 x 100 is enlarged to the height of 300, giving 150 wide, centred at x 10 + (480 -
        // 150) / 2 = 175.
        QTest::newRow("small and tall, enlarged to the height")
            << QSize(500, 420) << 100 << QSize(50, 100) << false << QRect(175, 110, 150, 300);
        // 960 x 100 is halved to 480 x 50, centred at y 110 + (300 - 50) / 2 = 235.
        QTest::newRow("too wide only") << QSize(500, 420) << 100 << QSize(960, 100) << false
                                       << QRect(10, 235, 480, 50);
        // With no panel the area is 480 x 400 from (10, 10); 100 x 800 becomes 50 x 400 at x 10 +
        // (480 - 50) / 2 = 225.
        QTest::newRow("too tall only") << QSize(500, 420) << 0 << QSize(100, 800) << false
                                       << QRect(225, 10, 50, 400);
        // 2000 x 1000 is bounded by the width first, giving 480 x 240, the same rectangle as the
        // first row.
        QTest::newRow("both overflow") << QSize(500, 420) << 100 << QSize(2000, 1000) << false
                                       << QRect(10, 140, 480, 240);
        // At original size the picture stays unscaled at the area's top left, (10, 110), though it
        // is wider than the client.
        QTest::newRow("original size is kept and scrolls")
            << QSize(500, 420) << 100 << QSize(1600, 400) << true << QRect(10, 110, 1600, 400);
    }
    void compositionFit()
    {
        QFETCH(QSize, client);
        QFETCH(int, panel);
        QFETCH(QSize, picture);
        QFETCH(bool, original);
        QFETCH(QRect, drawn);
        const compose::Fit fit = compose::FitPicture(client, panel, picture.width(), picture.height(), original);
        QCOMPARE(fit.image, drawn);
        // The zoom is the drawn-to-picture ratio, checked through the height: for the first row
        // 240 / 50 = 4.8.
        QCOMPARE(fit.zoom, double(drawn.height()) / picture.height());
        // Only at original size is a scroll size checked: the picture plus 10 pixels each side
        // across, and panel plus picture plus both margins down.
        if (original)
            QCOMPARE(fit.scroll, QSize(1600 + 20, panel + 400 + 20));
    }

    // A point hits when it is at most 15 pixels across and 8 pixels up or down from the link's
    // point: 115 and (85, 108) hit, 116 and y 109 miss. This matches the 30 x 16 caption checked
    // in the panorama test.
    void linkHitTest()
    {
        const QPoint link(100, 100);
        QVERIFY(compose::LinkHit(link, {115, 100}));
        QVERIFY(!compose::LinkHit(link, {116, 100}));
        QVERIFY(compose::LinkHit(link, {85, 108}));
        QVERIFY(!compose::LinkHit(link, {100, 109}));
    }

    // ---- the strip ----

    void clickSelectsAndKeysStep()
    {
        Project p(SlideShow, {"a.jpg", "b.jpg", "c.jpg"});
        Strip s(p.doc);
        // Clicking entry 2 selects it and keeps the entry selected before, 0, as m_previous.
        QTest::mouseClick(s.view.viewport(), Qt::LeftButton, {}, s.Centre(2));
        QCOMPARE(p.doc.m_current, 2);
        QCOMPARE(p.doc.m_previous, 0);
        // Arrow keys step one entry and stop at the ends; Home and End jump to the first and last.
        QTest::keyClick(&s.view, Qt::Key_Right); // last: nothing
        QCOMPARE(p.doc.m_current, 2);
        QTest::keyClick(&s.view, Qt::Key_Home);
        QCOMPARE(p.doc.m_current, 0);
        QTest::keyClick(&s.view, Qt::Key_Left); // first: nothing
        QCOMPARE(p.doc.m_current, 0);
        QTest::keyClick(&s.view, Qt::Key_End);
        QCOMPARE(p.doc.m_current, 2);
        QTest::keyClick(&s.view, Qt::Key_Left);
        QCOMPARE(p.doc.m_current, 1);
        // m_previous follows key changes too: stepping left from 2 leaves 2 there.
        QCOMPARE(p.doc.m_previous, 2);
        // Delete removes the current entry, "b", and the strip lays out again with two cells.
        QTest::keyClick(&s.view, Qt::Key_Delete);
        QCOMPARE(p.Names(), QStringList({"a.jpg", "c.jpg"}));
        QCOMPARE(s.view.Cells().size(), size_t(2));
        // A click beside every thumbnail changes nothing.
        QTest::mouseClick(s.view.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        // (5, 5) lies in the margin above the cells, which start at y 30 and x 10. No entry is
        // hit, and the selection left after the deletion, index 0, stays.
        QCOMPARE(p.doc.m_current, 0);
    }

    void deleteWithNoEntries()
    {
        Project p(SlideShow);
        Strip s(p.doc);
        // With no entries, Delete and End must do nothing, leaving no selection.
        QTest::keyClick(&s.view, Qt::Key_Delete);
        QTest::keyClick(&s.view, Qt::Key_End);
        QCOMPARE(p.doc.GetItemCount(), 0);
        QCOMPARE(p.doc.m_current, -1);
    }

    void keysScrollTheSelectionIntoView()
    {
        QStringList names;
        // Twenty 100 pixel cells with their gaps need 10 + 20 * 110 = 2210 pixels, far more than
        // the 900 pixel view, so selecting the last has to scroll.
        for (int i = 0; i < 20; ++i)
            names << QString("p%1.jpg").arg(i);
        Project p(SlideShow, names);
        Strip s(p.doc);
        QCOMPARE(s.view.ScrollX(), 0);
        QTest::keyClick(&s.view, Qt::Key_End);
        const QRect last = s.view.Cells().back();
        // The last cell's right edge, moved into viewport coordinates, must fall inside the
        // viewport.
        QVERIFY(last.right() - s.view.ScrollX() < s.view.viewport()->width());
        QVERIFY(s.view.ScrollX() > 0);
        QTest::keyClick(&s.view, Qt::Key_Home);
        QCOMPARE(s.view.ScrollX(), 0);
    }

    void reorderByDragging()
    {
        Project p(SlideShow, {"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
        Strip s(p.doc);
        QWidget* vp = s.view.viewport();
        // "a" dragged right onto "c": lands before "c"... and follows the mouse.
        QTest::mousePress(vp, Qt::LeftButton, {}, s.Centre(0));
        // The press selects the entry and arms reordering at once. The first move of 60 pixels
        // puts the drag under way before the target is reached.
        QVERIFY(s.view.Reordering());
        QTest::mouseMove(vp, s.Centre(0) + QPoint(60, 0));
        QTest::mouseMove(vp, s.Centre(2));
        // The centre of cell 2 lies inside it, so the insertion index, and the marker shown, is 2.
        QCOMPARE(s.view.InsertionMarker(), 2);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, s.Centre(2));
        // MoveTarget(4, 0, 2) gives 1: "a" lands before "c", and the selection follows it.
        QCOMPARE(p.Names(), QStringList({"b.jpg", "a.jpg", "c.jpg", "d.jpg"}));
        QCOMPARE(p.doc.m_current, 1);
        QCOMPARE(s.view.InsertionMarker(), -1);
        // "d" dragged to the far left becomes the first.
        QTest::mousePress(vp, Qt::LeftButton, {}, s.Centre(3));
        QTest::mouseMove(vp, s.Centre(3) - QPoint(50, 0));
        // Ten pixels left of cell 0's centre is still inside cell 0, so the index is 0 and
        // MoveTarget(4, 3, 0) puts "d" first.
        QTest::mouseMove(vp, QPoint(s.Centre(0).x() - 10, s.Centre(0).y()));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(s.Centre(0).x() - 10, s.Centre(0).y()));
        QCOMPARE(p.Names(), QStringList({"d.jpg", "b.jpg", "a.jpg", "c.jpg"}));
        QCOMPARE(p.doc.m_current, 0);
    }

    void reorderOntoOwnZoneChangesNothing()
    {
        Project p(SlideShow, {"a.jpg", "b.jpg", "c.jpg"});
        Strip s(p.doc);
        QWidget* vp = s.view.viewport();
        QTest::mousePress(vp, Qt::LeftButton, {}, s.Centre(1));
        QCOMPARE(p.doc.m_current, 1);
        // Counted after the press, so only the move and release are measured: a drag ending in its
        // own zone must not even ask for a repaint.
        const int repaints = s.view.RepaintRequests();
        // Five pixels right is still inside cell 1, index 1, which MoveTarget turns into -1.
        QTest::mouseMove(vp, s.Centre(1) + QPoint(5, 0));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, s.Centre(1) + QPoint(5, 0));
        QCOMPARE(p.Names(), QStringList({"a.jpg", "b.jpg", "c.jpg"}));
        QCOMPARE(p.doc.m_current, 1);
        QCOMPARE(s.view.RepaintRequests(), repaints);
    }

    // Works on the document alone: m_viewItem holds the panorama picture's index and must move
    // with that entry.
    void reorderKeepsPanoramaEntry()
    {
        Project p(Panorama, {"a.jpg", "b.jpg", "c.jpg"});
        p.doc.m_viewItem = 0;
        // Index 3 of three entries is the end, so "a" goes from 0 to 2 and m_viewItem goes with
        // it.
        QVERIFY(p.doc.MoveItem(0, 3));
        QCOMPARE(p.Names(), QStringList({"b.jpg", "c.jpg", "a.jpg"}));
        QCOMPARE(p.doc.m_viewItem, 2);
        QVERIFY(p.doc.MoveItem(1, 0)); // "c" before "b": the panorama stays on "a"
        QCOMPARE(p.doc.m_viewItem, 2);
        // Index 1 into its own zone is no move, so MoveItem reports failure.
        QVERIFY(!p.doc.MoveItem(1, 1));
    }

    void doubleClickChoosesThePanoramaPicture()
    {
        Project p(Panorama, {"a.jpg", "b.gsm", "c.jpg"});
        Strip s(p.doc);
        // Building the project chooses no panorama picture.
        QCOMPARE(p.doc.m_viewItem, -1);
        QTest::mouseDClick(s.view.viewport(), Qt::LeftButton, {}, s.Centre(2));
        QCOMPARE(p.doc.m_viewItem, 2);
        QTest::mouseDClick(s.view.viewport(), Qt::LeftButton, {}, s.Centre(1)); // a sound: no
        QCOMPARE(p.doc.m_viewItem, 2);
    }

    void dropOfUriListAddsInOrderWithCaseKept()
    {
        Project p(SlideShow, {"first.jpg"});
        Strip s(p.doc);
        QMimeData mime;
        // Two local JPEG files in one folder, a text file, a web address and a local bitmap.
        mime.setUrls({QUrl::fromLocalFile("/Photos/Trip/Beach.JPG"), QUrl::fromLocalFile("/Photos/notes.txt"),
                      QUrl::fromLocalFile("/Photos/Trip/Sunset.jpg"), QUrl("http://example.org/x.jpg"),
                      QUrl::fromLocalFile("/Photos/Drawing.bmp")});
        const QPoint at = s.Centre(0);
        // Sent straight to the viewport; the strip must accept the enter event for a drop to
        // follow.
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(s.view.viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(s.view.viewport(), &drop);
        // Only the two JPEG files are added, in list order, after "first.jpg" even though the drop
        // was on entry 0. The text file, web address and bitmap are left out, and names keep their
        // case, ".JPG" included.
        QCOMPARE(p.Names(), QStringList({"first.jpg", "Beach.JPG", "Sunset.jpg"}));
        // The folder is stored apart from the name, with its trailing slash.
        QCOMPARE(p.doc.m_items[1]->m_dir, std::string("/Photos/Trip/"));
        QCOMPARE(s.view.Cells().size(), size_t(3));
    }

    void insertFilesAtTheMarker()
    {
        Project p(SlideShow, {"a.jpg", "d.jpg"});
        Strip s(p.doc);
        // InsertFiles returns how many entries it added; index 1 puts both before "d", in the
        // order given.
        QCOMPARE(s.view.InsertFiles({"/x/b.jpg", "/x/c.jpg"}, 1), 2);
        QCOMPARE(p.Names(), QStringList({"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
        // Index -1 appends at the end.
        QCOMPARE(s.view.InsertFiles({"/x/e.jpg"}, -1), 1);
        QCOMPARE(p.Names().last(), QString("e.jpg"));
        // Into an empty project: a selection is made (adding selects the newest).
        Project empty(SlideShow);
        Strip s2(empty.doc);
        QCOMPARE(s2.view.InsertFiles({"/x/b.jpg", "/x/c.jpg"}, -1), 2);
        QCOMPARE(empty.doc.m_current, 1);
    }

    void slidersAndBoxesReachEntries()
    {
        Project show(SlideShow, {"a.jpg", "b.jpg"});
        Strip s(show.doc);
        // A slide show shows a time slider for each entry and hides its include box; the audio
        // project below does the reverse.
        QSlider* slider = s.view.TimeSlider(1);
        QVERIFY(slider && slider->isVisible());
        QVERIFY(!s.view.IncludeBox(1)->isVisible());
        QCOMPARE(slider->minimum(), show.doc.m_minTime);
        QCOMPARE(slider->maximum(), show.doc.m_maxTime);
        // Setting the slider writes at once into both the entry's time and the document's slider
        // record.
        slider->setValue(7);
        QCOMPARE(show.doc.m_items[1]->m_time, 7);
        QCOMPARE(show.doc.m_timeSliders[1].pos, 7);
        // The slider sits above its thumbnail.
        QCOMPARE(slider->geometry().left(), s.view.Cells()[1].left());
        QCOMPARE(slider->geometry().top(), 5);

        Project audio(Audio, {"one.gsm", "two.wav"});
        Strip a(audio.doc);
        QCheckBox* box = a.view.IncludeBox(1);
        QVERIFY(box && box->isVisible());
        QVERIFY(!a.view.TimeSlider(1)->isVisible());
        // Checking the box only records the state in m_includeBoxes. The entry's m_included
        // changes when CopyIncludedFromBoxes copies it over, and unchecked entry 0 stays 0.
        box->setChecked(true);
        QCOMPARE(audio.doc.m_includeBoxes[1], 1);
        audio.doc.CopyIncludedFromBoxes();
        QCOMPARE(audio.doc.m_items[1]->m_included, 1);
        QCOMPARE(audio.doc.m_items[0]->m_included, 0);
    }

    void soundMenuTakesTheSoundEntry()
    {
        Project p(Audio, {"one.gsm"});
        Strip s(p.doc);
        // A right click on an entry makes its full path, folder plus name, the sound the menu acts
        // on.
        QTest::mouseClick(s.view.viewport(), Qt::RightButton, {}, s.Centre(0));
        QCOMPARE(s.view.MenuSound(), QString("/pics/one.gsm"));
        s.view.PlaySound(); // no sound device here: nothing happens, nothing breaks
        s.view.StopSound();
    }

    // ---- the composition view ----

    void panelFollowsTheSelectionAndWritesBack()
    {
        Project p(SlideShow, {"a.jpg", "b.jpg"});
        // Only the second entry gets a text, so the panel's text field shows whose data it holds.
        p.doc.m_items[1]->m_text = "second";
        CVesperAuthorView view(p.doc);
        view.resize(600, 400);
        view.show();
        ItemInfoPanel* panel = view.ItemPanel();
        QVERIFY(panel);
        // Changing the selection on the document alone makes the panel reload.
        p.doc.SetCurrent(1);
        QCOMPARE(panel->TextEdit()->text(), QString("second"));
        // Fields write back as their text changes, with no confirming step. The time also reaches
        // the slider record.
        panel->UrlEdit()->setText("www.example.org");
        QCOMPARE(p.doc.m_items[1]->m_url, std::string("www.example.org"));
        panel->TimeEdit()->setText("12");
        QCOMPARE(p.doc.m_items[1]->m_time, 12);
        QCOMPARE(p.doc.m_timeSliders[1].pos, 12);
        // The strip's slider moving the selected entry's time shows in the field.
        CThumbnailView strip(p.doc);
        strip.TimeSlider(1)->setValue(9);
        QCOMPARE(panel->TimeEdit()->text(), QString("9"));
        // A sound chosen with Select... becomes the entry's folder and name.
        SetSoundFileDialog([](const QString&, const QString&) { return QString("/Sounds/Bird Song.WAV"); });
        panel->SelectSound();
        SetSoundFileDialog(nullptr);
        ForgetSoundFolder();
        // The chosen path is split at its last slash into folder and name, spaces and case kept.
        QCOMPARE(p.doc.m_items[1]->m_audioDir, std::string("/Sounds/"));
        QCOMPARE(p.doc.m_items[1]->m_audioFile, std::string("Bird Song.WAV"));
        QCOMPARE(panel->AudioEdit()->text(), QString("Bird Song.WAV"));
        // Clearing after the last entry goes.
        p.doc.RemoveItem(1);
        p.doc.RemoveItem(0);
        QCOMPARE(panel->TextEdit()->text(), QString());
        QCOMPARE(panel->TimeEdit()->text(), QString("0"));
    }

    void panelPlayButtonDisablesTheSoundField()
    {
        Project p(SlideShow, {"a.jpg"});
        p.doc.m_items[0]->m_audioDir = "/sounds/";
        p.doc.m_items[0]->m_audioFile = "x.gsm";
        ItemInfoPanel panel(p.doc);
        // Each TogglePlay starts or stops playing. The sound field and its Select button are
        // disabled while playing and come back when it stops.
        panel.TogglePlay();
        QVERIFY(panel.IsPlaying());
        QVERIFY(!panel.AudioEdit()->isEnabled());
        QVERIFY(!panel.SelectButton()->isEnabled());
        panel.TogglePlay();
        QVERIFY(!panel.IsPlaying());
        QVERIFY(panel.AudioEdit()->isEnabled());
        // With no sound there is nothing to play.
        p.doc.m_items[0]->m_audioFile.clear();
        panel.TogglePlay();
        QVERIFY(!panel.IsPlaying());
    }

    void distortionOutsideTheRangeIsRefused()
    {
        Project p(Panorama, {"pano.jpg"});
        PanoramaInfoPanel panel(p.doc);
        // Fills the panel from the current entry before the field is edited.
        panel.Refresh();
        panel.DistortionEdit()->setText("0.5");
        QCOMPARE(p.doc.m_items[0]->m_distortion, 0.5);
        // Out of the range 0 to 1, so CheckDistortion reports false, the message is recorded, and
        // the stored value keeps its last good 0.5.
        panel.DistortionEdit()->setText("1.5");
        QVERIFY(!panel.CheckDistortion());
        QCOMPARE(p.prompt.messages.back(), std::string("Please enter a number between 0 and 1."));
        QCOMPARE(p.doc.m_items[0]->m_distortion, 0.5);
    }

    void motionAndAudioHaveNoPanel()
    {
        for (int kind : {int(Motion), int(Audio)}) {
            // A fresh project and view for each kind, torn down before the next loop step.
            Project p(kind);
            CVesperAuthorView view(p.doc);
            QCOMPARE(view.PanelHeight(), 0);
            QVERIFY(view.PanelHost()->isHidden());
        }
    }

    void panoramaLinksAreAddedMovedAndEdited()
    {
        // Set before the project is built, so Project's constructor keeps this size instead of 100
        // x 100.
        g_sizes["/pics/pano.jpg"] = QSize(400, 100);
        Project p(Panorama, {"pano.jpg"});
        // Makes the only entry the panorama picture that the view draws and puts links on.
        p.doc.m_viewItem = 0;
        CVesperAuthorView view(p.doc);
        view.resize(500, 420); // viewport slightly smaller: the frame
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Lays the view out again after showing, so CurrentFit matches the shown viewport.
        p.doc.UpdateAllViews(HintAll);
        const compose::Fit fit = view.CurrentFit();
        QVERIFY(fit.zoom > 0);
        QWidget* vp = view.viewport();

        // A click on the picture opens the Link dialog at picture coordinates.
        LinkValues asked;
        // Stands in for the Link dialog: it records what the view asked with, then answers with a
        // web link titled "Shop".
        view.m_newLinkDialog = [&](LinkValues& v) {
            asked = v;
            v.type = LinkUrl;
            v.target = "www.example.org";
            v.title = "Shop";
            v.frame = "_self";
            return true;
        };
        // Rounded up, so that truncating back gives the picture point.
        const QPoint click = fit.image.topLeft() + QPoint(qCeil(100 * fit.zoom), qCeil(50 * fit.zoom));
        QTest::mouseClick(vp, Qt::LeftButton, {}, click);
        // The dialog gets the clicked point in picture coordinates, image as the default type and
        // the picture's file name as the title.
        QCOMPARE(asked.x, 100);
        QCOMPARE(asked.y, 50);
        QCOMPARE(asked.type, int(LinkImage));
        QCOMPARE(asked.title, QString("pano.jpg"));
        CProjectItem& pano = *p.doc.m_items[0];
        QCOMPARE(pano.m_hotspots.size(), size_t(1));
        QCOMPARE(pano.m_hotspots[0]->m_target, std::string("http://www.example.org"));
        QCOMPARE(view.LinkLabels().size(), size_t(1));
        QLabel* label = view.LinkLabels()[0];
        QCOMPARE(label->text(), QString("Shop"));
        // Each link gets a 30 x 16 caption label; pixel (15, 0), the middle of its top row, shows
        // the label's background colour.
        QCOMPARE(label->size(), QSize(30, 16));
        QCOMPARE(label->grab().toImage().pixelColor(15, 0), QColor(255, 255, 100));
        // The caption is a 30 x 16 box centred on the link's point.
        QCOMPARE(label->pos(), compose::LinkPoint(fit, 1.0, 1.0, 100, 50) - QPoint(15, 8));
        // 15 pixels right of the link's point still hits; 16 does not, the same limit as LinkHit.
        QCOMPARE(view.LinkAt(click + QPoint(15, 0)), 0);
        QCOMPARE(view.LinkAt(click + QPoint(16, 0)), -1);

        // Dragged past the right edge: stored at the original width.
        QTest::mousePress(vp, Qt::LeftButton, {}, click);
        QVERIFY(view.MovingLink());
        // The last viewport column lies right of the drawn picture, so x is held at the picture's
        // width, 400, while y keeps 50.
        QTest::mouseMove(vp, QPoint(vp->width() - 1, click.y()));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(vp->width() - 1, click.y()));
        QVERIFY(!view.MovingLink());
        QCOMPARE(pano.m_hotspots[0]->m_x, 400);
        QCOMPARE(pano.m_hotspots[0]->m_y, 50);

        // Double click: update, then delete.
        const QPoint moved = compose::LinkPoint(view.CurrentFit(), 1.0, 1.0, 400, 50);
        // Stands in for the update dialog: it changes title, type and target and keeps the link.
        view.m_updateLinkDialog = [](LinkValues& v, bool& remove) {
            v.title = "Store";
            v.type = LinkPopup;
            v.target = "shop.example.org:80";
            remove = false;
            return true;
        };
        // Three pixels left of the link's point is within the hit width, so the double click
        // reaches the link.
        QTest::mouseDClick(vp, Qt::LeftButton, {}, moved - QPoint(3, 0));
        QCOMPARE(pano.m_hotspots[0]->m_title, std::string("Store"));
        QCOMPARE(pano.m_hotspots[0]->m_target, std::string("http://shop.example.org:80"));
        QCOMPARE(view.LinkLabels()[0]->text(), QString("Store"));
        // Now the dialog asks for removal; the hotspot and its caption both go.
        view.m_updateLinkDialog = [](LinkValues&, bool& remove) {
            remove = true;
            return true;
        };
        QTest::mouseDClick(vp, Qt::LeftButton, {}, moved - QPoint(3, 0));
        QVERIFY(pano.m_hotspots.empty());
        QVERIFY(view.LinkLabels().empty());
    }

    void linkDialogTypeRules()
    {
        LinkValues v;
        v.target = "pano.jpg";
        CLinkDlg dlg(v);
        // For each type: whether the target field, size box and frame box are enabled, and the
        // text of the kind label.
        struct Row { int type; bool target, size, frame; const char* kind; };
        const Row rows[] = {
            {LinkImage, true, true, false, ""},   {LinkVideo, false, false, false, "Video"},
            {LinkAudio, false, false, false, "Audio"}, {LinkUrl, true, false, true, ""},
            {LinkPopup, true, true, false, "URLPP"}, {LinkBack, false, false, false, "Back"},
        };
        for (const Row& r : rows) {
            dlg.SetType(r.type);
            // The title field stays disabled for every type in the table.
            QVERIFY(!dlg.TitleEdit()->isEnabled());
            QCOMPARE(dlg.TargetEdit()->isEnabled(), r.target);
            QCOMPARE(dlg.WidthBox()->isEnabled(), r.size);
            QCOMPARE(dlg.FrameBox()->isEnabled(), r.frame);
            QCOMPARE(dlg.KindLabel()->text(), QString(r.kind));
        }
        dlg.SetType(LinkUrl);
        QCOMPARE(dlg.FrameBox()->currentText(), QString("_self"));
        dlg.TargetEdit()->setText("example.org");
        QCOMPARE(dlg.Values().target, QString("http://example.org"));
        dlg.TargetEdit()->setText("FTP.example.org/x");
        // This target is kept exactly as typed, upper case included.
        QCOMPARE(dlg.Values().target, QString("FTP.example.org/x"));
        dlg.SetType(LinkImage);
        dlg.TargetEdit()->setText("b.jpg");
        // An image link's target is a file name and gets no scheme.
        QCOMPARE(dlg.Values().target, QString("b.jpg"));
    }

    void imagePlayWalksEveryPictureAndEscapeStops()
    {
        Project p(SlideShow, {"a.jpg", "b.jpg", "c.jpg"});
        CVesperAuthorView view(p.doc);
        view.resize(500, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.ImagePlay();
        // Playing starts at once; Escape on the view stops it.
        QVERIFY(view.ImagePlaying());
        QTest::keyClick(&view, Qt::Key_Escape);
        QVERIFY(!view.ImagePlaying());
        for (auto& item : p.doc.m_items)
            item->m_time = 0; // the shortest frames
        view.ImagePlay();
        // With every time 0, play runs through all three pictures and ends by itself. The macro
        // polls, letting events run, for up to two seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!view.ImagePlaying(), 2000);
    }

    void printsToPdfWithoutAPrinter()
    {
        Project p(SlideShow, {"a.jpg"});
        CVesperAuthorView view(p.doc);
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        // Output goes to a PDF file in a temporary folder, so no printer needs to exist.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("view.pdf"));
        view.Print(printer);
        QFile pdf(dir.filePath("view.pdf"));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");
        // Beyond the "%PDF-" header, a size over 500 bytes shows more than a bare header was
        // written.
        QVERIFY(pdf.size() > 500);
    }

    // ---- the panel host ----

    void stackWindowCollapseExpandAndPan()
    {
        CStackWnd stack;
        // An empty stack asks for 100 x 100.
        QCOMPARE(stack.sizeHint(), QSize(100, 100));
        stack.resize(300, 80);
        auto* first = new QWidget;
        // Fixed sizes make the panel heights exact: 120 and 40.
        first->setFixedSize(250, 120);
        auto* top = new QWidget;
        top->setFixedSize(200, 40);
        QVERIFY(stack.AddPanel(first, "First"));
        // Inserting "Top" at index 0 puts it before "First", which moves to index 1.
        QVERIFY(stack.AddPanel(top, "Top", CStackWnd::Visible, 0));
        QCOMPARE(stack.Caption(0), QString("Top"));
        QCOMPARE(stack.Panel(1), first);
        // The hint takes the widest panel, 250, and keeps the height of 100.
        QCOMPARE(stack.sizeHint(), QSize(250, 100));
        stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stack));
        // Each panel adds a 20 pixel caption bar to its own height: 2 * 20 + 40 + 120 = 200, more
        // than the 80 pixel window, so the content must scroll.
        QCOMPARE(stack.ContentSize().height(), 2 * 20 + 40 + 120);

        // A click on a caption collapses; released elsewhere it does not.
        const QPoint caption = stack.CaptionRect(0).topLeft() + QPoint(20, 5);
        QTest::mouseClick(&stack, Qt::LeftButton, {}, caption);
        // A collapsed panel is hidden and only its caption bar still counts: 2 * 20 + 120 = 160.
        QVERIFY(stack.IsCollapsed(0));
        QVERIFY(top->isHidden());
        QCOMPARE(stack.ContentSize().height(), 2 * 20 + 120);
        // Pressed on the caption but released at (290, 75), away from it: no toggle.
        QTest::mousePress(&stack, Qt::LeftButton, {}, caption);
        QTest::mouseMove(&stack, QPoint(290, 75));
        QTest::mouseRelease(&stack, Qt::LeftButton, {}, QPoint(290, 75));
        QVERIFY(stack.IsCollapsed(0));
        stack.ExpandPanel(0);
        QVERIFY(!stack.IsCollapsed(0));
        QVERIFY(top->isVisible());

        // Expanding the lower panel scrolls it into view, never past the top.
        stack.ExpandPanel(1);
        // Content 200 high in an 80 high window: the offset goes negative to show panel 1, but no
        // lower than 80 - 200 = -120, where the content's bottom meets the window's.
        QVERIFY(stack.ScrollOffset().y() < 0);
        QVERIFY(stack.ScrollOffset().y() >= 80 - stack.ContentSize().height());

        // Collapsing a panel that holds the focus hands it to the window.
        auto* edit = new QLineEdit(first);
        edit->show();
        edit->setFocus();
        // Makes the window active, so the edit's focus is real and its loss can be checked.
        QApplication::setActiveWindow(&stack);
        stack.CollapsePanel(1);
        QVERIFY(!edit->hasFocus());
    }
};

int main(int argc, char** argv)
{
    // A temporary home for the run: VESPER_HOME and the program folder, with its trailing slash,
    // both point at it. A copy of the project's Vesper.ini is placed there.
    QTemporaryDir home;
    g_home = &home;
    qputenv("VESPER_HOME", home.path().toUtf8());
    QFile::copy(QStringLiteral(VESPER_SOURCE_DIR "/data/Vesper.ini"), home.filePath("Vesper.ini"));
    // The copy gets owner read and write permission, so the settings there can be read and
    // rewritten.
    QFile::setPermissions(home.filePath("Vesper.ini"), QFile::ReadOwner | QFile::WriteOwner);
    vesper::SetProgramDir(home.path().toStdString() + "/");
    QApplication app(argc, argv);
    // Set after QApplication, which on Unix sets the locale from the environment. The C numeric
    // locale keeps the decimal point a dot, so "0.5" reads the same on every machine.
    setlocale(LC_NUMERIC, "C");
    // Resources are loaded once, before qExec runs all the tests.
    InitVesperResources();
    ViewsTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_views.moc"
