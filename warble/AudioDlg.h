#pragma once
// CAudioDlg: the open-file dialog with sound preview. Beside the usual file
// controls it has the "Hearing" and "Loop" check boxes and a read-only box
// with what the selected file's header says; with Hearing on, the selection
// plays as it changes. AudioFileOpen runs it for one sound file.
//
// Strings cross the boundary as std::string (UTF-8), or QString where the
// caller is Qt code anyway.

#include "warble/WarbleExport.h"

#include <QFileDialog>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>

class CWave;
class QCheckBox;

// File dialog flags, numbered as the original platform numbered them. Those
// without a meaning here are accepted and ignored.
constexpr unsigned long kOfnHideReadOnly = 0x4;
constexpr unsigned long kOfnNoChangeDir = 0x8;
constexpr unsigned long kOfnEnableHook = 0x20;
constexpr unsigned long kOfnEnableTemplate = 0x40;
constexpr unsigned long kOfnPathMustExist = 0x800;
constexpr unsigned long kOfnFileMustExist = 0x1000;
constexpr unsigned long kOfnExplorer = 0x80000;

class WARBLE_API CAudioDlg : public QFileDialog {
    Q_OBJECT
public:
    // `filter` is "description|patterns|...||", patterns separated by ';'.
    CAudioDlg(int openFileDialog, const char* defaultExt, const char* fileName,
              unsigned long flags, const char* filter, QWidget* parent);
    ~CAudioDlg() override;

    // Notifications of the file dialog; OnInitDone runs when it is first shown.
    virtual void OnInitDone();
    virtual void OnFileNameChange();
    void OnCheckPreview();
    void OnCheckLoop();
    void OnDestroy();

    // The state, for the caller.
    QString InfoText() const { return m_infoEdit->toPlainText(); }
    QString LastPath() const { return m_lastPath; }
    CWave* Wave() const { return m_wave.get(); }
    QCheckBox* PreviewCheck() const { return m_previewCheck; }
    QCheckBox* LoopCheck() const { return m_loopCheck; }

protected:
    WARBLE_LOCAL void showEvent(QShowEvent* event) override;
    WARBLE_LOCAL void done(int result) override;

private:
    WARBLE_LOCAL void SetInfo(const std::string& text);

    QString m_lastPath;
    QPlainTextEdit* m_infoEdit = nullptr;
    std::unique_ptr<CWave> m_wave;
    QCheckBox* m_previewCheck = nullptr;
    QCheckBox* m_loopCheck = nullptr;
    int m_preview = 0;
    int m_loop = 0;
    QString m_currentPath;   // the selection the dialog reported last
    bool m_initDone = false;
};

// Asks for a sound file; the chosen full path, or "" when cancelled (also
// without a GUI application). The argument is not used.
WARBLE_API std::string AudioFileOpen(const std::string& name);

// "description|patterns|...||" -> Qt name filters ("Audables (*.wav *.gsm)").
// Inside the library only.
WARBLE_LOCAL QStringList AudioFilterList(const char* filter);
