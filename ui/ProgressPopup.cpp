#include "ui/ProgressPopup.h"

#include <QApplication>
#include <algorithm>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QWindow>

namespace {

QLabel* TextLine(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText); // job texts are shown as they are
    label->setWordWrap(false);
    label->setMinimumWidth(1);           // a long path never widens the window
    return label;
}

} // namespace

CProgressPopup::CProgressPopup()
    : QWidget(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                           Qt::CustomizeWindowHint),
      m_text(TextLine(this)), m_file(TextLine(this)), m_bytes(TextLine(this)),
      m_bar(new QProgressBar(this)), m_cancel(new QPushButton(tr("Cancel"), this))
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setCursor(Qt::BusyCursor);
    m_bar->setTextVisible(false);
    m_bar->setRange(0, 0);
    m_cancel->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &CProgressPopup::Cancel);

    // The job's text gets two of the four lines (a message such as the
    // root path's holds a line feed), the file and its bytes one each.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(10, 10, 10, 10);
    m_text->setMinimumHeight(2 * fontMetrics().lineSpacing());
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(m_text, 0, 0, 1, 2);
    grid->addWidget(m_file, 1, 0, 1, 2);
    grid->addWidget(m_bytes, 2, 0, 1, 2);
    grid->addWidget(m_bar, 3, 0);
    grid->addWidget(m_cancel, 3, 1);
    grid->setColumnStretch(0, 1);
    setMinimumWidth(kWidth);
    resize(std::max(kWidth, sizeHint().width()), std::max(kHeight, sizeHint().height()));
}

CProgressPopup::~CProgressPopup()
{
    if (m_keepPosition && m_modal) {
        QSettings settings;
        settings.setValue("Settings/X", pos().x());
        settings.setValue("Settings/Y", pos().y());
    }
    Release();
}

void CProgressPopup::Create(QWidget* owner, const QString& title, bool keepPosition)
{
    m_owner = owner;
    m_title = title;
    m_keepPosition = keepPosition;
    setWindowTitle(title);

    QPoint at;
    bool placed = false;
    if (keepPosition) {
        QSettings settings;
        const QVariant x = settings.value("Settings/X"), y = settings.value("Settings/Y");
        at = QPoint(x.toInt(), y.toInt());
        placed = x.isValid() && y.isValid() && QGuiApplication::screenAt(at + QPoint(20, 20)) != nullptr;
    }
    if (!placed) {
        const QRect area = owner ? owner->frameGeometry()
                                 : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                                     : QRect(0, 0, 800, 600));
        at = area.center() - QPoint(width() / 2, height() / 2);
    }
    move(at);
    // A window of its own (so that its owner can be disabled without it),
    // kept above the owner by the window manager.
    if (owner) {
        winId();
        if (windowHandle() && owner->window()->windowHandle())
            windowHandle()->setTransientParent(owner->window()->windowHandle());
    }

    // The owner takes no input until the window goes, also after a Cancel
    // has hidden it while the job finishes the block in flight.
    if (m_owner) {
        m_ownerWasEnabled = m_owner->isEnabled();
        m_owner->setEnabled(false);
    }
    setWindowModality(Qt::ApplicationModal);
    m_modal = true;
    show();
    raise();
    activateWindow();
}

void CProgressPopup::Release()
{
    if (!m_modal)
        return;
    m_modal = false;
    if (m_owner && m_ownerWasEnabled)
        m_owner->setEnabled(true);
}

void CProgressPopup::SetRange(int lower, int upper, int step)
{
    (void)step; // the bar moves to each position it is given
    m_lower = lower;
    m_upper = upper;
    m_bar->setRange(lower, std::max(lower, upper));
}

void CProgressPopup::SetPos(int pos)
{
    if (!isVisible() && !m_cancelled)
        show();
    m_pos = pos;
    const int percent = m_lower < m_upper ? int(qint64(pos) * 100 / (m_upper - m_lower)) : 0;
    if (percent != m_shownPercent) {
        m_shownPercent = percent;
        setWindowTitle(QStringLiteral("%1 [%2%]").arg(m_title).arg(percent));
    }
    m_bar->setValue(std::clamp(pos, m_bar->minimum(), m_bar->maximum()));
}

void CProgressPopup::SetText(const QString& text) { m_text->setText(text); }

void CProgressPopup::SetFile(const QString& name, qint64 bytes)
{
    m_file->setText(name);
    m_fileClock.start();
    SetBytes(0, bytes);
}

QString CProgressPopup::SizeText(qint64 bytes)
{
    if (bytes < 1024)
        return tr("%1 bytes").arg(bytes);
    if (bytes < 1024 * 1024)
        return tr("%1 KB").arg(bytes / 1024.0, 0, 'f', 1);
    return tr("%1 MB").arg(bytes / (1024.0 * 1024.0), 0, 'f', 1);
}

void CProgressPopup::SetBytes(qint64 sent, qint64 total)
{
    QString line = tr("%1 of %2").arg(SizeText(sent), SizeText(total));
    // A rate over the first few milliseconds says nothing yet.
    const qint64 ms = m_fileClock.isValid() ? m_fileClock.elapsed() : 0;
    if (ms >= 200 && sent > 0)
        line += tr(", %1/s").arg(SizeText(sent * 1000 / ms));
    // The last bytes may sit in the network's buffers a while yet.
    if (total > 0 && sent == total)
        line += tr(", waiting for the server");
    m_bytes->setText(line);
}

QString CProgressPopup::Text() const { return m_text->text(); }
QString CProgressPopup::FileLine() const { return m_file->text(); }
QString CProgressPopup::BytesLine() const { return m_bytes->text(); }

void CProgressPopup::PumpMessages(bool escapeCancels)
{
    if (m_cancelled)
        return;
    m_escapeCancels = escapeCancels;
    // Takes the focus back from the program's other windows, never from
    // another program the user has turned to.
    if (m_modal && isVisible() && !isActiveWindow() && QGuiApplication::applicationState() == Qt::ApplicationActive)
        activateWindow();
    // Escape and the Cancel button arrive as events: keyPressEvent and the
    // button's clicked() set the flag.
    QApplication::processEvents();
}

void CProgressPopup::Cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    hide();
    // Back to the window the user worked in: a dialog still open over the
    // owner (the server check's), else the owner.
    QWidget* back = QApplication::activeModalWidget();
    if (!back && m_owner)
        back = m_owner->window();
    if (back) {
        back->raise();
        back->activateWindow();
    }
}

void CProgressPopup::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        if (m_escapeCancels)
            Cancel();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Closing from the title bar is a cancel; the job ends the window.
void CProgressPopup::closeEvent(QCloseEvent* event)
{
    Cancel();
    event->ignore();
}
