#pragma once
// Choosing a sound file: the chooser shared by the background sound dialog
// and the item panel, the plain file dialog of the entry dialog, and the
// split of a chosen path into folder and name.

#include <QString>

#include <functional>
#include <string>

class CWave;
class QWidget;

// A sound as the program keeps it: a folder with its trailing "/" and a name,
// played and published as their concatenation.
struct SoundPath {
    std::string folder;
    std::string name;
};

// Splits at the last "/": the folder keeps it, the name is the rest. A path
// without any "/" gives both empty.
SoundPath SplitSoundPath(const std::string& path);

// Plays folder + name once through `wave` (nothing for an empty name).
void PlaySound(CWave& wave, const SoundPath& sound);

// The sound chooser. The first time it starts in the file browser's folder
// and remembers that folder; later it opens in the folder of the last sound
// chosen. False when cancelled (or nothing usable was chosen).
bool ChooseSoundFile(QWidget* parent, SoundPath& chosen);

// The entry dialog's "...": the same dialog without the remembered start.
bool ChooseSoundFilePlain(QWidget* parent, SoundPath& chosen);

// Where the first chooser starts: the file browser's selected folder.
void SetSoundBrowserFolder(std::function<std::string()> folder);
// The remembered sound folder ("" until the chooser first ran).
std::string RememberedSoundFolder();
void ForgetSoundFolder();

// Replaces the file dialog (tests): called with the folder to open in and
// the initial name, returns the chosen path or "" for Cancel. Empty
// restores the real dialog.
using SoundFileDialog = std::function<QString(const QString& folder, const QString& initialName)>;
void SetSoundFileDialog(SoundFileDialog dialog);
