#pragma once
// What every vesper-cli command gets: its arguments after the command word
// and the terminal prompt that stands in for the program's message boxes.

#include "common/UserPrompt.h"

#include <string>
#include <vector>

class CVesperAuthorDoc;

namespace vesper::cli {

enum ExitStatus { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

// Messages go to standard error, one per line, exactly as the user would
// have seen them. Questions get the answer given on the command line
// (`yes`), else the answer that changes nothing.
class TerminalPrompt : public IUserPrompt {
public:
    bool yes = false;
    bool progressOnTerminal = false;   // draw the progress line on stderr
    int messageCount = 0;              // message boxes shown so far
    std::string lastMessage;           // text of the last one

    PromptAnswer Message(const std::string& text, PromptButtons buttons,
                         PromptIcon icon, const std::string& caption) override;
    bool AskExistingFiles(const std::string& question,
                          const std::vector<std::string>& files) override;
    void ProgressBegin(const std::string& title) override;
    void ProgressRange(long long low, long long high) override;
    void ProgressPos(long long pos) override;
    void ProgressText(const std::string& text) override;
    void ProgressEnd() override;
    void OpenUrl(const std::string& url) override; // xdg-open, not waited for
    // Never asks on the terminal: VESPER_SSH_PASSPHRASE, when set.
    bool AskPassphrase(const std::string& prompt, std::string& passphrase) override;

    std::string detail;                // shown after the progress text (file, bytes)

private:
    void DrawProgress();
    long long m_low = 0, m_high = 0, m_pos = 0;
    std::string m_text;
    bool m_drawn = false;
};

struct CliContext {
    std::vector<std::string> args;   // after the command word
    TerminalPrompt prompt;
};

// Prints "usage: ..." to standard error and returns kExitUsage.
int Usage(const char* line);

// Absolute form of a path given on the command line ("" stays "").
std::string AbsolutePath(const std::string& path);

// Opens PROJECT.vsr without decoding pictures: each picture that is not a
// readable file gets "The selected file path is invalid." as opening shows
// it. False after the system's message when the project cannot be opened.
bool OpenProjectCheckingPictures(CVesperAuthorDoc& doc, const std::string& path);

// The same for the publish and preview jobs, which also convert ".wav"
// sounds with the audio library's codec part.
bool OpenProjectForJob(CVesperAuthorDoc& doc, const std::string& path);

// One project name and any of the given flags, in any order; each flag
// found sets its bool. False for anything else (a usage error).
struct CliFlag {
    const char* name;
    bool* set;
};
bool ParseProjectArgs(const std::vector<std::string>& args, const std::vector<CliFlag>& flags,
                      std::string& project);

// The commands; each returns an ExitStatus.
int CmdNew(CliContext& ctx);
int CmdInfo(CliContext& ctx);
int CmdPage(CliContext& ctx);
int CmdPreview(CliContext& ctx);
int CmdPublish(CliContext& ctx);
int CmdConvert(CliContext& ctx);
int CmdImage(CliContext& ctx);
int CmdEdit(CliContext& ctx);
int CmdHotspot(CliContext& ctx);
int CmdServer(CliContext& ctx);

// A line of the batch tool's own after the system's message, where that
// message alone leaves the user guessing ("vesper-cli: " + text).
void Note(const std::string& text);

// After opening a project that showed "The selected file path is invalid.":
// a line for each picture that did not load.
void ExplainUnloadedPictures(const CVesperAuthorDoc& doc);

} // namespace vesper::cli
