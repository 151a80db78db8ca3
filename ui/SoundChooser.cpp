/*
 * Keeps one program-wide chooser state that every function here reads and writes. ChooseSoundFile
 * picks a start folder: the folder of the last sound chosen or, while nothing is remembered, the
 * file browser's folder from the SetSoundBrowserFolder callback, which is then remembered. Choose
 * runs either the real open dialog or the callback set by SetSoundFileDialog. A chosen path is
 * split at its last "/", and its folder becomes the next start. ForgetSoundFolder clears both
 * folders, so the browser is asked again.
 */
#include "ui/SoundChooser.h"

#include "warble/Wave.h"

#include <QDir>
#include <QFileDialog>

namespace {

struct ChooserState {
    std::function<std::string()> browserFolder;
    std::string remembered;  // the main window's sound folder
    QString lastFolder;      // folder of the last file chosen in this dialog
    SoundFileDialog dialog;
};

// A function-local static, built on the first call and shared by every chooser function in this
// file.
ChooserState& State()
{
    static ChooserState state;
    return state;
}

// When a replacement dialog is set, it gets both the folder and the initial name, and its answer
// is returned as it is.
QString RunDialog(QWidget* parent, const QString& folder, const QString& initialName)
{
    ChooserState& s = State();
    if (s.dialog)
        return s.dialog(folder, initialName);
    QFileDialog dialog(parent, QObject::tr("Open"), folder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("gsm"));
    dialog.setNameFilters({QObject::tr("Audio File (*.gsm)"), QObject::tr("Audio File (*.wav)"),
                           QObject::tr("All Files (*)")});
    // Endings match in any case: a ".WAV" from a camera is a sound too.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    // Cancel, or an accept with no file, gives an empty string, which Choose reads as nothing
    // chosen.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

// Runs the dialog and splits what it gave; remembers the folder for the next run.
bool Choose(QWidget* parent, const QString& folder, SoundPath& chosen)
{
    const QString path = RunDialog(parent, folder, QStringLiteral("*.gsm"));
    if (path.isEmpty())
        return false;
    SoundPath split = SplitSoundPath(path.toStdString());
    // For example, "/snd/bell.gsm" gives folder "/snd/" and name "bell.gsm". A path with no "/"
    // gives an empty name, so the call returns false and the last folder is left as it was.
    if (split.name.empty())
        return false;
    State().lastFolder = QString::fromStdString(split.folder);
    chosen = std::move(split);
    return true;
}

} // namespace

SoundPath SplitSoundPath(const std::string& path)
{
    // The slash stays with the folder, so folder + name rebuilds the path; "/x/" gives folder
    // "/x/" and an empty name.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

void PlaySound(CWave& wave, const SoundPath& sound)
{
    // Plays only when Open returns 1; an empty name never reaches Open.
    if (!sound.name.empty() && wave.Open(sound.folder + sound.name) == 1)
        wave.Play(0);
}

bool ChooseSoundFile(QWidget* parent, SoundPath& chosen)
{
    ChooserState& s = State();
    QString folder = s.lastFolder;
    // The browser is asked only while nothing is remembered. If it answers "", nothing is
    // remembered and it is asked again next time. A non-empty answer overrides the last folder for
    // this call.
    if (s.remembered.empty() && s.browserFolder) {
        s.remembered = s.browserFolder();
        if (!s.remembered.empty())
            folder = QString::fromStdString(s.remembered);
    }
    // The folder handed to the dialog ends in "/", so "/home/me/sounds" becomes
    // "/home/me/sounds/"; an empty folder stays empty.
    if (!folder.isEmpty() && !folder.endsWith('/'))
        folder += '/';
    return Choose(parent, folder, chosen);
}

bool ChooseSoundFilePlain(QWidget* parent, SoundPath& chosen)
{
    // Never reads or sets the remembered folder, but the folder it picks from does become the last
    // folder for both choosers.
    return Choose(parent, State().lastFolder, chosen);
}

void SetSoundBrowserFolder(std::function<std::string()> folder) { State().browserFolder = std::move(folder); }
std::string RememberedSoundFolder() { return State().remembered; }

void ForgetSoundFolder()
{
    State().remembered.clear();
    State().lastFolder.clear();
}

void SetSoundFileDialog(SoundFileDialog dialog) { State().dialog = std::move(dialog); }
