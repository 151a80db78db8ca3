#include "shell/SplitChildFrame.h"

#include "ui/ViewTabStrip.h"

#include <QFrame>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// A plain white pane until the views are set.
QWidget* MakePlaceholder(const char* name)
{
    auto* pane = new QFrame;
    pane->setObjectName(QString::fromLatin1(name));
    pane->setFrameShape(QFrame::StyledPanel);
    pane->setAutoFillBackground(true);
    QPalette pal = pane->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pane->setPalette(pal);
    pane->setFocusPolicy(Qt::StrongFocus);
    return pane;
}

} // namespace

CSplitChildFrame::CSplitChildFrame(QWidget* parent) : QMdiSubWindow(parent)
{
    // No close box: the project is closed from the File menu.
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowMinMaxButtonsHint);
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* body = new QWidget;
    m_toolBar = new QToolBar(body);
    m_toolBar->setObjectName(QStringLiteral("ProjectToolBar"));
    m_toolBar->setIconSize(QSize(20, 20));
    m_splitter = new QSplitter(Qt::Vertical, body);
    m_splitter->setChildrenCollapsible(false);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_splitter, 1);
    setWidget(body);
    ShowPlaceholders();
}

CSplitChildFrame::~CSplitChildFrame()
{
    ViewTabRegistry::Instance().Remove(Pane(1));
}

QWidget* CSplitChildFrame::Pane(int row) const
{
    return (row >= 0 && row < m_splitter->count()) ? m_splitter->widget(row) : nullptr;
}

void CSplitChildFrame::ShowPlaceholders()
{
    QWidget* thumbs = MakePlaceholder("ThumbnailPane");
    QWidget* compose = MakePlaceholder("CompositionPane");
    // The composition pane stands for the main view: its tab is "Design".
    compose->setProperty("vesperMainView", true);
    SetPanes(thumbs, compose);
    ViewTabRegistry::Instance().Add(compose, QString());
    ViewTabRegistry::Instance().Rename(compose, tr("Design"));
}

void CSplitChildFrame::SetPanes(QWidget* thumbnails, QWidget* composition)
{
    while (m_splitter->count() > 0) {
        QWidget* old = m_splitter->widget(0);
        ViewTabRegistry::Instance().Remove(old);
        old->setParent(nullptr);
        delete old;
    }
    m_splitter->addWidget(thumbnails);
    m_splitter->addWidget(composition);
    // Initial heights: 200 for the thumbnails, the rest for the composition.
    m_splitter->setSizes({200, 100});
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
}

void CSplitChildFrame::NextPane(bool /*backward*/)
{
    QWidget* focus = focusWidget();
    int row = 0;
    if (focus && Pane(1) && (focus == Pane(1) || Pane(1)->isAncestorOf(focus)))
        row = 1;
    const int next = 1 - row; // with two panes, forward and back both reach the other
    if (QWidget* pane = Pane(next))
        pane->setFocus(Qt::OtherFocusReason);
}
