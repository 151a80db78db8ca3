#pragma once
// The program's prompt: the core's message boxes, questions, status text,
// wait cursor, browser launch and progress window, shown with Qt.

#include "common/UserPrompt.h"

#include <QPointer>
#include <functional>

class QProgressDialog;
class QWidget;

class CQtUserPrompt : public vesper::IUserPrompt {
public:
    CQtUserPrompt();
    ~CQtUserPrompt() override;

    // Parent of the boxes and the window whose status text is set.
    void SetParentWindow(QWidget* window) { m_parent = window; }
    void SetStatusSink(std::function<void(const QString&)> sink) { m_status = std::move(sink); }

    vesper::PromptAnswer Message(const std::string& text, vesper::PromptButtons buttons,
                                 vesper::PromptIcon icon, const std::string& caption) override;
    bool AskExistingFiles(const std::string& question, const std::vector<std::string>& files) override;
    bool AskPassphrase(const std::string& prompt, std::string& passphrase) override;
    void SetStatusText(const std::string& text) override;
    void BeginWait() override;
    void EndWait() override;
    void OpenUrl(const std::string& url) override;
    void ProgressBegin(const std::string& title) override;
    void ProgressRange(long long low, long long high) override;
    void ProgressPos(long long pos) override;
    void ProgressText(const std::string& text) override;
    bool ProgressCancelled() override;
    void ProgressEnd() override;
    void Pump() override;

private:
    QPointer<QWidget> m_parent;
    std::function<void(const QString&)> m_status;
    QProgressDialog* m_progress = nullptr;
    long long m_low = 0, m_high = 100;
    int m_waits = 0;
};
