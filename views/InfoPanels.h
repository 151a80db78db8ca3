#pragma once
// The information panels of the composition view's panel host: the
// selected entry's text, link, time and sound (with Select... and a play
// button), or for a panorama its camera and distortion. Every change is
// written into the selected entry at once.

#include <QWidget>

#include <memory>
#include <string>

class CHoverButton;
class CVesperAuthorDoc;
class CWave;
class QComboBox;
class QLineEdit;
class QPushButton;

class ItemInfoPanel : public QWidget {
    Q_OBJECT
public:
    explicit ItemInfoPanel(CVesperAuthorDoc& doc, QWidget* parent = nullptr);
    ~ItemInfoPanel() override;

    // Fields from the selected entry; Clear() empties them (time "0").
    void Refresh();
    void Clear();

    // Audio Play: toggles playback of the entry's sound; nothing happens
    // when its name or folder is empty. The sound field and Select... are
    // disabled while playing.
    void TogglePlay();
    bool IsPlaying() const { return m_playing; }
    // Audio Select: asks for a sound with the sound chooser and makes it
    // the entry's sound.
    void SelectSound();
    // Makes folder + file (folder with trailing "/") the entry's sound.
    void SetSound(const std::string& folder, const std::string& file);

    QLineEdit* TextEdit() const { return m_text; }
    QLineEdit* UrlEdit() const { return m_url; }
    QLineEdit* TimeEdit() const { return m_time; }
    QLineEdit* AudioEdit() const { return m_audio; }
    QPushButton* SelectButton() const { return m_select; }
    CHoverButton* PlayButton() const { return m_play; }

private:
    void StopPlaying();

    CVesperAuthorDoc& m_doc;
    QLineEdit* m_text;
    QLineEdit* m_url;
    QLineEdit* m_time;
    QLineEdit* m_audio;
    QPushButton* m_select;
    CHoverButton* m_play;
    std::unique_ptr<CWave> m_player;
    bool m_playing = false;
    bool m_loading = false;
    bool m_editing = false;
};

class PanoramaInfoPanel : public QWidget {
    Q_OBJECT
public:
    explicit PanoramaInfoPanel(CVesperAuthorDoc& doc, QWidget* parent = nullptr);

    void Refresh();
    void Clear();
    // The distortion field's check: a number in [0, 1], else the message.
    bool CheckDistortion();

    QComboBox* CameraBox() const { return m_camera; }
    QLineEdit* DistortionEdit() const { return m_distortion; }

private:
    CVesperAuthorDoc& m_doc;
    QComboBox* m_camera;
    QLineEdit* m_distortion;
    bool m_loading = false;
};
