// The colour picker and the hover button, driven through their events.
#include "ui/ColourPicker.h"
#include "ui/ExistingFilesDialog.h"
#include "ui/HoverButton.h"
#include "ui/Resources.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

// Registers ColourRef with Qt's meta-type system. QTest::addColumn, QFETCH and
// QVariant::value<ColourRef>() on the spies' recorded arguments all rely on it.
Q_DECLARE_METATYPE(ColourRef)

namespace {

// These are table neighbours used by the navigation tests. Dark blue is cell 5, indigo is cell 6
// (one to the right), and blue is cell 13 (one row down in the eight-wide grid).
const ColourRef kDarkBlue = MakeColourRef(0, 0, 139);
const ColourRef kIndigo = MakeColourRef(75, 0, 130);
const ColourRef kBlue = MakeColourRef(0, 0, 255);

// A picker on a shown parent with its popup open.
struct OpenPicker {
    // Declared first, so it is destroyed after the spies. As the picker's Qt parent it also
    // deletes the picker.
    QWidget parent;
    CColourPicker* picker;
    // One spy per notification signal; each recorded emission keeps the colour at argument 0.
    std::unique_ptr<QSignalSpy> highlight, open, close, chosen, cancelled;

    // Configures the picker, then connects the spies, then clicks. The spies therefore record
    // nothing from the setup but catch the opening. An empty more text removes the custom cell, as
    // initialCell shows.
    explicit OpenPicker(ColourRef start, bool follow = false, QString automatic = "Automatic",
                        QString more = "More Colours...")
    {
        picker = new CColourPicker(&parent);
        // This id comes back as the second argument of NotifyOpen.
        picker->SetControlId(32799);
        // When true, CurrentColour tracks each highlighted cell while the popup is open
        // (escapeRestores). When false, it changes only on a choice (enterChooses).
        picker->m_followHighlight = follow;
        picker->SetAutomaticText(automatic);
        picker->SetMoreText(more);
        picker->SetCurrentColour(start);
        parent.resize(200, 100);
        parent.show();
        highlight = std::make_unique<QSignalSpy>(picker, &CColourPicker::NotifyHighlight);
        open = std::make_unique<QSignalSpy>(picker, &CColourPicker::NotifyOpen);
        close = std::make_unique<QSignalSpy>(picker, &CColourPicker::NotifyClose);
        chosen = std::make_unique<QSignalSpy>(picker, &CColourPicker::NotifyChosen);
        cancelled = std::make_unique<QSignalSpy>(picker, &CColourPicker::NotifyCancelled);
        // The click opens the popup. Popup() returns it until it closes and null afterwards.
        picker->click();
    }
    CColourDropWindow* popup() const { return picker->Popup(); }
    // Keys go to the popup rather than the picker, because the popup handles the navigation.
    void key(Qt::Key k) { QTest::keyClick(popup(), k); }
};

// Both helpers read the colour from the first or last recorded emission, so the spy must have at
// least one.
ColourRef firstColour(const QSignalSpy& spy) { return spy.first().at(0).value<ColourRef>(); }
ColourRef lastColour(const QSignalSpy& spy) { return spy.last().at(0).value<ColourRef>(); }

} // namespace

class ColourPickerTest : public QObject {
    Q_OBJECT
private slots:
    void table()
    {
        // ColourRef keeps red in the low byte and blue in the high byte, as the orange check
        // shows. Dark blue (0,0,139) is therefore 0x8B0000.
        QCOMPARE(kColourTable[5].colour, ColourRef(0x8B0000));
        QCOMPARE(QString(kColourTable[5].name), QString("Dark blue"));
        // The trailing space is part of the stored name and is pinned both here and by the tooltip
        // check.
        QCOMPARE(QString(kColourTable[35].name), QString("Pale green "));
        QCOMPARE(kColourTable[9].colour, ColourRef(0x2068FF)); // Orange 255,104,32
        QCOMPARE(kColourTable[39].colour, ColourRef(0xFFFFFF));
    }

