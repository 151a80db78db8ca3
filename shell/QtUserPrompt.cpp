#include "shell/QtUserPrompt.h"

#include "ui/ExistingFilesDialog.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QUrl>

using vesper::PromptAnswer;
using vesper::PromptButtons;
using vesper::PromptIcon;

CQtUserPrompt::CQtUserPrompt() = default;

CQtUserPrompt::~CQtUserPrompt()
{
    delete m_progress;
    while (m_waits-- > 0)
        QApplication::restoreOverrideCursor();
}

PromptAnswer CQtUserPrompt::Message(const std::string& text, PromptButtons buttons, PromptIcon icon,
                                    const std::string& caption)
{
    QMessageBox box(m_parent);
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
    if (waiting)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int answer = box.exec();
    if (waiting)
        QApplication::restoreOverrideCursor();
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
    passphrase = ok ? text.toStdString() : std::string();
    return ok && !passphrase.empty();
}

void CQtUserPrompt::SetStatusText(const std::string& text)
{
    if (m_status)
        m_status(QString::fromUtf8(text));
}

void CQtUserPrompt::BeginWait()
{
    ++m_waits;
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CQtUserPrompt::EndWait()
{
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
    QDesktopServices::openUrl(target);
}

void CQtUserPrompt::ProgressBegin(const std::string& title)
{
    delete m_progress;
    m_progress = new QProgressDialog(m_parent);
    m_progress->setWindowTitle(QString::fromUtf8(title));
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->setMinimumDuration(0);
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->show();
    Pump();
}

void CQtUserPrompt::ProgressRange(long long low, long long high)
{
    m_low = low;
    m_high = high > low ? high : low + 1;
}

void CQtUserPrompt::ProgressPos(long long pos)
{
    if (!m_progress)
        return;
    // The bar works in percent so 64-bit ranges fit its int range.
    const long long clamped = std::min(std::max(pos, m_low), m_high);
    m_progress->setValue(int((clamped - m_low) * 100 / (m_high - m_low)));
}

void CQtUserPrompt::ProgressText(const std::string& text)
{
    if (m_progress)
        m_progress->setLabelText(QString::fromUtf8(text));
}

bool CQtUserPrompt::ProgressCancelled()
{
    Pump();
    return m_progress && m_progress->wasCanceled();
}

void CQtUserPrompt::ProgressEnd()
{
    delete m_progress;
    m_progress = nullptr;
}

void CQtUserPrompt::Pump()
{
    QApplication::processEvents();
}
