#pragma once
// "Background Audio": the one sound of the whole page. Given the project's
// background sound (name and folder), hands back folder and chosen name on
// OK; "&Delete" empties the name, and OK then empties the folder too.

#include "warble/Wave.h"

#include <QDialog>

#include <string>

class CHoverButton;
class QLineEdit;
class QPushButton;

class CBackgroundAudioDlg : public QDialog {
    Q_OBJECT
public:
    CBackgroundAudioDlg(const std::string& folder, const std::string& name, QWidget* parent = nullptr);

    CWave m_wave;
    std::string m_fileName;   // shown in the name field
    std::string m_folder;     // with trailing "/"
    std::string m_chosenName; // what OK hands back

    QLineEdit* NameEdit() const { return m_edit; }
    QPushButton* SelectButton() const { return m_select; }
    QPushButton* DeleteButton() const { return m_delete; }
    CHoverButton* PlayButton() const { return m_play; }

    void OnSelect();
    void OnPlay();
    void OnDelete();
    void accept() override;

private:
    void ShowFields();
    void ReadFields();

    QLineEdit* m_edit = nullptr;
    QPushButton* m_select = nullptr;
    QPushButton* m_delete = nullptr;
    CHoverButton* m_play = nullptr;
};