    void keyboardPaths_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("hasDefault");
        QTest::addColumn<bool>("hasCustom");
        QTest::addColumn<int>("to");
        // Cells 0 to 39 form five rows of eight; the default and custom cells lie outside the
        // grid. The rows pin one cycle: 0..39, then custom, then default, then back to 0, with
        // absent cells skipped. Right and Left step through this cycle, while Down and Up move by
        // eight inside the grid.
        const int D = kCellDefault, C = kCellCustom;
        QTest::newRow("down: default -> 0") << D << int(Qt::Key_Down) << true << true << 0;
        QTest::newRow("down: custom -> default") << C << int(Qt::Key_Down) << true << true << D;
        QTest::newRow("down: custom -> 0 (no default)") << C << int(Qt::Key_Down) << false << true << 0;
        // 3 + 8 = 11, the same column one row lower.
        QTest::newRow("down: cell below") << 3 << int(Qt::Key_Down) << true << true << 11;
        // Leaving the bottom row continues forward in the cycle: custom, else default, else 0.
        QTest::newRow("down: last row -> custom") << 35 << int(Qt::Key_Down) << true << true << C;
        QTest::newRow("down: last row -> default") << 35 << int(Qt::Key_Down) << true << false << D;
        QTest::newRow("down: last row -> 0") << 35 << int(Qt::Key_Down) << false << false << 0;
        QTest::newRow("up: default -> custom") << D << int(Qt::Key_Up) << true << true << C;
        QTest::newRow("up: default -> last") << D << int(Qt::Key_Up) << true << false << 39;
        QTest::newRow("up: custom -> last") << C << int(Qt::Key_Up) << true << true << 39;
        // Leaving the top row walks the cycle backwards from 0: default, else custom, else 39.
        QTest::newRow("up: top row -> default") << 3 << int(Qt::Key_Up) << true << true << D;
        QTest::newRow("up: top row -> custom") << 3 << int(Qt::Key_Up) << false << true << C;
        QTest::newRow("up: top row -> last") << 3 << int(Qt::Key_Up) << false << false << 39;
        QTest::newRow("up: cell above") << 12 << int(Qt::Key_Up) << true << true << 4;
        QTest::newRow("right: wraps to next row") << 7 << int(Qt::Key_Right) << true << true << 8;
        QTest::newRow("right: White -> custom") << 39 << int(Qt::Key_Right) << true << true << C;
        QTest::newRow("right: White -> default") << 39 << int(Qt::Key_Right) << true << false << D;
        QTest::newRow("right: White -> 0") << 39 << int(Qt::Key_Right) << false << false << 0;
        QTest::newRow("right: custom -> default") << C << int(Qt::Key_Right) << true << true << D;
        QTest::newRow("left: first column -> row above") << 8 << int(Qt::Key_Left) << true << true << 7;
        QTest::newRow("left: 0 -> default") << 0 << int(Qt::Key_Left) << true << true << D;
        QTest::newRow("left: 0 -> custom") << 0 << int(Qt::Key_Left) << false << true << C;
        QTest::newRow("left: 0 -> last") << 0 << int(Qt::Key_Left) << false << false << 39;
        QTest::newRow("left: default -> custom") << D << int(Qt::Key_Left) << true << true << C;
        QTest::newRow("left: custom -> last") << C << int(Qt::Key_Left) << true << true << 39;
    }
    void keyboardPaths()
    {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(bool, hasDefault);
        QFETCH(bool, hasCustom);
        QFETCH(int, to);
        // NextColourCell is a free function, so the paths are checked without any widget.
        QCOMPARE(NextColourCell(from, key, hasDefault, hasCustom), to);
    }

    void initialCell_data()
    {
        QTest::addColumn<ColourRef>("colour");
        QTest::addColumn<QString>("more");
        QTest::addColumn<int>("cell");
        // Dark blue is table cell 5, so the popup opens with that cell both chosen and current.
        QTest::newRow("table colour") << kDarkBlue << "More Colours..." << 5;
        QTest::newRow("other colour, custom button") << MakeColourRef(1, 2, 3) << "More Colours..." << int(kCellCustom);
        // Without more text there is no custom cell, so a colour outside the table leaves nothing
        // selected.
        QTest::newRow("other colour, no custom button") << MakeColourRef(1, 2, 3) << "" << int(kCellNone);
        QTest::newRow("automatic") << DefaultColour << "More Colours..." << int(kCellDefault);
    }
    void initialCell()
    {
        QFETCH(ColourRef, colour);
        QFETCH(QString, more);
        QFETCH(int, cell);
        OpenPicker t(colour, false, "Automatic", more);
        QVERIFY(t.popup());
        // m_active is 1 while the popup is open and 0 after it closes.
        QCOMPARE(t.picker->m_active, 1);
        QCOMPARE(t.popup()->Chosen(), cell);
        QCOMPARE(t.popup()->Current(), cell);
        QCOMPARE(t.open->count(), 1);
        QCOMPARE(firstColour(*t.open), colour);
        QCOMPARE(t.open->first().at(1).toInt(), 32799);
        // Closes the popup before the OpenPicker is destroyed.
        t.key(Qt::Key_Escape);
    }

    // Escape after moving around restores the opening colour, also when the
    // picker follows the highlight.
    void escapeRestores()
    {
        OpenPicker t(kDarkBlue, true);
        // Moves from 5 to 6 (indigo). Because the picker follows the highlight, the current colour
        // changes at once.
        t.key(Qt::Key_Right);
        QCOMPARE(lastColour(*t.highlight), kIndigo);
        QCOMPARE(t.picker->CurrentColour(), kIndigo);
        // Moves from 6 to 14, so the restore must undo more than one highlight.
        t.key(Qt::Key_Down);
        t.key(Qt::Key_Escape);
        QVERIFY(!t.picker->Popup());
        QCOMPARE(t.picker->m_active, 0);
        // The colour returns to the opening colour, not the last highlighted one.
        QCOMPARE(t.picker->CurrentColour(), kDarkBlue);
        QCOMPARE(t.close->count(), 1);
        QCOMPARE(t.cancelled->count(), 1);
        QCOMPARE(t.chosen->count(), 0);
        QCOMPARE(firstColour(*t.cancelled), kDarkBlue);
    }

    void enterChooses()
    {
        OpenPicker t(kDarkBlue, false);
        // Moves from 5 to 13 (blue). The highlight fires, but the current colour waits for Return.
        t.key(Qt::Key_Down);
        QCOMPARE(lastColour(*t.highlight), kBlue);
        QCOMPARE(t.picker->CurrentColour(), kDarkBlue); // not following
        t.key(Qt::Key_Return);
        QCOMPARE(t.chosen->count(), 1);
        QCOMPARE(firstColour(*t.chosen), kBlue);
        QCOMPARE(t.picker->CurrentColour(), kBlue);
        QCOMPARE(t.cancelled->count(), 0);
    }

    void automaticChoosesDefault()
    {
        OpenPicker t(kColourTable[2].colour, false);
        // Cell 2 is in the top row, and a default cell exists, so Up goes to it.
        t.key(Qt::Key_Up); // top row -> "Automatic"
        QCOMPARE(t.popup()->Current(), int(kCellDefault));
        // Space chooses the current cell, just as Return does in enterChooses.
        t.key(Qt::Key_Space);
        QCOMPARE(firstColour(*t.chosen), DefaultColour);
    }

    void moreColours_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("cancelled") << false;
    }
    void moreColours()
    {
        QFETCH(bool, accept);
        QColor seen;
        // This hook is called in place of the colour dialog with the picker's colour. It records
        // that colour and returns either a new colour or nullopt, which the picker handles as a
        // cancel.
        CColourDropWindow::SetColourDialog([&](const QColor& initial, QWidget*) -> std::optional<QColor> {
            seen = initial;
            if (accept)
                return QColor(1, 2, 3);
            return std::nullopt;
        });
        OpenPicker t(kDarkBlue, false);
        t.key(Qt::Key_Left); // 5 -> 4
        // Steps 4 to 12, 20, 28 and 36; the fifth press leaves the bottom row for the custom cell.
        for (int i = 0; i < 5; ++i)
            t.key(Qt::Key_Down); // ... past the last row -> custom
        QCOMPARE(t.popup()->Current(), int(kCellCustom));
        // Return on the custom cell calls the dialog hook.
        t.key(Qt::Key_Return);
        // Cleared straight after use, before any QCOMPARE can return early, because the lambda
        // holds references to this function's locals.
        CColourDropWindow::SetColourDialog({});
        // The dialog starts from the opening colour, not from anything tied to the custom cell.
        QCOMPARE(seen, ToQColor(kDarkBlue));
        if (accept) {
            QCOMPARE(firstColour(*t.chosen), MakeColourRef(1, 2, 3));
            QCOMPARE(t.picker->CurrentColour(), MakeColourRef(1, 2, 3));
        } else {
            QCOMPARE(t.chosen->count(), 0);
            // A cancelled dialog cancels the whole pick and reports the opening colour.
            QCOMPARE(firstColour(*t.cancelled), kDarkBlue);
            QCOMPARE(t.picker->CurrentColour(), kDarkBlue);
        }
    }

    void mouseHighlightAndRelease()
    {
        OpenPicker t(kDarkBlue, false);
        CColourDropWindow* popup = t.popup();
        // CellRect is in popup-local coordinates, so its centre is a point inside cell 18.
        const QPoint lime = popup->CellRect(18).center();
        QCOMPARE(popup->ToolTipAt(lime), QString("Lime"));
        QCOMPARE(popup->ToolTipAt(popup->CellRect(35).center()), QString("Pale green "));
        // A move with no button pressed highlights the cell under the pointer, just as the arrow
        // keys do.
        QMouseEvent move(QEvent::MouseMove, lime, popup->mapToGlobal(lime), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(popup, &move);
        QCOMPARE(popup->Current(), 18);
        QCOMPARE(lastColour(*t.highlight), kColourTable[18].colour);
        // A release over a cell chooses it, even with no press sent to the popup.
        QMouseEvent release(QEvent::MouseButtonRelease, lime, popup->mapToGlobal(lime), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(popup, &release);
        QCOMPARE(firstColour(*t.chosen), kColourTable[18].colour);
    }

    void releaseOutsideCancels()
    {
        OpenPicker t(kDarkBlue, true);
        CColourDropWindow* popup = t.popup();
        // In popup-local coordinates, a negative point lies outside the popup.
        const QPoint outside(-20, -20);
        QMouseEvent release(QEvent::MouseButtonRelease, outside, popup->mapToGlobal(outside), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(popup, &release);
        QCOMPARE(t.cancelled->count(), 1);
        // Even while following the highlight, a cancel restores the opening colour.
        QCOMPARE(t.picker->CurrentColour(), kDarkBlue);
    }

    void keptOnScreen_data()
    {
        QTest::addColumn<QRect>("popup");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("inside") << QRect(100, 100, 150, 140) << QRect(100, 100, 150, 140);
        // 1200 + 150 overshoots 1280, so x becomes 1280 − 150 = 1130 and y is unchanged.
        QTest::newRow("past right edge") << QRect(1200, 100, 150, 140) << QRect(1130, 100, 150, 140);
        // A negative x is clamped to the screen's left edge at 0.
        QTest::newRow("past left edge") << QRect(-30, 100, 150, 140) << QRect(0, 100, 150, 140);
        // Above the picker (24 high): up by its own height plus the picker's.
        QTest::newRow("past bottom") << QRect(100, 700, 150, 140) << QRect(100, 536, 150, 140);
    }
    void keptOnScreen()
    {
        QFETCH(QRect, popup);
        QFETCH(QRect, expected);
        // The 24 is the picker height, used when flipping upward. For example, 700 + 140 = 840
        // exceeds 800, so y = 700 − 140 − 24 = 536.
        QCOMPARE(KeepPopupOnScreen(popup, QRect(0, 0, 1280, 800), 24), expected);
    }

    void disabledOrAutomaticShowsButtonFace()
    {
        CColourPicker picker;
        picker.resize(40, 24);
        // With DefaultColour the swatch shows the button face; with a real colour it is filled
        // with that colour.
        picker.SetCurrentColour(DefaultColour);
        const QImage img = picker.grab().toImage();
        const QColor face = picker.palette().color(QPalette::Button);
        // Samples at x = 8 on the middle row, inside the swatch area.
        QCOMPARE(img.pixelColor(8, img.height() / 2).rgb(), face.rgb());
        picker.SetCurrentColour(MakeColourRef(255, 0, 0));
        QCOMPARE(picker.grab().toImage().pixelColor(8, img.height() / 2).rgb(), QColor(255, 0, 0).rgb());
    }
};

class HoverButtonTest : public QObject {
    Q_OBJECT
private slots:
    void doubleClickIsTwoPresses()
    {
        CHoverButton b("Play", nullptr);
        b.resize(60, 24);
        b.show();
        QSignalSpy clicked(&b, &QAbstractButton::clicked);
        const QPoint c = b.rect().center();
        // The press/release pair gives the first click. The double-click event must count as a
        // second press, so the release after it gives the second click.
        QTest::mousePress(&b, Qt::LeftButton, {}, c);
        QTest::mouseRelease(&b, Qt::LeftButton, {}, c);
        QTest::mouseDClick(&b, Qt::LeftButton, {}, c);
        QTest::mouseRelease(&b, Qt::LeftButton, {}, c);
        QCOMPARE(clicked.count(), 2);
    }

    void iconsFollowHover()
    {
        CHoverButton b;
        b.resize(30, 30);
        b.show();
        const QIcon in = VesperIcon("audio");
        const QIcon out = VesperIcon("vcr");
        b.SetIcons(in);
        // When only one icon is given, it serves for both states. cacheKey compares icon identity.
        QCOMPARE(b.IconOut().cacheKey(), in.cacheKey()); // one icon for both
        b.SetIcons(in, out);
        // While not hovered, the button shows the out icon.
        QCOMPARE(b.ShownIcon().cacheKey(), out.cacheKey());
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), b.mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(&b, &enter);
        // m_hover is 1 while the pointer is inside and 0 after Leave.
        QCOMPARE(b.m_hover, 1);
        QCOMPARE(b.ShownIcon().cacheKey(), in.cacheKey());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&b, &leave);
        QCOMPARE(b.m_hover, 0);
    }

    // A raised border shows while hovered; a disabled button never gets one.
    void borderOnlyWhileHoveredAndEnabled()
    {
        CHoverButton b;
        b.resize(30, 30);
        b.show();
        const QColor light = b.palette().color(QPalette::Light);
        const QColor face = b.palette().color(QPalette::Button);
        // Pixel (0,10) lies on the left edge, where the border is drawn.
        auto corner = [&] { return b.grab().toImage().pixelColor(0, 10).rgb(); };
        QCOMPARE(corner(), face.rgb());
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), b.mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(&b, &enter);
        // While hovered, that edge takes the palette's Light colour.
        QCOMPARE(corner(), light.rgb());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&b, &leave);
        // Leave comes first so the hover state is cleared before disabling. The next Enter must
        // then leave a disabled button unhovered.
        b.setEnabled(false);
        QApplication::sendEvent(&b, &enter);
        QCOMPARE(b.m_hover, 0);
        QCOMPARE(corner(), face.rgb());
    }
};

