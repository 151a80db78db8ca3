/*
 * Shows the document's text buffer coloured as HTML. CHtmlView keeps the state each line starts
 * in, fills it lazily in LineSpans as lines are drawn, and cuts it back in OnBufferUpdate, so only
 * lines from the first edited one onward are scanned again. CHtmlFrame places the view between a
 * toolbar and two status labels and refreshes the labels on each StatusChanged signal.
 */
#include "views/HtmlView.h"

#include "document/VesperAuthorDoc.h"
#include "ui/ViewTabStrip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

CHtmlView::CHtmlView(CVesperAuthorDoc& doc, QWidget* parent) : CTextEditView(parent), m_doc(doc)
{
    setObjectName(QStringLiteral("HtmlView"));
    // The tab is registered with an empty name here and gets its name only in OnInitialUpdate.
    ViewTabRegistry::Instance().Add(this, QString());
    AttachBuffer(&doc.m_textBuffer);
}

CHtmlView::~CHtmlView()
{
    ViewTabRegistry::Instance().Remove(this);
}

void CHtmlView::OnInitialUpdate()
{
    const CEditorFont& f = m_doc.m_editorFont;
    SetFontDescription(QString::fromStdString(f.face), f.height, f.weight, f.italic);
    ViewTabRegistry::Instance().Rename(this, tr("Html"));
}

QColor CHtmlView::TokenColour(HtmlToken token)
{
    switch (token) {
    case HtmlToken::Tag: return {128, 0, 0};
    case HtmlToken::AttributeName: return {229, 0, 0};
    case HtmlToken::AttributeValue: return {0, 0, 255};
    case HtmlToken::Comment: return {0, 128, 0};
    case HtmlToken::Script: return {0, 16, 128};
    case HtmlToken::Entity: return {163, 21, 21};
    }
    // Reached only for a value that matches none of the enumerators.
    return Qt::black;
}

void CHtmlView::OnBufferUpdate(ITextBufferView* source, unsigned hint, uint32_t flags, int line)
{
    if (hint & UpdateReset) {
        m_lineStates.clear();
    } else if ((hint & (UpdateLine | UpdateLinesFrom)) && line >= 0 && line < static_cast<int>(m_lineStates.size())) {
        // A line that now ends in another state (a comment or a quote opened
        // or closed) recolours every line after it.
        if ((hint & UpdateLine) && line + 1 < static_cast<int>(m_lineStates.size()) && m_buffer) {
            m_htmlSpans.clear();
            const HtmlState end = HighlightHtmlLine(m_buffer->LineText(line), m_lineStates[static_cast<size_t>(line)],
                                                    m_htmlSpans);
            if (end != m_lineStates[static_cast<size_t>(line) + 1])
                hint = (hint & ~UpdateLine) | UpdateLinesFrom;
        }
        m_lineStates.resize(static_cast<size_t>(line) + 1);
    }
    CTextEditView::OnBufferUpdate(source, hint, flags, line);
}

void CHtmlView::LineSpans(int line, std::vector<Span>& spans)
{
    if (!m_buffer || !m_buffer->HasText())
        return;
    // The states are worked out once, from the last one known up to this line.
    if (m_lineStates.empty())
        m_lineStates.push_back(kHtmlText);
    while (static_cast<int>(m_lineStates.size()) <= line) {
        const int known = static_cast<int>(m_lineStates.size()) - 1;
        m_htmlSpans.clear();
        m_lineStates.push_back(HighlightHtmlLine(m_buffer->LineText(known), m_lineStates.back(), m_htmlSpans));
    }
    m_htmlSpans.clear();
    // The line itself is scanned again for its spans. Only comment spans get the last field set.
    HighlightHtmlLine(m_buffer->LineText(line), m_lineStates[static_cast<size_t>(line)], m_htmlSpans);
    for (const HtmlSpan& s : m_htmlSpans)
        spans.push_back({s.start, s.length, TokenColour(s.token), s.token == HtmlToken::Comment});
}

// ---------------------------------------------------------------------------

CHtmlFrame::CHtmlFrame(CVesperAuthorDoc& doc, QWidget* parent) : QMdiSubWindow(parent)
{
    setObjectName(QStringLiteral("HtmlFrame"));
    setWindowTitle(tr("Html View"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* body = new QWidget;
    m_toolBar = new QToolBar(body);
    m_toolBar->setObjectName(QStringLiteral("HtmlToolBar"));
    m_toolBar->setIconSize(QSize(20, 20));
    m_view = new CHtmlView(doc, body);

    // The panes of the text views: caret position and line-end style.
    auto* panes = new QWidget(body);
    auto* paneLayout = new QHBoxLayout(panes);
    paneLayout->setContentsMargins(4, 1, 4, 1);
    m_position = new QLabel(panes);
    m_position->setObjectName(QStringLiteral("PositionPane"));
    m_position->setMinimumWidth(120);
    m_lineEnd = new QLabel(panes);
    m_lineEnd->setObjectName(QStringLiteral("LineEndPane"));
    m_lineEnd->setMinimumWidth(50);
    for (QLabel* l : {m_position, m_lineEnd})
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    paneLayout->addStretch(1);
    paneLayout->addWidget(m_position);
    paneLayout->addWidget(m_lineEnd);

    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_view, 1);
    layout->addWidget(panes);
    setWidget(body);

    // Connected before the first update so that the panes follow every later status change;
    // UpdatePanes then runs once for the starting text.
    connect(m_view, &CTextView::StatusChanged, this, &CHtmlFrame::UpdatePanes);
    m_view->OnInitialUpdate();
    UpdatePanes();
}

void CHtmlFrame::UpdatePanes()
{
    // Without text the position pane is emptied, and the line-end pane still gets its text but is
    // greyed out.
    const bool shown = m_view->Buffer() && m_view->Buffer()->HasText();
    m_position->setText(shown ? m_view->PositionPaneText() : QString());
    m_lineEnd->setText(m_view->LineEndPaneText());
    m_lineEnd->setEnabled(shown);
}
