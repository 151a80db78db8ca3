#include "cli/CliContext.h"

#include "common/Paths.h"
#include "document/VesperAuthorDoc.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>

// The process environment, passed unchanged to the spawned browser.
extern char** environ;

namespace vesper::cli {

// Returns the exit status so that a command can simply `return Usage(...)`.
int Usage(const char* line)
{
    std::fprintf(stderr, "usage: vesper-cli [--home DIR] %s\n", line);
    return kExitUsage;
}

void Note(const std::string& text)
{
    std::fprintf(stderr, "vesper-cli: %s\n", text.c_str());
}

// Only picture entries whose picture is not loaded are reported, numbered from 1. Each line says
// whether the file is missing or merely unreadable.
void ExplainUnloadedPictures(const CVesperAuthorDoc& doc)
{
    for (int i = 0; i < doc.GetItemCount(); ++i) {
        const CProjectItem* item = doc.GetItem(i);
        if (item->m_media != MediaImage || item->m_picture)
            continue;
        const std::string path = item->m_dir + item->m_file;
        Note("entry " + std::to_string(i + 1) + ": " + path +
             (FileExists(path) ? ": cannot be read as a picture" : ": no such file"));
    }
}

// On a filesystem error the path is returned as given. lexically_normal works only on the text,
// removing "." and ".." without resolving links: "a/../b.vsr" run from /home/u becomes
// "/home/u/b.vsr".
std::string AbsolutePath(const std::string& path)
{
    if (path.empty())
        return path;
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

PromptAnswer TerminalPrompt::Message(const std::string& text, PromptButtons buttons,
                                     PromptIcon, const std::string&)
{
    // A progress line is still on screen, so it is ended first and the message starts on a line of
    // its own.
    if (m_drawn) {
        std::fputc('\n', stderr);
        m_drawn = false;
    }
    std::fprintf(stderr, "%s\n", text.c_str());
    ++messageCount;
    lastMessage = text;
    // A plain Ok box always answers Ok. The other kinds get the affirmative button when `yes` is
    // set, else No or Cancel.
    switch (buttons) {
    case PromptButtons::Ok: return PromptAnswer::Ok;
    case PromptButtons::OkCancel: return yes ? PromptAnswer::Ok : PromptAnswer::Cancel;
    case PromptButtons::YesNo: return yes ? PromptAnswer::Yes : PromptAnswer::No;
    case PromptButtons::YesNoCancel: return yes ? PromptAnswer::Yes : PromptAnswer::Cancel;
    }
    return PromptAnswer::Cancel;
}

bool TerminalPrompt::AskExistingFiles(const std::string& question,
                                      const std::vector<std::string>& files)
{
    // With `yes` only the number of files is printed. Without it, the files and the question are
    // listed and the answer is false.
    if (yes) { // answered on the command line: say what it means instead
        const size_t n = files.size();
        std::fprintf(stderr, n == 1 ? "Overwriting %zu file that exists on the server.\n"
                                    : "Overwriting %zu files that exist on the server.\n", n);
        return true;
    }
    for (const std::string& f : files)
        std::fprintf(stderr, "%s\n", f.c_str());
    std::fprintf(stderr, "%s\n", question.c_str());
    return yes;
}

// This resets the range and the position but keeps the last text, and draws nothing until the next
// range, position or text arrives.
void TerminalPrompt::ProgressBegin(const std::string&) { m_low = m_high = m_pos = 0; }
void TerminalPrompt::ProgressRange(long long low, long long high) { m_low = low; m_high = high; DrawProgress(); }
void TerminalPrompt::ProgressPos(long long pos) { m_pos = pos; DrawProgress(); }
void TerminalPrompt::ProgressText(const std::string& text) { m_text = text; DrawProgress(); }

void TerminalPrompt::ProgressEnd()
{
    if (m_drawn)
        std::fputc('\n', stderr);
    m_drawn = false;
}

// An unset or empty variable counts as no passphrase and returns false.
bool TerminalPrompt::AskPassphrase(const std::string&, std::string& passphrase)
{
    const char* given = std::getenv("VESPER_SSH_PASSPHRASE");
    passphrase = given ? given : "";
    return !passphrase.empty();
}

void TerminalPrompt::OpenUrl(const std::string& url)
{
    // The browser's chatter goes to standard error: standard output carries
    // only what the command prints.
    char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, descriptor 1 becomes a copy of 2.
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
    pid_t pid = 0;
    // A browser that cannot be started leaves only a line on standard error; the command goes on.
    if (posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv, environ) != 0)
        std::fprintf(stderr, "vesper-cli: cannot start a browser for %s\n", url.c_str());
    posix_spawn_file_actions_destroy(&actions);
}

void TerminalPrompt::DrawProgress()
{
    if (!progressOnTerminal)
        return;
    // The position is worked out as a percentage of the range: low 0, high 200 and pos 50 give 25.
    // An empty or inverted range shows 0%, and the result is clamped to 0..100.
    long long span = m_high - m_low;
    int percent = span > 0 ? static_cast<int>((m_pos - m_low) * 100 / span) : 0;
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;
    // "\r" returns to the start of the line and ESC[K clears it, so each draw replaces the last.
    // The detail follows after two spaces only when it is set.
    std::fprintf(stderr, "\r\033[K%3d%% %s%s%s", percent, m_text.c_str(), detail.empty() ? "" : "  ",
                 detail.c_str());
    std::fflush(stderr);
    m_drawn = true;
}

} // namespace vesper::cli
