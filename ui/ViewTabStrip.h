#pragma once
// The view tabs of the main window's status bar ("Design", "Html") and the
// registry the views add themselves to: the composition view adds itself
// with an empty label when made and renames itself "Design" on its first
// update, the HTML view likewise with "Html"; both remove themselves when
// destroyed. A view whose "vesperMainView" property is true is the main view.

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTabBar>

// Width of each of `count` tabs in a strip `stripWidth` pixels wide: 140,
// or less when the strip has under 144 pixels per tab.
int ViewTabWidth(int stripWidth, int count);

class CViewTabStrip : public QTabBar {
    Q_OBJECT
public:
    explicit CViewTabStrip(QWidget* parent = nullptr);

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }
    void resizeEvent(QResizeEvent*) override;
};

// The (view, label) pairs mirrored as tabs. Once closed (the main window is
// closing) it ignores everything, so views destroyed later leave it alone.
class ViewTabRegistry {
public:
    static ViewTabRegistry& Instance();

    void SetStrip(CViewTabStrip* strip);
    CViewTabStrip* Strip() const { return m_strip; }
    void Add(QWidget* view, const QString& label);
    void Remove(QWidget* view);
    void Rename(QWidget* view, const QString& label);
    void Clear();
    void MarkClosed() { m_closed = true; }
    void Reopen() { m_closed = false; } // for a new main window (tests)
    bool IsClosed() const { return m_closed; }

    int Count() const { return int(m_views.size()); }
    QWidget* View(int i) const { return m_views.value(i); }
    QString Label(int i) const { return m_labels.value(i); }
    int IndexOf(QWidget* view) const { return m_views.indexOf(view); }

private:
    QList<QWidget*> m_views;
    QStringList m_labels;
    QPointer<CViewTabStrip> m_strip;
    bool m_closed = false;
};
