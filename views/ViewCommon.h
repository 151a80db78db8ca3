#pragma once
// Small things both panes of the project window share.

#include <QAbstractScrollArea>
#include <QString>

// A pane that takes file drops and paints on white.
inline void SetUpDropPane(QAbstractScrollArea* pane)
{
    pane->setFocusPolicy(Qt::StrongFocus);
    pane->setAcceptDrops(true);
    QWidget* vp = pane->viewport();
    vp->setAcceptDrops(true);
    vp->setAutoFillBackground(true);
    QPalette pal = vp->palette();
    pal.setColor(QPalette::Window, Qt::white);
    vp->setPalette(pal);
}

// A sound file by its ending: ".gsm" or ".wav", any case.
inline bool IsSoundPath(const QString& path)
{
    return path.endsWith(QLatin1String(".gsm"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive);
}
