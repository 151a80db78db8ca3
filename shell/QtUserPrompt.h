#pragma once
// The program's prompt: the core's message boxes, questions, status text,
// wait cursor, browser launch and progress window, shown with Qt.

#include "common/UserPrompt.h"

#include <QPointer>
#include <functional>

class CProgressPopup;
class QUrl;
class QWidget;

class CQtUserPrompt : public vesper::IUserPrompt {
public:
    CQtUserPrompt();
    ~CQtUserPrompt() override;

    // Parent of the boxes and the window whose status text is set.
    void SetParentWindow(QWidget* window) { m_parent = window; }
    void SetStatusSink(std::function<void(const QString&)> sink) { m_status = std::move(sink); }
    // What starts the browser (QDesktopServices::openUrl); true when it did.
    void SetUrlOpener(std::function<bool(const QUrl&)> opener) { m_openUrl = std::move(opener); }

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
    void ProgressBytes(long long sent, long long total) override;
    bool ProgressCancelled() override;
    void ProgressEnd() override;
    void Pump() override;

    // The file the job sends next (the publish job's file observer).
    void ProgressFile(const std::string& target, long long bytes);
    CProgressPopup* Progress() const { return m_progress; }

private:
    QPointer<QWidget> m_parent;
    std::function<void(const QString&)> m_status;
    std::function<bool(const QUrl&)> m_openUrl;
    CProgressPopup* m_progress = nullptr;
    long long m_low = 0, m_high = 100;
    int m_waits = 0;
};
