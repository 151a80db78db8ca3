// Printing the text views: margins from the profile, pages with a footer.
#include "views/TextView.h"

#include "common/UserPrompt.h"
#include "views/TextLine.h"

#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSettings>

using namespace textline;

// Missing keys give 1000, one inch, per margin; a value that does not convert to a number comes
// back as 0 from toInt.
CPageMargins CPageMargins::Load()
{
    QSettings s;
    s.beginGroup(QStringLiteral("TextEditor/PageSetup"));
    CPageMargins m;
    m.left = s.value(QStringLiteral("LeftMargin"), 1000).toInt();
    m.right = s.value(QStringLiteral("RightMargin"), 1000).toInt();
    m.top = s.value(QStringLiteral("TopMargin"), 1000).toInt();
    m.bottom = s.value(QStringLiteral("BottomMargin"), 1000).toInt();
    return m;
}

// Uses the same group and key names Load reads, so margins accepted in Page Setup apply to later
// prints.
void CPageMargins::Save() const
{
    QSettings s;
    s.beginGroup(QStringLiteral("TextEditor/PageSetup"));
    s.setValue(QStringLiteral("LeftMargin"), left);
    s.setValue(QStringLiteral("RightMargin"), right);
    s.setValue(QStringLiteral("TopMargin"), top);
    s.setValue(QStringLiteral("BottomMargin"), bottom);
}

// ---- printing -------------------------------------------------------------------------

QString CTextView::FooterText(int page, int count)
{
    return QStringLiteral("Page %1/%2").arg(page).arg(count);
}

int CTextView::PrintTo(QPrinter& printer)
{
    const CPageMargins m = CPageMargins::Load();
    // The profile keeps thousandths of an inch, so 750 becomes 0.75 in.
    printer.setPageMargins(QMarginsF(m.left / 1000.0, m.top / 1000.0, m.right / 1000.0, m.bottom / 1000.0),
                           QPageLayout::Inch);
    QPainter p;
    if (!p.begin(&printer))
        return 0;
    QFont font = ViewFont();
    // A font sized in pixels would print that many printer dots, which is tiny at high resolution;
    // 16 px becomes 12 pt, so the printer scales it.
    if (font.pixelSize() > 0)
        font.setPointSizeF(font.pixelSize() * 0.75); // screen pixels at 96 dpi to points
    p.setFont(font);
    // Metrics are taken against the printer, so line height and advance are in its device units,
    // like the area below.
    const QFontMetrics fm(font, &printer);
    const int lineHeight = std::max(1, fm.lineSpacing());
    const int charWidth = std::max(1, fm.horizontalAdvance(QLatin1Char('x')));
    const QRect area(0, 0, printer.width(), printer.height());
    // Two line heights are kept for the footer: an area 6000 high with lines of 100 gives 58 rows
    // per page, and at least 1.
    const int perPage = std::max(1, area.height() / lineHeight - 2); // two lines for the footer
    const int perRow = std::max(1, area.width() / charWidth);

    // Rows: each line cut into pieces that fit the width.
    std::vector<QString> rows;
    // With no buffer or no text, no rows are made and one page with only the footer is printed.
    const int lines = (m_buffer && m_buffer->HasText()) ? m_buffer->LineCount() : 0;
    for (int i = 0; i < lines; ++i) {
        const QString shown = ExpandLine(m_buffer->LineText(i), m_tabSize, nullptr);
        // The cutting loop adds nothing for an empty line, so this keeps blank lines as blank
        // rows. A 200-character line with perRow 80 gives rows of 80, 80 and 40.
        if (shown.isEmpty())
            rows.emplace_back();
        for (qsizetype at = 0; at < shown.size(); at += perRow)
            rows.push_back(shown.mid(at, perRow));
    }
    // Ceiling division: 117 rows at 58 per page gives (117 + 57) / 58 = 3 pages; zero rows still
    // gives 1.
    const int pages = std::max<int>(1, static_cast<int>((rows.size() + static_cast<size_t>(perPage) - 1) / static_cast<size_t>(perPage)));
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            printer.newPage();
        p.setPen(Qt::black);
        for (int r = 0; r < perPage; ++r) {
            const size_t i = static_cast<size_t>(page) * static_cast<size_t>(perPage) + static_cast<size_t>(r);
            if (i >= rows.size())
                break;
            // drawText takes a baseline, so the ascent is added to the row's top.
            p.drawText(area.left(), area.top() + r * lineHeight + fm.ascent(), rows[i]);
        }
        // The footer is centred in the last line height of the area.
        p.drawText(QRect(area.left(), area.bottom() - lineHeight, area.width(), lineHeight), Qt::AlignHCenter,
                   FooterText(page + 1, pages));
    }
    p.end();
    return pages;
}

void CTextView::OnFilePageSetup()
{
    QPrinter printer;
    const CPageMargins m = CPageMargins::Load();
    printer.setPageMargins(QMarginsF(m.left / 1000.0, m.top / 1000.0, m.right / 1000.0, m.bottom / 1000.0),
                           QPageLayout::Inch);
    QPageSetupDialog dlg(&printer, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // Only an accepted dialog saves; the inches are rounded back to thousandths, 0.75 to 750.
    const QMarginsF got = printer.pageLayout().margins(QPageLayout::Inch);
    CPageMargins out;
    out.left = qRound(got.left() * 1000);
    out.right = qRound(got.right() * 1000);
    out.top = qRound(got.top() * 1000);
    out.bottom = qRound(got.bottom() * 1000);
    out.Save();
}

void CTextView::OnFilePrint()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dlg(&printer, this);
    if (HasSelection())
        dlg.setOption(QAbstractPrintDialog::PrintSelection, false);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // PrintTo returns 0 only when the painter cannot begin on the printer.
    if (PrintTo(printer) == 0)
        vesper::ShowMessage("Printing failed.");
}
