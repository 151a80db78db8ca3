// The HTML view over a large page: the time of one typed character, its
// undo and a repaint of the visible page, each at the end of the text, and
// of a Find whose match is near the end (offscreen platform).
#include "document/VesperAuthorDoc.h"
#include "views/HtmlView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <vector>


int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: text_view_bench FILE TEXT_NEAR_THE_END\n");
        return 2;
    }
    CVesperAuthorDoc doc;
    if (!doc.m_textBuffer.LoadFile(argv[1])) {
        std::fprintf(stderr, "cannot load %s\n", argv[1]);
        return 1;
    }
    CHtmlView view(doc);
    view.OnInitialUpdate();
    view.resize(1000, 800);
    view.show();
    QApplication::processEvents();
    // Painting as the window system asks for it, into an image of the viewport.
    QImage canvas(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    auto paint = [&] { view.viewport()->render(&canvas); };
    const int last = doc.m_textBuffer.LineCount() - 1;

    // Find from the start: the match lies near the end.
    QElapsedTimer find;
    find.start();
    const bool found = view.FindText(QString::fromUtf8(argv[2]), 0, {0, 0});
    const double findMs = find.nsecsElapsed() / 1e6;
    if (!found) {
        std::fprintf(stderr, "text not found\n");
        return 1;
    }
    // The first paint there works out the colouring states of every line
    // above it once; the figures below are of the steady state.
    QElapsedTimer first;
    first.start();
    paint();
    const double firstPaintMs = first.nsecsElapsed() / 1e6;

    // One typed character and its undo, through the view as the keys do,
    // each followed by a repaint of the page (the changed line drawn anew).
    const CTextPos at{last - 5, 3};
    std::vector<double> inserts, undos, paints;
    auto timed = [](auto step) {
        QElapsedTimer t;
        t.start();
        step();
        return t.nsecsElapsed() / 1e6;
    };
    for (int i = 0; i < 101; ++i) {
        view.SetCaretPos(at);
        paint();
        inserts.push_back(timed([&] { view.InsertText(QStringLiteral("x"), ActionTyping); }));
        paints.push_back(timed(paint));
        undos.push_back(timed([&] { view.undo(); }));
        paints.push_back(timed(paint));
    }
    if (doc.m_textBuffer.CanUndo() || !doc.m_textBuffer.CanRedo()) {
        std::fprintf(stderr, "the edits were refused\n");
        return 1;
    }
    auto median = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double insertMs = median(inserts), undoMs = median(undos), paintMs = median(paints);
    const double cachedMs = timed(paint);

    std::printf("lines %d\nfind near the end %.1f ms\nfirst paint at the end %.1f ms\n"
                "insert a character %.4f ms\nundo %.4f ms\nrepaint the visible page after an edit %.4f ms\n"
                "repaint with nothing changed %.4f ms\n",
                last + 1, findMs, firstPaintMs, insertMs, undoMs, paintMs, cachedMs);
    return 0;
}
