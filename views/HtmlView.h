#pragma once
// CHtmlView: the project's HTML fragment in a CTextEditView over the
// document's read-only buffer, coloured as HTML; and CHtmlFrame, the window
// that holds it with the project window's toolbar and the status panes.

#include "views/HtmlHighlighter.h"
#include "views/TextEditView.h"

#include <QMdiSubWindow>

class CVesperAuthorDoc;
class QLabel;
class QToolBar;

class CHtmlView : public CTextEditView {
    Q_OBJECT
public:
    // Shows doc.m_textBuffer; registers itself with the view tabs.
    explicit CHtmlView(CVesperAuthorDoc& doc, QWidget* parent = nullptr);
    ~CHtmlView() override;

    // The first update: the document's editor font and the tab label "Html".
    void OnInitialUpdate();

    // Colours of the HTML tokens.
    static QColor TokenColour(HtmlToken token);

protected:
    void LineSpans(int line, std::vector<Span>& spans) override;
    void OnBufferUpdate(ITextBufferView* source, unsigned hint, uint32_t flags, int line) override;

private:
    CVesperAuthorDoc& m_doc;
    std::vector<HtmlState> m_lineStates; // state at the start of each line, valid up to its size
    std::vector<HtmlSpan> m_htmlSpans;
};

class CHtmlFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit CHtmlFrame(CVesperAuthorDoc& doc, QWidget* parent = nullptr);

    CHtmlView* View() const { return m_view; }
    QToolBar* ToolBar() const { return m_toolBar; }
    QLabel* PositionPane() const { return m_position; }
    QLabel* LineEndPane() const { return m_lineEnd; }

private:
    void UpdatePanes();

    CHtmlView* m_view;
    QToolBar* m_toolBar;
    QLabel* m_position;
    QLabel* m_lineEnd;
};
