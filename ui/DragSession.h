#pragma once
// The one drag in progress, shared by the thumbnail view, the composition
// view and the file browser: who drags what, and where it was dropped.

#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <string>

struct DragSession {
    bool dragging = false;
    QPointer<QWidget> source;
    QPointer<QWidget> target;
    QPoint drop;              // drop point in the target's coordinates
    std::string folder;       // the dragged file's folder, with trailing "/"
    std::string file;         // the dragged file's name
    QPixmap image;            // the drag image; Reset() when the drag ends

    void Reset() { *this = DragSession(); }
};

// The application-wide session.
DragSession& TheDragSession();