class ExistingFilesTest : public QObject {
    Q_OBJECT
private slots:
    void listsPathAndFileAndAnswers()
    {
        CExistingFilesDialog dlg("Do you want to overwrite them?",
                                 {"www/vespernet/vslide.jar", "www/html/index.html", "top.gif"});
        // The title, headers and buttons are set by the dialog itself; only the question and the
        // paths are passed in.
        QCOMPARE(dlg.windowTitle(), QString("File"));
        QTreeWidget* list = dlg.List();
        QCOMPARE(list->topLevelItemCount(), 3);
        QCOMPARE(list->headerItem()->text(0), QString("Path"));
        QCOMPARE(list->headerItem()->text(1), QString("File"));
        // Each path splits at its last slash. The directory keeps the trailing slash and the file
        // name follows.
        QCOMPARE(list->topLevelItem(0)->text(0), QString("www/vespernet/"));
        QCOMPARE(list->topLevelItem(0)->text(1), QString("vslide.jar"));
        // A path with no slash gets an empty directory column.
        QCOMPARE(list->topLevelItem(2)->text(0), QString());
        QCOMPARE(list->topLevelItem(2)->text(1), QString("top.gif"));

        // Enter takes the default "&Yes"; Escape is "&No".
        QTimer::singleShot(0, &dlg, [&] { QTest::keyClick(&dlg, Qt::Key_Return); });
        // exec runs its own event loop, so the keypress is queued on a zero timer to run inside
        // it.
        QCOMPARE(dlg.exec(), int(QDialog::Accepted));
        QTimer::singleShot(0, &dlg, [&] { QTest::keyClick(&dlg, Qt::Key_Escape); });
        // The same dialog runs a second time, and this time Escape rejects it.
        QCOMPARE(dlg.exec(), int(QDialog::Rejected));
    }
};

int main(int argc, char** argv)
{
    // QApplication must exist before any widget is created.
    QApplication app(argc, argv);
    // Called once before all test classes, since HoverButtonTest reads icons through VesperIcon.
    InitVesperResources();
    // Each result is ORed in, so the process exits nonzero if any class reported a failure.
    int status = 0;
    {
        // Each test object lives in its own block and is destroyed before the next class runs.
        ColourPickerTest t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        HoverButtonTest t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        ExistingFilesTest t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "test_ui.moc"
