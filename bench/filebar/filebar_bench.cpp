// filebar_bench expand DIR [ROUNDS]: times expanding DIR in the file
//   browser's tree until its children are painted, median of ROUNDS, and
//   `ls -f DIR` in the same run.
// filebar_bench preview JPEG [ROUNDS]: times the preview pane from selection
//   to the picture shown, median of ROUNDS, and the longest stall of the GUI
//   thread while it decodes (keys sent to the tree meanwhile are answered).
// Prints one "name value" line per figure (milliseconds); run.sh compares.
#include "document/VesperAuthorDoc.h"
#include "views/FileTree.h"
#include "views/FileTreeBar.h"
#include "views/PreView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double Ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

int Expand(const QString& dir, int rounds)
{
    SetCurrentKind(SlideShow);
    CFileTree tree;
    tree.resize(300, 600);
    tree.show();
    const QString parent = dir.section('/', 0, -2) + '/';
    tree.SelectPath(parent.toStdString());
    QTreeWidgetItem* folder = CFileTree::FindChild(tree.currentItem(), dir.section('/', -1));
    if (!folder) {
        std::fprintf(stderr, "folder not found in the tree\n");
        return 1;
    }
    std::vector<double> tree_ms, ls_ms;
    int children = 0;
    for (int r = 0; r < rounds; ++r) {
        folder->setExpanded(false);
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        folder->setExpanded(true);
        tree.viewport()->repaint();
        tree_ms.push_back(Ms(t));
        children = folder->childCount();

        QProcess ls;
        ls.setStandardOutputFile(QProcess::nullDevice());
        t.restart();
        ls.start(QStringLiteral("ls"), {QStringLiteral("-f"), dir});
        ls.waitForFinished();
        ls_ms.push_back(Ms(t));
    }
    std::printf("expand_children %d\nexpand_ms %.2f\nls_f_ms %.2f\n", children, Median(tree_ms), Median(ls_ms));
    return 0;
}

int Preview(const QString& jpeg, int rounds)
{
    CFileTreeBar bar;
    bar.resize(200, 600); // the bar's default width; the pane gets its lower third
    bar.show();
    CPreView* pane = bar.Preview();
    CFileTree* tree = bar.Tree();
    std::vector<double> shown_ms;
    double worstStall = 0;
    for (int r = 0; r < rounds; ++r) {
        pane->Clear();
        QCoreApplication::processEvents();
        QEventLoop loop;
        QObject::connect(pane, &CPreView::PictureShown, &loop, &QEventLoop::quit);
        // A key to the tree every 2 ms; the gap between two answered keys
        // is how long the GUI thread was held.
        QElapsedTimer since;
        double stall = 0;
        QTimer keys;
        keys.setInterval(2);
        QObject::connect(&keys, &QTimer::timeout, tree, [&] {
            stall = std::max(stall, Ms(since));
            since.restart();
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QCoreApplication::sendEvent(tree, &down);
        });
        QElapsedTimer t;
        t.start();
        since.start();
        keys.start();
        pane->Load(jpeg);
        loop.exec();
        shown_ms.push_back(Ms(t));
        keys.stop();
        worstStall = std::max(worstStall, stall);
    }
    std::printf("preview_size %dx%d\npreview_ms %.2f\ngui_stall_max_ms %.2f\n", pane->Picture().width(),
                pane->Picture().height(), Median(shown_ms), worstStall);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: filebar_bench expand DIR [ROUNDS] | preview JPEG [ROUNDS]\n");
        return 2;
    }
    const int rounds = args.size() > 3 ? std::max(1, args[3].toInt()) : 9;
    if (args[1] == QLatin1String("expand"))
        return Expand(args[2], rounds);
    if (args[1] == QLatin1String("preview"))
        return Preview(args[2], rounds);
    return 2;
}
