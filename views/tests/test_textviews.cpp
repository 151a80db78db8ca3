// The text views on the offscreen platform: caret and panes, selection by
// keys and mouse, editing with undo, Find and Replace with their stored
// values, the read-only HTML view, its colours, and printing to PDF.
// Texts are pictures: lines joined by "¶", "|" the caret, "[...]" the
// selection (anchor "[" first when it lies before the caret).

#include "common/Paths.h"
#include "common/RecordingPrompt.h"
#include "document/VesperAuthorDoc.h"
#include "pagegen/PageWriter.h"
#include "ui/ViewTabStrip.h"
#include "views/FindDialogs.h"
#include "views/HtmlHighlighter.h"
#include "views/HtmlView.h"
#include "views/TextEditView.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <memory>

namespace {

// "ab¶c|d" -> the bytes with CR LF breaks and the marker positions.
struct Picture {
    // The text with CR LF line breaks, as LoadText is given it.
    std::string bytes;
    // {-1, -1} means the marker is absent; EditSetup tests .line >= 0 to decide.
    CTextPos caret{-1, -1}, open{-1, -1}, close{-1, -1};
};
// Columns count bytes: "ab¶c|d" gives bytes "ab\r\ncd" with the caret at {1, 1}, and "é|x" puts
// the caret at {0, 2}, after both bytes of "é".
Picture Parse(const QString& picture)
{
    Picture p;
    int line = 0, ch = 0;
    const QByteArray utf8 = picture.toUtf8();
    for (qsizetype i = 0; i < utf8.size();) {
        // "¶" is two bytes in UTF-8, so it is matched two bytes at a time and both are skipped.
        if (utf8.mid(i, 2) == "¶") {
            p.bytes += "\r\n";
            ++line;
            ch = 0;
            i += 2;
            continue;
        }
        // Markers do not advance the column, so positions refer to the text without them.
        const char c = utf8[i++];
        if (c == '|')
            p.caret = {line, ch};
        else if (c == '[')
            p.open = {line, ch};
        else if (c == ']')
            p.close = {line, ch};
        else {
            p.bytes += c;
            ++ch;
        }
    }
    return p;
}

// The view's text with its caret or selection drawn in.
QString Draw(const CTextView& view)
{
    // With a selection, "[" goes at SelectionStart and "]" at SelectionEnd and the caret is not
    // drawn; without one, only "|" at the caret.
    const CTextBuffer& b = *view.Buffer();
    const CTextPos s = view.SelectionStart(), e = view.SelectionEnd();
    QString out;
    for (int line = 0; line < b.LineCount(); ++line) {
        if (line > 0)
            out += QStringLiteral("¶");
        const std::string_view text = b.LineText(line);
        // Runs one past the last character, so a caret or bracket at the end of a line is drawn.
        for (int ch = 0; ch <= static_cast<int>(text.size()); ++ch) {
            const CTextPos here{line, ch};
            if (view.HasSelection()) {
                if (here == s)
                    out += '[';
                if (here == e)
                    out += ']';
            } else if (here == view.CaretPos()) {
                out += '|';
            }
            if (ch < static_cast<int>(text.size()))
                out += QChar(text[static_cast<size_t>(ch)]);
        }
    }
    return out;
}

// An editable buffer shown in an editing view, caret and selection set
// from a picture.
struct EditSetup {
    // Declared before the view, so the view is destroyed first, while its buffer still exists.
    CTextBuffer buffer;
    CTextEditView view;
    explicit EditSetup(const QString& picture)
    {
        const Picture p = Parse(picture);
        // The bytes already hold CR LF breaks, and the buffer is told so.
        buffer.LoadText(p.bytes, LineEndCrLf);
        // Sized but not shown; key events reach the view without a window.
        view.resize(400, 200);
        view.AttachBuffer(&buffer);
        // A selection in the picture wins over a caret; "[" is passed as the first position and
        // "]" as the second.
        if (p.open.line >= 0)
            view.SetSelection(p.open, p.close);
        else if (p.caret.line >= 0)
            view.SetCaretPos(p.caret);
    }
};

// A slide show with one picture, its fragment written and loaded.
struct HtmlProject {
    // A fresh program folder per project, so the fragment is written there and not into the real
    // one.
    QTemporaryDir home;
    vesper::RecordingPrompt prompt;
    vesper::ScopedUserPrompt scope{prompt};
    CVesperAuthorDoc doc;
    HtmlProject()
    {
        // The trailing "/" is added here; the destructor resets the folder to empty.
        vesper::SetProgramDir(home.path().toStdString() + "/");
        doc.m_kind = SlideShow;
        doc.m_page.appletWidth = 200;
        doc.m_page.appletHeight = 125;
        auto item = std::make_unique<CProjectItem>();
        item->m_dir = "/pics/";
        item->m_file = "walk.gif";
        item->m_media = MediaImage;
        item->m_text = "Hello";
        doc.m_items.push_back(std::move(item));
        doc.m_timeSliders.emplace_back();
        doc.m_includeBoxes.push_back(1);
        // The HTML fragment is written from this one-picture slide show and loaded into
        // doc.m_textBuffer, which the HTML views display.
        QVERIFY(vesper::RefreshHtmlText(doc));
    }
    ~HtmlProject() { vesper::SetProgramDir(""); }
};

// The state is passed in and replaced by the state at the line's end, so a comment or quoted value
// open at one line's end goes on in the next call.
QString Spans(const char* line, HtmlState& state)
{
    std::vector<HtmlSpan> spans;
    state = HighlightHtmlLine(line, state, spans);
    // Indexed by the token's value, so the order here must follow HtmlToken's order.
    static const char* const kNames[] = {"tag", "name", "value", "comment", "script", "entity"};
    QStringList out;
    for (const HtmlSpan& s : spans)
        out << QStringLiteral("%1:%2").arg(QLatin1String(kNames[int(s.token)]),
                                           QString::fromUtf8(line + s.start, s.length));
    return out.join(' ');
}

} // namespace

