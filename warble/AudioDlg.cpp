// The sound file dialog: Qt's own (non-native) file dialog with a panel of
// two check boxes and an information box at its right.
#include "warble/AudioDlg.h"

#include "warble/SoundDevice.h"
#include "warble/Wave.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

const char kAudioFilter[] =
    "Audables (*.wav;*.gsm)|*.wav; *.gsm|Windows wave (*.wav)|*.wav|gsm sounds (*.gsm)|*.gsm||";

} // namespace

// Parts are read in pairs of label and patterns, and an odd trailing part is dropped. For example,
// "Audables (*.wav;*.gsm)|*.wav; *.gsm" becomes "Audables (*.wav *.gsm)".
QStringList AudioFilterList(const char* filter)
{
    QStringList result;
    // A null filter becomes an empty string, which splits into a single part, so the loop never
    // runs and the list comes back empty.
    const QStringList parts = QString::fromUtf8(filter ? filter : "").split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString label = parts[i].trimmed();
        if (label.isEmpty())
            break;   // the "||" that ends the list
        // A parenthesised tail is cut only when it starts after the first character, so the
        // label's own pattern list is replaced by the patterns from the next part.
        const qsizetype open = label.lastIndexOf(QLatin1Char('('));
        if (open > 0 && label.endsWith(QLatin1Char(')')))
            label = label.left(open).trimmed();
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!p.trimmed().isEmpty())
                patterns << p.trimmed();
        result << label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return result;
}

CAudioDlg::CAudioDlg(int openFileDialog, const char* defaultExt, const char* fileName,
                     unsigned long flags, const char* filter, QWidget* parent)
    : QFileDialog(parent)
{
    // The side panel is placed into the dialog's widget layout, which exists only in the Qt-drawn
    // dialog.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(openFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Only open mode combined with the must-exist flag limits the choice to existing files; the
    // other flags change nothing here.
    if (openFileDialog && (flags & kOfnFileMustExist))
        setFileMode(QFileDialog::ExistingFile);
    if (defaultExt && *defaultExt)
        setDefaultSuffix(QString::fromUtf8(defaultExt));
    const QStringList filters = AudioFilterList(filter);
    // An empty list keeps Qt's default filter.
    if (!filters.isEmpty())
        setNameFilters(filters);
    if (fileName && *fileName)
        selectFile(QString::fromUtf8(fileName));

    // The library's own panel.
    auto* panel = new QWidget(this);
    auto* box = new QVBoxLayout(panel);
    box->setContentsMargins(0, 0, 0, 0);
    m_previewCheck = new QCheckBox(tr("Hearing"), panel);
    m_loopCheck = new QCheckBox(tr("Loop"), panel);
    m_infoEdit = new QPlainTextEdit(panel);
    m_infoEdit->setReadOnly(true);
    m_infoEdit->setMinimumWidth(180);
    box->addWidget(m_previewCheck);
    box->addWidget(m_loopCheck);
    box->addWidget(m_infoEdit, 1);
    // With a grid layout the panel takes a new rightmost column that spans every row; otherwise it
    // is appended at the end.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(panel, 0, grid->columnCount(), grid->rowCount(), 1);
    else
        layout()->addWidget(panel);

    connect(m_previewCheck, &QCheckBox::clicked, this, &CAudioDlg::OnCheckPreview);
    connect(m_loopCheck, &QCheckBox::clicked, this, &CAudioDlg::OnCheckLoop);
    // The selection is always recorded, but it is acted on only after the first show, because the
    // player does not exist before then.
    connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) {
        m_currentPath = path;
        if (m_initDone)
            OnFileNameChange();
    });
}

CAudioDlg::~CAudioDlg()
{
    // The player is created at first show, so it can still be null here.
    if (m_wave)
        m_wave->Stop();
}

void CAudioDlg::showEvent(QShowEvent* event)
{
    QFileDialog::showEvent(event);
    if (!m_initDone)
        OnInitDone();
}

void CAudioDlg::done(int result)
{
    QFileDialog::done(result);
    // Playback stops on every close, whether the dialog was accepted or cancelled.
    OnDestroy();
}

void CAudioDlg::OnInitDone()
{
    m_initDone = true;
    // Clearing the last path makes the current selection load even if it was reported earlier.
    m_lastPath.clear();
    m_wave = std::make_unique<CWave>();
    m_previewCheck->setChecked(m_preview != 0);
    m_loopCheck->setChecked(m_loop != 0);
    OnFileNameChange();
}

void CAudioDlg::OnFileNameChange()
{
    if (!m_wave)
        return;
    // Playback stops before the same-path check, so a repeated notification for the same file
    // stops it without replaying.
    m_wave->Stop();
    const QString path = m_currentPath;
    // This return is why both check-box handlers clear m_lastPath first: it forces a reload and a
    // replay.
    if (path == m_lastPath)
        return;
    warble::WaitCursor wait;
    const std::string name = path.toStdString();
    // An unknown type shows "!" and keeps the old m_lastPath, so selecting that earlier file again
    // counts as no change.
    if (CWave::GetFileType(name) == SRC_NONE) {
        SetInfo("!");
    } else {
        m_lastPath = path;
        SetInfo(name);
        // The path stays as the info text unless the header reads as valid.
        const warble::WaveInfo info = warble::ReadWaveFileHeader(name);
        if (info.valid)
            SetInfo(warble::WaveInfoText(info));
        if (m_preview && m_wave->LoadFromDisk(name))
            m_wave->Play(m_loop);
    }
}

void CAudioDlg::OnCheckPreview()
{
    m_preview = m_previewCheck->isChecked() ? 1 : 0;
    // Turning Hearing off only stops playback. Turning it on replays the current selection.
    if (!m_preview) {
        if (m_wave)
            m_wave->Stop();
        return;
    }
    m_lastPath.clear();
    OnFileNameChange();
}

void CAudioDlg::OnCheckLoop()
{
    m_loop = m_loopCheck->isChecked() ? 1 : 0;
    // The current file is processed again with the new loop setting, but it plays only while
    // Hearing is on.
    m_lastPath.clear();
    OnFileNameChange();
}

void CAudioDlg::OnDestroy()
{
    if (m_wave)
        m_wave->Stop();
}

void CAudioDlg::SetInfo(const std::string& text)
{
    // The box keeps the library's CR LF texts; a plain-text box breaks on LF.
    m_infoEdit->setPlainText(QString::fromStdString(text).replace(QStringLiteral("\r\n"),
                                                                  QStringLiteral("\n")));
}

std::string AudioFileOpen(const std::string&)
{
    // Widgets need a QApplication, so without one the result is "".
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return {};
    CAudioDlg dlg(1, "gsm", "",
                  kOfnHideReadOnly | kOfnNoChangeDir | kOfnEnableHook | kOfnEnableTemplate |
                      kOfnPathMustExist | kOfnFileMustExist | kOfnExplorer,
                  kAudioFilter, QApplication::activeWindow());
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().first().toStdString();
}
