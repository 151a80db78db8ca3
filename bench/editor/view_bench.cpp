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

namespace {

// Median of `rounds` runs of `step`, in milliseconds.
template <typename Step>
double Median(int rounds, Step step)
{
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        step();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

} // namespace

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

    // One typed character and its undo, through the view as the keys do.
    const CTextPos at{last - 5, 3};
    std::vector<double> inserts, undos;
    for (int i = 0; i < 101; ++i) {
        view.SetCaretPos(at);
        QElapsedTimer t;
        t.start();
        view.InsertText(QStringLiteral("x"), ActionTyping);
        inserts.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        view.undo();
        undos.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(inserts.begin(), inserts.end());
    std::sort(undos.begin(), undos.end());
    const double insertMs = inserts[inserts.size() / 2];
    const double paintMs = Median(51, paint);

    std::printf("lines %d\nfind near the end %.1f ms\nfirst paint at the end %.1f ms\n"
                "insert a character %.3f ms\nundo %.3f ms\nrepaint the visible page %.3f ms\n",
                last + 1, findMs, firstPaintMs, insertMs, undos[undos.size() / 2], paintMs);
    return 0;
}
