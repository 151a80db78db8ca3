/*
 * Keeps the prompt in force as a global pointer that starts out at a standard-error prompt. A
 * per-thread pointer, when set, is preferred by UserPrompt(). The two scoped classes each save the
 * pointer they replace and put it back on destruction, so nested scopes must end in reverse order.
 */
#include "common/UserPrompt.h"

#include <cstdio>

namespace vesper {
namespace {

// Without a front end: messages on standard error, questions answered with
// the answer that changes nothing.
class StderrPrompt final : public IUserPrompt {
public:
    PromptAnswer Message(const std::string& text, PromptButtons buttons,
                         PromptIcon, const std::string&) override
    {
        std::fprintf(stderr, "%s\n", text.c_str());
        switch (buttons) {
        case PromptButtons::Ok: return PromptAnswer::Ok;
        case PromptButtons::OkCancel: return PromptAnswer::Cancel;
        case PromptButtons::YesNo: return PromptAnswer::No;
        case PromptButtons::YesNoCancel: return PromptAnswer::Cancel;
        }
        // Reached only for a value outside the four enumerators.
        return PromptAnswer::Cancel;
    }
};

StderrPrompt g_stderrPrompt;
IUserPrompt* g_prompt = &g_stderrPrompt;
thread_local IUserPrompt* t_threadPrompt = nullptr;

} // namespace

IUserPrompt& UserPrompt() { return t_threadPrompt ? *t_threadPrompt : *g_prompt; }

void MessageLog::Replay() const
{
    // UserPrompt() is looked up for each entry, so the replay goes wherever that lookup leads on
    // the calling thread.
    for (const Entry& e : entries)
        UserPrompt().Message(e.text, e.buttons, e.icon, e.caption);
}

ScopedThreadPrompt::ScopedThreadPrompt(IUserPrompt& log) : m_previous(t_threadPrompt)
{
    t_threadPrompt = &log;
}

ScopedThreadPrompt::~ScopedThreadPrompt() { t_threadPrompt = m_previous; }

void SetUserPrompt(IUserPrompt* prompt) { g_prompt = prompt ? prompt : &g_stderrPrompt; }

ScopedUserPrompt::ScopedUserPrompt(IUserPrompt& prompt) : m_previous(g_prompt)
{
    g_prompt = &prompt;
}

ScopedUserPrompt::~ScopedUserPrompt() { g_prompt = m_previous; }

} // namespace vesper