class TextViewsTest : public QObject {
    Q_OBJECT

private slots:
    // Test mode and names of our own point QSettings at a test location, cleared at start and end
    // so stored Find values never come from an earlier run.
    void initTestCase()
    {
        // Profile values of our own, fresh for each run.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("vesper-textviews-test"));
        QCoreApplication::setApplicationName(QStringLiteral("vesper-textviews-test"));
        QSettings().clear();
    }
    void cleanupTestCase() { QSettings().clear(); }

    // ---- panes ------------------------------------------------------------

    void freshFragmentShowsLineOneColumnOneAndDos()
    {
        // The caret at zero-based {2, 3} shows as "Ln 3, Col 4", since the pane counts from one.
        HtmlProject p;
        CHtmlView view(p.doc);
        view.OnInitialUpdate();
        QVERIFY(view.Buffer()->LineCount() > 3);
        QCOMPARE(view.PositionPaneText(), QStringLiteral("Ln 1, Col 1"));
        QCOMPARE(view.LineEndPaneText(), QStringLiteral("DOS"));
        view.SetCaretPos({2, 3});
        QCOMPARE(view.PositionPaneText(), QStringLiteral("Ln 3, Col 4"));
    }

    void lineEndPane_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("pane");
        // The pane names the break found in the text; a text without any break still shows "DOS".
        QTest::newRow("CR LF") << QByteArray("a\r\nb") << "DOS";
        QTest::newRow("LF alone is UNIX") << QByteArray("a\nb") << "UNIX";
        QTest::newRow("LF CR") << QByteArray("a\n\rb") << "LF CR";
        QTest::newRow("no line end") << QByteArray("a") << "DOS";
    }
    void lineEndPane()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, pane);
        CTextBuffer buffer;
        buffer.LoadText(bytes.toStdString());
        CTextView view;
        // Without an attached buffer the pane text is empty.
        QCOMPARE(view.LineEndPaneText(), QString()); // no buffer: empty
        view.AttachBuffer(&buffer);
        QCOMPARE(view.LineEndPaneText(), pane);
    }

    void columnCountsCharactersNotBytes()
    {
        // The caret after the two bytes of "é" shows "Col 2", one character past the start.
        EditSetup s(QStringLiteral("é|x"));
        s.view.SetCaretPos({0, 2}); // after the two bytes of "é"
        QCOMPARE(s.view.PositionPaneText(), QStringLiteral("Ln 1, Col 2"));
        QTest::keyClick(&s.view, Qt::Key_Left);
        // Left goes from byte 2 to byte 0, never to the middle of the character.
        QCOMPARE(s.view.CaretPos().ch, 0); // one key steps over the whole character
    }

    // ---- selection --------------------------------------------------------

    void selectionByKeys_data()
    {
        QTest::addColumn<QString>("start");
        // Each value packs the key and its modifiers; the test splits them with
        // KeyboardModifierMask.
        QTest::addColumn<QList<int>>("keys"); // key | modifiers
        QTest::addColumn<QString>("after");
        const int S = int(Qt::ShiftModifier), C = int(Qt::ControlModifier);
        QTest::newRow("shift right twice") << "ab|cde" << QList<int>{S | Qt::Key_Right, S | Qt::Key_Right} << "ab[cd]e";
        QTest::newRow("shift end") << "a|bc¶d" << QList<int>{S | Qt::Key_End} << "a[bc]¶d";
        // Down keeps the column: from {0, 1} to {1, 1}, so the selection ends after "d".
        QTest::newRow("shift down keeps the column") << "a|bc¶def" << QList<int>{S | Qt::Key_Down} << "a[bc¶d]ef";
        QTest::newRow("shift left over a line end") << "ab¶|c" << QList<int>{S | Qt::Key_Left} << "ab[¶]c";
        // A word step takes the following space with it, ending before "two".
        QTest::newRow("ctrl shift right: a word") << "|one two" << QList<int>{C | S | Qt::Key_Right} << "[one ]two";
        // Home stops at the first non-blank, column 2, not at column 0.
        QTest::newRow("shift home") << "  ab|c" << QList<int>{S | Qt::Key_Home} << "  [ab]c";
        QTest::newRow("ctrl shift end") << "a|b¶cd" << QList<int>{C | S | Qt::Key_End} << "a[b¶cd]";
        QTest::newRow("select all") << "a|b¶c" << QList<int>{C | Qt::Key_A} << "[ab¶c]";
        // Right with a selection only drops it and puts the caret at its end, without moving one
        // further.
        QTest::newRow("right drops a selection at its end") << "[ab]c" << QList<int>{Qt::Key_Right} << "ab|c";
        QTest::newRow("right at the very end stays") << "ab|" << QList<int>{Qt::Key_Right} << "ab|";
    }
    void selectionByKeys()
    {
        QFETCH(QString, start);
        QFETCH(QList<int>, keys);
        QFETCH(QString, after);
        EditSetup s(start);
        for (int k : keys)
            QTest::keyClick(&s.view, Qt::Key(k & ~Qt::KeyboardModifierMask),
                            Qt::KeyboardModifiers(k & Qt::KeyboardModifierMask));
        QCOMPARE(Draw(s.view), after);
    }

    void selectionByMouse()
    {
        // The selection is dragged from {0, 2} to {1, 3}; points are moved 1 pixel right and half
        // a line down so they fall inside the character cells.
        EditSetup s(QStringLiteral("|hello world¶second"));
        s.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.view));
        QWidget* vp = s.view.viewport();
        const int half = s.view.LineHeight() / 2;
        const QPoint from = s.view.PointOf({0, 2}) + QPoint(1, half);
        const QPoint to = s.view.PointOf({1, 3}) + QPoint(1, half);
        QTest::mousePress(vp, Qt::LeftButton, {}, from);
        QTest::mouseMove(vp, to);
        // The hand-built move carries the held left button in its buttons argument, which the
        // drag-select needs.
        QMouseEvent move(QEvent::MouseMove, to, vp->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
        QCOMPARE(Draw(s.view), QStringLiteral("he[llo world¶sec]ond"));

        // Shift and a click extend it; a double click takes a word.
        const QPoint end = s.view.PointOf({1, 6}) + QPoint(1, half);
        // Shift-click extends from the anchor at {0, 2} to the end of "second", {1, 6}.
        QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, end);
        QCOMPARE(Draw(s.view), QStringLiteral("he[llo world¶second]"));
        // A double click inside "world" selects just the word, without the space before it.
        QTest::mouseDClick(vp, Qt::LeftButton, {}, s.view.PointOf({0, 8}) + QPoint(1, half));
        QCOMPARE(Draw(s.view), QStringLiteral("hello [world]¶second"));
    }

    void bookmarks()
    {
        // In the read-only HTML view too: marks are no change of the text.
        HtmlProject p;
        CHtmlView view(p.doc);
        view.SetCaretPos({2, 3});
        QTest::keyClick(&view, Qt::Key_F2, Qt::ControlModifier);
        view.SetCaretPos({5, 0});
        QTest::keyClick(&view, Qt::Key_F2, Qt::ControlModifier);
        QVERIFY(p.doc.m_textBuffer.LineFlags(2) & CTextBuffer::kBookmarkFlag);
        QTest::keyClick(&view, Qt::Key_F2); // round the end to the first mark
        QCOMPARE(view.CaretPos(), (CTextPos{2, 0}));
        QTest::keyClick(&view, Qt::Key_F2);
        QCOMPARE(view.CaretPos(), (CTextPos{5, 0}));
        QTest::keyClick(&view, Qt::Key_F2, Qt::ShiftModifier);
        QCOMPARE(view.CaretPos(), (CTextPos{2, 0}));
        QTest::keyClick(&view, Qt::Key_F2, Qt::ControlModifier); // unmarks line 2
        QCOMPARE(p.doc.m_textBuffer.FindFlag(CTextBuffer::kBookmarkFlag), 5);
        QVERIFY(!p.doc.m_textBuffer.IsModified());
    }

    // ---- editing and undo -------------------------------------------------

    void editingWithUndo_data()
    {
        QTest::addColumn<QString>("start");
        // "\x7f" stands for Delete, since Delete has no typed character of its own.
        QTest::addColumn<QString>("typed"); // keyClicks; "\b" Backspace, "\x7f" Delete, "\n" Enter
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("undoMenu");
        // "enter keeps the indentation" takes 2 undo steps: the indent is one step and the line
        // break another.
        QTest::addColumn<int>("steps"); // undo steps back to the start
        QTest::newRow("typing") << "a|b" << "xy" << "axy|b" << "&Undo Typing\tCtrl+Z" << 1;
        QTest::newRow("typing over a selection") << "a[bc]d" << "x" << "ax|d" << "&Undo Typing\tCtrl+Z" << 1;
        QTest::newRow("enter splits the line") << "ab|c" << "\n" << "ab¶|c" << "&Undo Typing\tCtrl+Z" << 1;
        QTest::newRow("backspace joins lines") << "ab¶|c" << "\b" << "ab|c" << "&Undo Backspace\tCtrl+Z" << 1;
        QTest::newRow("delete") << "a|bc" << "\x7f" << "a|c" << "&Undo Delete\tCtrl+Z" << 1;
        QTest::newRow("delete a selection") << "a[b¶c]d" << "\x7f" << "a|d" << "&Undo Delete Selection\tCtrl+Z" << 1;
        QTest::newRow("tab is typed, not a focus move") << "a|b" << "\t" << "a\t|b" << "&Undo Typing\tCtrl+Z" << 1;
        QTest::newRow("enter keeps the indentation") << "  a|b" << "\n" << "  a¶  |b" << "&Undo Auto Indent\tCtrl+Z" << 2;
        QTest::newRow("tab indents selected lines") << "[a¶b]" << "\t" << "[\ta¶\tb]" << "&Undo Indent\tCtrl+Z" << 1;
    }
    void editingWithUndo()
    {
        QFETCH(QString, start);
        QFETCH(QString, typed);
        QFETCH(QString, after);
        QFETCH(QString, undoMenu);
        QFETCH(int, steps);
        EditSetup s(start);
        // A fresh buffer's menu names no action.
        QCOMPARE(s.view.UndoMenuText(), QStringLiteral("&Undo\tCtrl+Z"));
        for (QChar c : typed) {
            if (c == '\b')
                QTest::keyClick(&s.view, Qt::Key_Backspace);
            else if (c == QChar(0x7f))
                QTest::keyClick(&s.view, Qt::Key_Delete);
            else if (c == '\n')
                QTest::keyClick(&s.view, Qt::Key_Return);
            else if (c == '\t')
                QTest::keyClick(&s.view, Qt::Key_Tab);
            else
                QTest::keyClicks(&s.view, QString(c));
        }
        QCOMPARE(Draw(s.view), after);
        QCOMPARE(s.view.UndoMenuText(), undoMenu);
        // Undo names what it takes back; undone and redone whole, the text
        // is the start's and the end's again (a typing run is one step).
        QTest::keyClick(&s.view, Qt::Key_Z, Qt::ControlModifier);
        // Redo names the same action: "&Undo Typing\tCtrl+Z" becomes "&Redo Typing\tCtrl+Y".
        QCOMPARE(s.view.RedoMenuText(), QString(undoMenu).replace("&Undo", "&Redo").replace("Ctrl+Z", "Ctrl+Y"));
        // Starts at 1 for the undo already pressed, then counts the rest until nothing is left to
        // undo.
        int undone = 1;
        for (; s.buffer.CanUndo(); ++undone)
            QTest::keyClick(&s.view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(undone, steps);
        // GetText("¶") joins lines with "¶", so it is compared with the start's bytes after CR LF
        // is turned into "¶".
        QCOMPARE(QString::fromStdString(s.buffer.GetText("¶")),
                 QString::fromStdString(Parse(start).bytes).replace(QLatin1String("\r\n"), QStringLiteral("¶")));
        while (s.buffer.CanRedo())
            QTest::keyClick(&s.view, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(QString::fromStdString(s.buffer.GetText("¶")), QString(after).remove('|').remove('[').remove(']'));
    }

    void movingTheCaretEndsATypingRun()
    {
        // Both runs are typed into an empty buffer.
        EditSetup s(QStringLiteral("|"));
        QTest::keyClicks(&s.view, QStringLiteral("ab"));
        // The Left key ends the first typing run, so "c" starts a second one.
        QTest::keyClick(&s.view, Qt::Key_Left);
        QTest::keyClicks(&s.view, QStringLiteral("c"));
        QCOMPARE(Draw(s.view), QStringLiteral("ac|b"));
        // The first undo removes only "c" and puts the caret back at {0, 1}; the second removes
        // "ab".
        s.view.undo();
        QCOMPARE(Draw(s.view), QStringLiteral("a|b"));
        s.view.undo();
        QCOMPARE(Draw(s.view), QStringLiteral("|"));
    }

    void cutAndPasteGoThroughTheClipboard()
    {
        EditSetup s(QStringLiteral("a[bc]d"));
        QTest::keyClick(&s.view, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(Draw(s.view), QStringLiteral("a|d"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("bc"));
        // A bare "\n" in the pasted text still splits the line, as the "a1¶2|d" picture shows.
        QApplication::clipboard()->setText(QStringLiteral("1\n2"));
        QTest::keyClick(&s.view, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Draw(s.view), QStringLiteral("a1¶2|d"));
        QCOMPARE(s.view.UndoMenuText(), QStringLiteral("&Undo Paste\tCtrl+Z"));
    }

    void dragAndDrop_data()
    {
        QTest::addColumn<QString>("start"); // "|": where the text is dropped
        QTest::addColumn<QString>("text");  // empty: the selection is moved
        QTest::addColumn<QString>("after");
        QTest::newRow("move after") << "a[bc]de|f" << "" << "ade[bc]f";
        QTest::newRow("move before") << "a|b[cd]e" << "" << "a[cd]be";
        // The moved lines go after "d", and the moved text is left selected.
        QTest::newRow("move lines down") << "[a¶b]c¶d|" << "" << "c¶d[a¶b]";
        QTest::newRow("move to a later line") << "x[y]z¶a|b" << "" << "xz¶a[y]b";
        // A drop inside the selection changes nothing and adds no undo step, so the undo check
        // below is skipped.
        QTest::newRow("on the selection: nothing") << "a[b|c]d" << "" << "a[bc]d";
        QTest::newRow("text from elsewhere") << "ab|" << "x\ny" << "ab[x¶y]";
    }
    void dragAndDrop()
    {
        QFETCH(QString, start);
        QFETCH(QString, text);
        QFETCH(QString, after);
        const Picture p = Parse(start);
        // The view gets the start picture without the drop point, so only the selection is set;
        // p.caret keeps the drop point.
        EditSetup s(QString(start).remove('|'));
        const bool move = text.isEmpty();
        // For a move, the selected text is passed together with true; text from elsewhere is
        // inserted and nothing is removed.
        s.view.DropText(p.caret, move ? s.view.SelectedText() : text, move);
        QCOMPARE(Draw(s.view), after);
        // A drop is one undo step: after one undo nothing is left and the bytes are the start's
        // again.
        if (s.buffer.CanUndo()) { // one step back
            QCOMPARE(s.view.UndoMenuText(), QStringLiteral("&Undo Drag And Drop\tCtrl+Z"));
            s.view.undo();
            QVERIFY(!s.buffer.CanUndo());
            QCOMPARE(s.buffer.GetText(), Parse(start).bytes);
        }
    }

    void htmlViewIsReadOnly_data()
    {
        QTest::addColumn<int>("action");
        QTest::newRow("typing") << 0;
        QTest::newRow("Delete") << 1;
        QTest::newRow("Backspace and Enter") << 2;
        QTest::newRow("Cut") << 3;
        QTest::newRow("Paste") << 4;
        QTest::newRow("Undo") << 5;
        QTest::newRow("Replace All") << 6;
    }
    void htmlViewIsReadOnly()
    {
        QFETCH(int, action);
        HtmlProject p;
        CHtmlView view(p.doc);
        view.OnInitialUpdate();
        const std::string before = p.doc.m_textBuffer.GetText();
        // Four characters are selected, so the copy at the end must give exactly 4.
        view.SetSelection({1, 0}, {1, 4});
        // The clipboard is filled first, so the Paste row has something to paste.
        QApplication::clipboard()->setText(QStringLiteral("pasted"));
        switch (action) {
        case 0: QTest::keyClicks(&view, QStringLiteral("typed")); break;
        case 1: QTest::keyClick(&view, Qt::Key_Delete); break;
        case 2: QTest::keyClick(&view, Qt::Key_Backspace); QTest::keyClick(&view, Qt::Key_Return); break;
        case 3: QTest::keyClick(&view, Qt::Key_X, Qt::ControlModifier); break;
        case 4: QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier); break;
        case 5: QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier); break;
        case 6: {
            CReplaceValues v;
            v.what = QStringLiteral("applet");
            v.with = QStringLiteral("x");
            // A read-only view replaces nothing and reports 0.
            QCOMPARE(view.ReplaceAll(v), 0);
            break;
        }
        }
        QCOMPARE(p.doc.m_textBuffer.GetText(), before);
        QVERIFY(!p.doc.m_textBuffer.IsModified());
        QVERIFY(!p.doc.m_textBuffer.CanUndo());
        // Copying still works.
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text().size(), 4);
    }

    // ---- find and replace -------------------------------------------------

    void findDialogCarriesItsValuesToTheNextView()
    {
        // Clears stored Find values, so the dialog starts empty.
        QSettings().remove(QStringLiteral("TextEditor"));
        HtmlProject p;
        // Held in a unique_ptr so the first view can be destroyed before the second is made; the
        // values must reach the second through the settings.
        auto first = std::make_unique<CHtmlView>(p.doc);
        {
            CFindDlg dlg;
            first->PrepareFindDialog(dlg);
            const CFindValues v = dlg.Values();
            QCOMPARE(v.what, QString());
            QVERIFY(!v.matchCase && !v.wholeWord && !v.up);
            dlg.WhatEdit()->setText(QStringLiteral("applet"));
            CFindValues chosen = dlg.Values();
            chosen.matchCase = true;
            dlg.SetValues(chosen);
            // Emitted directly, as the button would do; a hit shows no message.
            emit dlg.FindNextRequested(); // as the button does: nothing shown when found
            QVERIFY(p.prompt.messages.empty());
            first->FinishFindDialog(dlg);
        }
        // FinishFindDialog keeps the dialog's options as the view's last search flags: only match
        // case.
        QCOMPARE(first->LastSearchFlags(), unsigned(FindMatchCase));
        first.reset();

        CHtmlView second(p.doc);
        CFindDlg dlg;
        second.PrepareFindDialog(dlg);
        QCOMPARE(dlg.Values().what, QStringLiteral("applet"));
        QVERIFY(dlg.Values().matchCase);
        QVERIFY(!dlg.Values().wholeWord);
        QSettings settings;
        // The stored values live under "TextEditor/Find", match case as the number 1.
        QCOMPARE(settings.value("TextEditor/Find/FindWhat").toString(), QStringLiteral("applet"));
        QCOMPARE(settings.value("TextEditor/Find/MatchCase").toInt(), 1);

        // A selection within one line replaces the text to look for.
        second.SetSelection({0, 1}, {0, 4});
        second.PrepareFindDialog(dlg);
        QCOMPARE(dlg.Values().what, QString::fromStdString(std::string(p.doc.m_textBuffer.LineText(0).substr(1, 3))));
    }

    void findNextReportsAMissWithTheText()
    {
        HtmlProject p;
        CHtmlView view(p.doc);
        // Without a last search, repeating does nothing, and no message is shown.
        view.OnEditRepeat(); // no last search: nothing happens
        QVERIFY(p.prompt.messages.empty());
        view.SetLastSearch(QStringLiteral("no such text"), 0);
        view.OnEditRepeat();
        // The message has no space before the quote.
        QCOMPARE(p.prompt.messages, std::vector<std::string>{"Cannot find string\"no such text\""});
        // A miss leaves no selection behind.
        QVERIFY(!view.HasSelection());
    }

    void findDirectionsAndOptions_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("after");
        const int up = FindDirectionUp;
        QTest::newRow("down from the caret") << "ab|c abc" << "ab" << 0 << "abc [ab]c";
        // The caret sits inside the second "ab", so nothing follows it; the search wraps round and
        // finds the first.
        QTest::newRow("wraps past the end") << "abc a|b" << "ab" << 0 << "[ab]c ab";
        QTest::newRow("up from the caret") << "ab x| ab" << "ab" << up << "[ab] x ab";
        QTest::newRow("next line") << "|x¶yAb" << "ab" << 0 << "x¶y[Ab]";
        QTest::newRow("match case") << "|Ab ab" << "ab" << int(FindMatchCase) << "Ab [ab]";
        // "abc" and "ab_" are skipped because the letters and underscore around them count as part
        // of a word.
        QTest::newRow("whole word") << "|abc ab_ ab" << "ab" << int(FindWholeWord) << "abc ab_ [ab]";
        // With "ab" already selected, the search starts past it and finds the next one.
        QTest::newRow("repeat moves on") << "[ab] ab" << "ab" << 0 << "ab [ab]";
        // A failed try at column 0 ("aaa" against "aab") does not skip ahead; the match at column
        // 1 is still found.
        QTest::newRow("overlapping start") << "|aaab" << "aab" << 0 << "a[aab]";
        QTest::newRow("case folded skips") << "|xxABCabc" << "bCa" << 0 << "xxA[BCa]bc";
        QTest::newRow("match case skips the folded one") << "|ABCabc" << "abc" << int(FindMatchCase) << "ABC[abc]";
        QTest::newRow("previous moves back") << "ab [ab]" << "ab" << up << "[ab] ab";
    }
    void findDirectionsAndOptions()
    {
        QFETCH(QString, start);
        QFETCH(QString, what);
        QFETCH(int, flags);
        QFETCH(QString, after);
        // Catches any message the search shows, so none reaches a real box.
        vesper::RecordingPrompt prompt;
        vesper::ScopedUserPrompt scope(prompt);
        EditSetup s(start);
        // SearchAndReport returns true on a hit, and the hit is then selected.
        QVERIFY(s.view.SearchAndReport(what, unsigned(flags)));
        QCOMPARE(Draw(s.view), after);
    }

    void replaceAll_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("with");
        QTest::addColumn<bool>("inSelection");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("after");
        QTest::newRow("within the selection only")
            << "one [one¶one o]ne¶one" << "one" << "two" << true << 2 << "one [two¶two o]ne¶one";
        // Outside a selection the whole text is searched, and the caret ends after the last
        // replacement.
        QTest::newRow("whole file") << "one| one¶one" << "one" << "1" << false << 3 << "1 1¶1|";
        // "o" becomes "oo" twice, not more: inserted text is not searched again.
        QTest::newRow("a longer text that holds the match") << "[o o]" << "o" << "oo" << true << 2 << "[oo oo]";
        // A "\n" in the new text splits the line, and the selection grows to cover it.
        QTest::newRow("a line break in the new text") << "[a-b]" << "-" << "\n" << true << 1 << "[a¶b]";
        QTest::newRow("nothing found") << "[abc]" << "x" << "y" << true << 0 << "[abc]";
    }
    void replaceAll()
    {
        QFETCH(QString, start);
        QFETCH(QString, what);
        QFETCH(QString, with);
        QFETCH(bool, inSelection);
        QFETCH(int, count);
        QFETCH(QString, after);
        EditSetup s(start);
        CReplaceValues v;
        v.what = what;
        v.with = with;
        v.inSelection = inSelection;
        QCOMPARE(s.view.ReplaceAll(v), count);
        QCOMPARE(Draw(s.view), after);
        // All replacements are one undo group: one undo gives back the start text.
        if (count > 0) { // one undo group
            QCOMPARE(s.view.UndoMenuText(), QStringLiteral("&Undo Replace\tCtrl+Z"));
            s.view.undo();
            QCOMPARE(QString::fromStdString(s.buffer.GetText("¶")), QString(start).remove('[').remove(']').remove('|'));
        }
    }

    void replaceDialogValuesAreStored()
    {
        QSettings().remove(QStringLiteral("TextEditor"));
        EditSetup s(QStringLiteral("[ab]c"));
        CReplaceDlg dlg(true);
        s.view.PrepareReplaceDialog(dlg);
        CReplaceValues v = dlg.Values();
        // The view has a selection, so the dialog starts with its scope set to the selection.
        QVERIFY(v.inSelection); // a selection is the scope
        QCOMPARE(v.what, QString());
        v.what = QStringLiteral("a");
        v.with = QStringLiteral("z");
        v.wholeWord = true;
        // Save writes to the settings; Load reads the values back from there, not from the object.
        v.Save();
        const CReplaceValues back = CReplaceValues::Load();
        QCOMPARE(back.what, QStringLiteral("a"));
        QCOMPARE(back.with, QStringLiteral("z"));
        QVERIFY(back.wholeWord && !back.matchCase);
        QCOMPARE(QSettings().value("TextEditor/Replace/ReplaceWith").toString(), QStringLiteral("z"));
    }

    // ---- HTML view --------------------------------------------------------

    void htmlViewRegistersItsTab()
    {
        HtmlProject p;
        // The frame adds its view to the registry and removes it when destroyed, so the count
        // returns to before.
        ViewTabRegistry& tabs = ViewTabRegistry::Instance();
        const int before = tabs.Count();
        {
            CHtmlFrame frame(p.doc);
            QCOMPARE(tabs.Count(), before + 1);
            QCOMPARE(tabs.Label(tabs.IndexOf(frame.View())), QStringLiteral("Html"));
            QCOMPARE(frame.PositionPane()->text(), QStringLiteral("Ln 1, Col 1"));
            QCOMPARE(frame.LineEndPane()->text(), QStringLiteral("DOS"));
            // The frame's panes follow the view's caret: {1, 2} shows "Ln 2, Col 3".
            frame.View()->SetCaretPos({1, 2});
            QCOMPARE(frame.PositionPane()->text(), QStringLiteral("Ln 2, Col 3"));
            // The document's "Courier" becomes a fixed-width font of this system.
            QVERIFY(QFontInfo(frame.View()->ViewFont()).fixedPitch());
        }
        QCOMPARE(tabs.Count(), before);
    }

    void highlighting_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("spans");
        QTest::newRow("tag with attributes")
            << QStringList{"<a href=\"x.html\" id=top>Go</a>"}
            << QStringList{"tag:<a name:href value:\"x.html\" name:id value:top tag:> tag:</a tag:>"};
        QTest::newRow("comment across lines")
            << QStringList{"x <!-- one", "two --> <b>"}
            << QStringList{"comment:<!-- one", "comment:two --> tag:<b tag:>"};
        QTest::newRow("quoted value across lines")
            << QStringList{"<p title=\"a", "b\" lang=en>"}
            << QStringList{"tag:<p name:title value:\"a", "value:b\" name:lang value:en tag:>"};
        QTest::newRow("script body")
            << QStringList{"<SCRIPT>", "if (a < b) x();", "</script><i>"}
            << QStringList{"tag:<SCRIPT tag:>", "script:if (a < b) x();", "tag:</script tag:> tag:<i tag:>"};
        QTest::newRow("script on one line")
            << QStringList{"<script>go()</script> &amp;", "<b>"}
            << QStringList{"tag:<script tag:> script:go() tag:</script tag:> entity:&amp;", "tag:<b tag:>"};
        // A "<" not followed by a tag name, and an "&" not forming an entity, give no span at all.
        QTest::newRow("a lone less-than is text") << QStringList{"a < b & c"} << QStringList{""};
        QTest::newRow("self-closing tag") << QStringList{"<br/>x"} << QStringList{"tag:<br tag:/>"};
    }
    void highlighting()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, spans);
        // The state starts as plain text and carries from line to line through Spans.
        HtmlState state = kHtmlText;
        for (int i = 0; i < lines.size(); ++i) {
            const QByteArray line = lines[i].toUtf8();
            QCOMPARE(Spans(line.constData(), state), spans[i]);
        }
    }

    void htmlViewColoursFollowEdits()
    {
        // An editable buffer under the HTML view: opening a comment above
        // recolours the lines below.
        HtmlProject p;
        // The fragment's text is replaced with two tag lines before the view is made.
        p.doc.m_textBuffer.LoadText("<b>\r\n<i>\r\n");
        CHtmlView view(p.doc);
        view.resize(300, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QImage before = view.viewport()->grab().toImage();
        int l, c;
        // "<!--" is inserted at the buffer's start; l and c receive the position after the insert.
        p.doc.m_textBuffer.Insert(nullptr, 0, 0, "<!--", l, c);
        // A short wait lets the view repaint before the grab.
        QTest::qWait(10);
        const QImage after = view.viewport()->grab().toImage();
        // The second line's tag was maroon and is now comment green.
        // Glyphs are smoothed: a pixel shows a colour when it is that colour
        // blended with the white ground, at least half strong.
        auto tinted = [](QColor p, QColor c) {
            // Distances from white per channel, for pixel and colour. k is the channel where the
            // colour differs most from white, and a is how strong the pixel is in that channel.
            // For a colour (255, 0, 0), dc is (0, 255, 255); a pixel (255, 100, 100) gives dp (0,
            // 155, 155) and a = 0.61, and every channel lies within 24 of a*dc, so it counts.
            const int dp[] = {255 - p.red(), 255 - p.green(), 255 - p.blue()};
            const int dc[] = {255 - c.red(), 255 - c.green(), 255 - c.blue()};
            const int k = int(std::max_element(dc, dc + 3) - dc);
            const double a = double(dp[k]) / dc[k];
            if (a < 0.5)
                return false;
            for (int i = 0; i < 3; ++i)
                if (std::abs(dp[i] - a * dc[i]) > 24)
                    return false;
            return true;
        };
        auto has = [&](const QImage& img, QColor colour, int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (tinted(img.pixelColor(x, y), colour))
                        return true;
            return false;
        };
        // The rows of the second line, from one to two line heights, scaled by the device pixel
        // ratio, since the grabbed image is in device pixels.
        const int lh = view.LineHeight();
        const qreal dpr = before.devicePixelRatio();
        const int y0 = int(lh * dpr), y1 = int(2 * lh * dpr);
        QVERIFY(has(before, CHtmlView::TokenColour(HtmlToken::Tag), y0, y1));
        QVERIFY(!has(after, CHtmlView::TokenColour(HtmlToken::Tag), y0, y1));
        QVERIFY(has(after, CHtmlView::TokenColour(HtmlToken::Comment), y0, y1));
    }

    // ---- printing ---------------------------------------------------------

    void printToPdfHasTheFooter()
    {
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        // QSKIP marks the test skipped without failing it when the tool is not on the path.
        if (pdftotext.isEmpty())
            QSKIP("pdftotext is missing (tools/install-deps.sh installs poppler-utils)");
        QTemporaryDir dir;
        // 150 lines: more than one page with one-inch margins on A4 or Letter.
        std::string text;
        for (int i = 1; i <= 150; ++i)
            text += "line " + std::to_string(i) + "\r\n";
        CTextBuffer buffer;
        buffer.LoadText(text);
        CTextView view;
        view.AttachBuffer(&buffer);
        // The page is laid out at the printer's high resolution, with PDF output to a file.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
        printer.setOutputFileName(pdf);
        // PrintTo returns the number of pages printed, which the footer must name.
        const int pages = view.PrintTo(printer);
        QVERIFY(pages >= 2);
        QProcess run;
        // "-layout" keeps the page's lines apart, and "-" sends the text to standard output.
        run.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(run.waitForFinished(20000));
        const QString out = QString::fromUtf8(run.readAllStandardOutput());
        // The footer reads "Page n/N"; the first and the last page are both checked.
        QVERIFY2(out.contains(QStringLiteral("Page 1/%1").arg(pages)), qPrintable(out.left(200)));
        QVERIFY(out.contains(QStringLiteral("Page %1/%1").arg(pages)));
        QVERIFY(out.contains(QStringLiteral("line 1\n")));
        QVERIFY(out.contains(QStringLiteral("line 150")));
        // The margins come from the profile, 1000 (one inch) by default.
        const QMarginsF m = printer.pageLayout().margins(QPageLayout::Inch);
        QCOMPARE(m, QMarginsF(1, 1, 1, 1));
    }
};

// Creates the QApplication the views need and runs every private slot in turn.
QTEST_MAIN(TextViewsTest)
#include "test_textviews.moc"
