#pragma once
// "Image Information": text, URL, display time and sound of one entry.
// Given plain values, hands them back on OK; the sound's folder is the one
// it came with unless "..." chose another.

#include "warble/Wave.h"

#include <QDialog>

#include <string>

class CHoverButton;
class QLineEdit;
class QPushButton;

class CImageInfoDlg : public QDialog {
    Q_OBJECT
public:
    explicit CImageInfoDlg(QWidget* parent = nullptr);

    CWave m_wave;
    std::string m_text;
    int m_time = 0;
    std::string m_url;
    std::string m_audioName;
    std::string m_audioFolder; // with trailing "/"

    // Shows the values set above; call before exec().
    void ShowFields();

    QLineEdit* TextEdit() const { return m_textEdit; }
    QLineEdit* UrlEdit() const { return m_urlEdit; }
    QLineEdit* TimeEdit() const { return m_timeEdit; }
    QLineEdit* AudioEdit() const { return m_audioEdit; }
    QPushButton* BrowseButton() const { return m_browse; }
    CHoverButton* PlayButton() const { return m_play; }

    void OnBrowse();
    void OnPlay();
    void accept() override;

private:
    void ReadFields();

    QLineEdit* m_textEdit = nullptr;
    QLineEdit* m_urlEdit = nullptr;
    QLineEdit* m_timeEdit = nullptr;
    QLineEdit* m_audioEdit = nullptr;
    QPushButton* m_browse = nullptr;
    CHoverButton* m_play = nullptr;
};
