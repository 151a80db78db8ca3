#pragma once
// The sound part of the item panel: the sound name field, "Select...", the
// play/stop toggle and drops of a sound file. While a sound plays the name
// field and "Select..." are disabled.

#include "warble/Wave.h"

#include <QObject>

#include <string>

class CHoverButton;
class CVesperAuthorDoc;
class QLineEdit;
class QMimeData;
class QPushButton;

class CItemSoundControls : public QObject {
    Q_OBJECT
public:
    // The controls stay the panel's; this object only drives them.
    CItemSoundControls(QLineEdit* name, QPushButton* select, CHoverButton* play, QObject* parent = nullptr);

    void SetDocument(CVesperAuthorDoc* doc) { m_doc = doc; }
    bool IsPlaying() const { return m_playing != 0; }

    // Shows the current entry's sound name.
    void ShowCurrent();
    // The name field was edited: the entry takes the name (and, without a
    // folder yet, the program's working folder).
    void OnNameEdited(const QString& text);
    void OnSelect();
    void OnPlay();
    void StopPlaying();
    // A drop on the panel; true when it gave the entry its sound.
    bool Drop(const QMimeData* mime);

private:
    void SetPlayingLook(bool playing);

    CVesperAuthorDoc* m_doc = nullptr;
    CWave m_wave;
    std::string m_audioFolder, m_audioName, m_shownName;
    int m_playing = 0;
    QLineEdit* m_name;
    QPushButton* m_select;
    CHoverButton* m_play;
};
