#pragma once
// The one road from the toolkit-free core to the user. The core never shows
// anything itself: message boxes, questions, status texts, the progress
// window, the wait cursor and the browser launch all go through the
// IUserPrompt installed here. The GUI implements it with Qt, vesper-cli with
// the terminal, the tests with a recorder (RecordingPrompt.h).
//
// New operations get a default body so that every implementation keeps
// building; the default of a question is the safe answer.

#include <string>
#include <vector>

namespace vesper {

enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class PromptAnswer { Ok, Cancel, Yes, No };
enum class PromptIcon { None, Information, Warning, Error, Question };

class IUserPrompt {
public:
    virtual ~IUserPrompt() = default;

    // A modal message box with the system's exact text. `caption` empty
    // means the program's own caption ("Vesper").
    virtual PromptAnswer Message(const std::string& text,
                                 PromptButtons buttons = PromptButtons::Ok,
                                 PromptIcon icon = PromptIcon::None,
                                 const std::string& caption = {}) = 0;

    // The publish job's existing-files question: the files already on the
    // server are listed under `question`. True means overwrite.
    virtual bool AskExistingFiles(const std::string& question,
                                  const std::vector<std::string>& files)
    {
        (void)question; (void)files;
        return false;
    }

    // Asks for a secret (the passphrase of an SSH key file) without showing
    // it. False when none was given.
    virtual bool AskPassphrase(const std::string& prompt, std::string& passphrase)
    {
        (void)prompt; (void)passphrase;
        return false;
    }

    // Status bar text (pane 0).
    virtual void SetStatusText(const std::string& text) { (void)text; }

    // Wait cursor around long blocking work.
    virtual void BeginWait() {}
    virtual void EndWait() {}

    // Opens a page or address in the user's browser.
    virtual void OpenUrl(const std::string& url) { (void)url; }

    // The progress window: shown by ProgressBegin, hidden by ProgressEnd.
    virtual void ProgressBegin(const std::string& title) { (void)title; }
    virtual void ProgressRange(long long low, long long high) { (void)low; (void)high; }
    virtual void ProgressPos(long long pos) { (void)pos; }
    virtual void ProgressText(const std::string& text) { (void)text; }
    virtual bool ProgressCancelled() { return false; }
    // Bytes of the file in flight sent so far, of its whole size.
    virtual void ProgressBytes(long long sent, long long total) { (void)sent; (void)total; }
    virtual void ProgressEnd() {}

    // Lets windows paint and input arrive while the core blocks.
    virtual void Pump() {}
};

// The prompt in force. Never null: until one is installed, messages go to
// standard error and questions get their safe answer.
IUserPrompt& UserPrompt();

// Installs `prompt` (null restores the default). The caller keeps ownership.
void SetUserPrompt(IUserPrompt* prompt);

// Messages raised on a worker thread never reach the front end from there:
// a worker installs a MessageLog for its thread, and the thread that owns
// the front end replays the log afterwards, in the order it needs.
class MessageLog final : public IUserPrompt {
public:
    struct Entry {
        std::string text, caption;
        PromptButtons buttons;
        PromptIcon icon;
    };
    std::vector<Entry> entries;

    PromptAnswer Message(const std::string& text, PromptButtons buttons, PromptIcon icon,
                         const std::string& caption) override
    {
        entries.push_back({text, caption, buttons, icon});
        return buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::Cancel;
    }
    // Shows every logged message through UserPrompt(), oldest first.
    void Replay() const;
};

// Sends this thread's messages to `log` for one scope.
class ScopedThreadPrompt {
public:
    explicit ScopedThreadPrompt(IUserPrompt& log);
    ~ScopedThreadPrompt();
    ScopedThreadPrompt(const ScopedThreadPrompt&) = delete;
    ScopedThreadPrompt& operator=(const ScopedThreadPrompt&) = delete;

private:
    IUserPrompt* m_previous;
};

// Installs a prompt for one scope (tests, the CLI) and restores the old one.
class ScopedUserPrompt {
public:
    explicit ScopedUserPrompt(IUserPrompt& prompt);
    ~ScopedUserPrompt();
    ScopedUserPrompt(const ScopedUserPrompt&) = delete;
    ScopedUserPrompt& operator=(const ScopedUserPrompt&) = delete;

private:
    IUserPrompt* m_previous;
};

// Shorthand for the common case: one plain message box.
inline PromptAnswer ShowMessage(const std::string& text,
                                PromptButtons buttons = PromptButtons::Ok,
                                PromptIcon icon = PromptIcon::None,
                                const std::string& caption = {})
{
    return UserPrompt().Message(text, buttons, icon, caption);
}

} // namespace vesper
