#pragma once
// A prompt for tests: records everything the core shows and answers
// questions from a script. Header-only so any test target can use it.

#include "common/UserPrompt.h"

#include <deque>
#include <string>
#include <vector>

namespace vesper {

class RecordingPrompt : public IUserPrompt {
public:
    std::vector<std::string> messages;       // texts of message boxes, in order
    std::vector<std::string> captions;       // their captions
    std::vector<std::string> statusTexts;
    std::vector<std::string> openedUrls;
    std::vector<std::string> progressTexts;
    std::vector<std::vector<std::string>> existingFileLists;
    std::deque<PromptAnswer> answers;        // next answers to questions
    bool overwriteExisting = true;           // answer of AskExistingFiles
    bool cancelProgress = false;             // ProgressCancelled() result
    long long progressLow = 0, progressHigh = 0, progressPos = 0;
    int pumps = 0;

    PromptAnswer Message(const std::string& text, PromptButtons buttons,
                         PromptIcon, const std::string& caption) override
    {
        messages.push_back(text);
        captions.push_back(caption);
        if (!answers.empty()) {
            PromptAnswer a = answers.front();
            answers.pop_front();
            return a;
        }
        switch (buttons) {
        case PromptButtons::Ok: return PromptAnswer::Ok;
        case PromptButtons::OkCancel: return PromptAnswer::Ok;
        case PromptButtons::YesNo:
        case PromptButtons::YesNoCancel: return PromptAnswer::Yes;
        }
        return PromptAnswer::Ok;
    }
    bool AskExistingFiles(const std::string&, const std::vector<std::string>& files) override
    {
        existingFileLists.push_back(files);
        return overwriteExisting;
    }
    void SetStatusText(const std::string& text) override { statusTexts.push_back(text); }
    void OpenUrl(const std::string& url) override { openedUrls.push_back(url); }
    void ProgressRange(long long low, long long high) override { progressLow = low; progressHigh = high; }
    void ProgressPos(long long pos) override { progressPos = pos; }
    void ProgressText(const std::string& text) override { progressTexts.push_back(text); }
    bool ProgressCancelled() override { return cancelProgress; }
    void Pump() override { ++pumps; }
};

} // namespace vesper
