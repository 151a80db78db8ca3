/*
 * Carries out the core's prompt interface with Qt widgets: message boxes, the existing-files
 * dialog, a password question, status text through a sink, a counted wait cursor, the browser
 * launch and a single progress popup. The popup is made by ProgressBegin and deleted by
 * ProgressEnd, by a later ProgressBegin or by the destructor. While it exists, message boxes are
 * parented to it and Pump routes events through it. ProgressRange keeps a 64-bit range that
 * ProgressPos turns into a percent for the popup's int bar. BeginWait and EndWait pair up, and the
 * destructor pops any wait cursors still pushed.
 */
#include "shell/QtUserPrompt.h"

#include "ui/ExistingFilesDialog.h"
#include "ui/ProgressPopup.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

using vesper::PromptAnswer;
using vesper::PromptButtons;
using vesper::PromptIcon;

CQtUserPrompt::CQtUserPrompt() = default;

CQtUserPrompt::~CQtUserPrompt()
{
    delete m_progress;
    // Each BeginWait without its EndWait left one override cursor pushed, so the loop pops one per
    // count and the cursor stack returns to where it began.
    while (m_waits-- > 0)
        QApplication::restoreOverrideCursor();
}

PromptAnswer CQtUserPrompt::Message(const std::string& text, PromptButtons buttons, PromptIcon icon,
                                    const std::string& caption)
{
    // While the progress window holds the main window, a box must belong
    // to the progress window to take input.
    QMessageBox box(m_progress ? static_cast<QWidget*>(m_progress) : m_parent.data());
    // An empty caption falls back to the program's name.
    box.setWindowTitle(caption.empty() ? QStringLiteral("Vesper") : QString::fromUtf8(caption));
    box.setText(QString::fromUtf8(text));
    switch (icon) {
    case PromptIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case PromptIcon::Information: box.setIcon(QMessageBox::Information); break;
    case PromptIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case PromptIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case PromptIcon::Question: box.setIcon(QMessageBox::Question); break;
    }
    switch (buttons) {
    case PromptButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case PromptButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case PromptButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case PromptButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    // A wait cursor must not stay over a question.
    const bool waiting = QApplication::overrideCursor() != nullptr;
    // Pushing an arrow over the wait cursor and popping it after exec leaves the caller's wait
    // cursors as they were, and m_waits is not touched.
    if (waiting)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int answer = box.exec();
    if (waiting)
        QApplication::restoreOverrideCursor();
    // Only Yes, No and Cancel map straight across; any other result goes on to the answer chosen
    // by the button set below.
    switch (answer) {
    case QMessageBox::Yes: return PromptAnswer::Yes;
    case QMessageBox::No: return PromptAnswer::No;
    case QMessageBox::Cancel: return PromptAnswer::Cancel;
    default:
        break;
    }
    // Closed without a button: the safe answer.
    switch (buttons) {
    case PromptButtons::Ok: return PromptAnswer::Ok;
    case PromptButtons::YesNo: return PromptAnswer::No;
    default: return PromptAnswer::Cancel;
    }
}

bool CQtUserPrompt::AskExistingFiles(const std::string& question, const std::vector<std::string>& files)
{
    CExistingFilesDialog dlg(question, files, m_parent);
    // Only an accepted dialog gives true; rejecting or closing it gives false.
    return dlg.exec() == QDialog::Accepted;
}

bool CQtUserPrompt::AskPassphrase(const std::string& prompt, std::string& passphrase)
{
    // The question needs the ordinary pointer even inside a wait.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    bool ok = false;
    const QString text = QInputDialog::getText(m_parent, QStringLiteral("Vesper"), QString::fromUtf8(prompt),
                                               QLineEdit::Password, QString(), &ok);
    QApplication::restoreOverrideCursor();
    // A cancel clears the passphrase, and an empty entry accepted with OK also returns false, so
    // callers get true only with some text.
    passphrase = ok ? text.toStdString() : std::string();
    return ok && !passphrase.empty();
}

void CQtUserPrompt::SetStatusText(const std::string& text)
{
    // With no sink set, status text is dropped.
    if (m_status)
        m_status(QString::fromUtf8(text));
}

void CQtUserPrompt::BeginWait()
{
    // The count lets EndWait ignore unmatched calls and lets the destructor pop whatever is left.
    ++m_waits;
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CQtUserPrompt::EndWait()
{
    // An EndWait without a matching BeginWait does nothing, so the cursor stack is never popped
    // below what this object pushed.
    if (m_waits > 0) {
        --m_waits;
        QApplication::restoreOverrideCursor();
    }
}

void CQtUserPrompt::OpenUrl(const std::string& url)
{
    const QString s = QString::fromUtf8(url);
    // Local pages are given as paths; addresses keep their scheme.
    const QUrl target = (s.startsWith('/') || QFileInfo::exists(s)) ? QUrl::fromLocalFile(s) : QUrl(s);
    // A set opener replaces QDesktopServices, and its boolean alone decides whether the warning
    // follows.
    const bool opened = m_openUrl ? m_openUrl(target) : QDesktopServices::openUrl(target);
    // Without a browser the user would see nothing happen (a preview that
    // seems to fail): say so and give the page, which is there to be opened.
    if (!opened)
        Message("The web browser could not be started.\nOpen this page in a browser yourself:\n" + url,
                PromptButtons::Ok, PromptIcon::Warning, {});
}

void CQtUserPrompt::ProgressBegin(const std::string& title)
{
    // A popup left over from an earlier job is deleted first, so at most one exists.
    delete m_progress;
    m_progress = new CProgressPopup; // busy until the job gives a range
    // Until ProgressRange is called, percents are computed over 0..100.
    m_low = 0;
    m_high = 100;
    m_progress->Create(m_parent, QString::fromUtf8(title), true);
    // Pumping lets the new window paint before the job goes on.
    Pump();
}

void CQtUserPrompt::ProgressRange(long long low, long long high)
{
    m_low = low;
    // An empty or reversed range is made one unit wide so ProgressPos never divides by zero; for
    // example, low 50 and high 10 give high 51.
    m_high = high > low ? high : low + 1;
    // The popup always gets 0..100 because positions reach it as percents.
    if (m_progress)
        m_progress->SetRange(0, 100);
}

void CQtUserPrompt::ProgressPos(long long pos)
{
    if (!m_progress)
        return;
    // A position that arrives before any range switches the popup from busy to a bar and uses the
    // stored range.
    if (!m_progress->HasRange())
        m_progress->SetRange(0, 100);
    // The bar works in percent so 64-bit ranges fit its int range.
    const long long clamped = std::min(std::max(pos, m_low), m_high);
    // Positions are clamped first, so pos 500,000,000 in 0..2,000,000,000 gives 25, and anything
    // past high gives 100.
    m_progress->SetPos(int((clamped - m_low) * 100 / (m_high - m_low)));
}

void CQtUserPrompt::ProgressText(const std::string& text)
{
    if (m_progress)
        m_progress->SetText(QString::fromUtf8(text));
}

void CQtUserPrompt::ProgressBytes(long long sent, long long total)
{
    if (m_progress)
        m_progress->SetBytes(sent, total);
}

void CQtUserPrompt::ProgressFile(const std::string& target, long long bytes)
{
    if (m_progress)
        m_progress->SetFile(QString::fromUtf8(target), bytes);
}

bool CQtUserPrompt::ProgressCancelled()
{
    // Pumping first delivers a click on the popup's cancel control before the flag is read; with
    // no popup the answer is false.
    Pump();
    return m_progress && m_progress->IsCancelled();
}

void CQtUserPrompt::ProgressEnd()
{
    delete m_progress;
    // Once the pointer is null, later Progress calls do nothing and Message parents its boxes to
    // the main window again.
    m_progress = nullptr;
}

void CQtUserPrompt::Pump()
{
    // With a popup its own pump handles events; otherwise the whole application's queue is
    // processed.
    if (m_progress)
        m_progress->PumpMessages();
    else
        QApplication::processEvents();
}
