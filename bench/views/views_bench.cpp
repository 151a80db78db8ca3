// views_bench open PROJECT.vsr   opens the project and shows both panes once
// views_bench paint PROJECT.vsr  times full repaints of the strip and of the
//                                composition view (median of 50, in ms)
#include "common/UserPrompt.h"
#include "document/VesperAuthorDoc.h"
#include "views/AuthorView.h"
#include "views/ThumbnailView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSplitter>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Each round forces an immediate, synchronous paint with repaint(), so the time covers the whole
// paint. The timings are sorted and the middle one is taken: with 50 rounds that is index 25, the
// upper of the two middle values, so a few slow rounds do not move the result.
double MedianMs(QWidget* w, int rounds)
{
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        w->repaint();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // The command line is checked before QApplication is built, so a usage error exits with status
    // 2 without touching the window system.
    if (argc != 3 || (std::strcmp(argv[1], "open") && std::strcmp(argv[1], "paint"))) {
        std::fprintf(stderr, "usage: views_bench open|paint PROJECT.vsr\n");
        return 2;
    }
    QApplication app(argc, argv);
    CVesperAuthorDoc doc;
    if (!doc.OnOpenDocument(argv[2]))
        return 1;
    // The current kind is set from the opened project before either view is constructed.
    SetCurrentKind(static_cast<AppletKind>(doc.m_kind));
    QSplitter window(Qt::Vertical);
    auto* strip = new CThumbnailView(doc);
    auto* view = new CVesperAuthorView(doc);
    window.addWidget(strip);
    window.addWidget(view);
    window.resize(1200, 800);
    window.setSizes({200, 600});
    window.show();
    // Repaints only reach the screen once the window is mapped; a window that is never exposed
    // ends the run with status 1.
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    // One paint of each pane. That is all "open" does, and for "paint" it means the timed rounds
    // start from panes already painted once.
    strip->viewport()->repaint();
    view->viewport()->repaint();
    if (!std::strcmp(argv[1], "paint")) {
        std::printf("strip (%d entries): %.2f ms\n", doc.GetItemCount(), MedianMs(strip->viewport(), 50));
        std::printf("composition view: %.2f ms\n", MedianMs(view->viewport(), 50));
    }
    return 0;
}
