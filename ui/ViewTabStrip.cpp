/*
 * Sizes the status-bar view tabs and keeps them in step with one registry of views. Every tab
 * takes its width from ViewTabWidth, recomputed from the strip's width, and a change of width
 * forces a new layout. The registry holds views and labels in two parallel lists whose entry i is
 * tab i. It mirrors each Add, Remove, Rename and Clear onto the strip when one is set, and
 * SetStrip fills a new strip from the lists. After MarkClosed every change is ignored until
 * Reopen.
 */
#include "ui/ViewTabStrip.h"

#include <QApplication>
#include <QFontDatabase>
#include <QResizeEvent>

// For 3 tabs in 300 pixels, 300 is under 432, so each tab gets 300 / 3 - 4 = 96. For 2 tabs in 300
// pixels, each gets the full 140. The result is never below 1.
int ViewTabWidth(int stripWidth, int count)
{
    if (count <= 0 || stripWidth >= 144 * count)
        return 140;
    return std::max(1, stripWidth / count - 4);
}

CViewTabStrip::CViewTabStrip(QWidget* parent) : QTabBar(parent)
{
    setObjectName(QStringLiteral("ViewTabStrip"));
    setShape(QTabBar::RoundedSouth);
    setExpanding(false);
    setDrawBase(false);
    setUsesScrollButtons(false);
    setElideMode(Qt::ElideRight);
    setFocusPolicy(Qt::NoFocus);
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
}

// Every tab asks for the same size whatever its index; the height is the larger of the strip's own
// height and the font's line height plus 6.
QSize CViewTabStrip::tabSizeHint(int) const
{
    return QSize(ViewTabWidth(width(), count()), std::max(height(), fontMetrics().height() + 6));
}

void CViewTabStrip::resizeEvent(QResizeEvent* e)
{
    QTabBar::resizeEvent(e);
    // Tab widths depend on the strip's width: lay the tabs out again.
    if (e->oldSize().width() != e->size().width() && count() > 0) {
        const int current = currentIndex();
        // Setting the current tab's unchanged text is what starts the new layout; it runs only
        // when the width changed and at least one tab exists.
        setTabText(current, tabText(current));
    }
}

ViewTabRegistry& ViewTabRegistry::Instance()
{
    static ViewTabRegistry registry;
    return registry;
}

// A null strip only detaches the registry. The blocker keeps the removal and re-adding of tabs
// from sending the strip's change signals to whatever is connected.
void ViewTabRegistry::SetStrip(CViewTabStrip* strip)
{
    m_strip = strip;
    if (!m_strip)
        return;
    const QSignalBlocker block(m_strip);
    while (m_strip->count() > 0)
        m_strip->removeTab(0);
    for (const QString& label : m_labels)
        m_strip->addTab(label);
}

void ViewTabRegistry::Add(QWidget* view, const QString& label)
{
    if (m_closed)
        return;
    m_views.append(view);
    m_labels.append(label);
    if (m_strip)
        m_strip->addTab(label);
}

void ViewTabRegistry::Remove(QWidget* view)
{
    // Removing a view that was never added, or any view after MarkClosed, changes nothing.
    if (m_closed || m_views.isEmpty())
        return;
    const int i = m_views.indexOf(view);
    if (i < 0)
        return;
    m_views.removeAt(i);
    m_labels.removeAt(i);
    // The count check leaves the strip alone when it holds fewer tabs than the registry has
    // entries.
    if (m_strip && i < m_strip->count())
        m_strip->removeTab(i);
}

void ViewTabRegistry::Rename(QWidget* view, const QString& label)
{
    if (m_closed || m_views.isEmpty())
        return;
    const int i = m_views.indexOf(view);
    if (i < 0)
        return;
    m_labels[i] = label;
    if (m_strip && i < m_strip->count())
        m_strip->setTabText(i, label);
}

void ViewTabRegistry::Clear()
{
    if (m_closed)
        return;
    m_views.clear();
    m_labels.clear();
    if (m_strip) {
        // Signals are blocked as in SetStrip, so emptying the strip sends no tab change signals.
        const QSignalBlocker block(m_strip);
        while (m_strip->count() > 0)
            m_strip->removeTab(0);
    }
}
