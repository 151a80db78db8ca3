// vesper-cli new KIND PROJECT.vsr [--time N] FILE...
#include "cli/CliArgs.h"
#include "cli/CliContext.h"

#include "common/Paths.h"
#include "document/VesperAuthorDoc.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

namespace vesper::cli {
namespace {

constexpr const char* kUsage = "new KIND PROJECT.vsr [--time N] FILE...";

// Takes the messages of the decoding workers and drops them: a picture that
// fails there is loaded again when its entry is added, and that load shows
// its message once, in order, on the main thread.
class SilentPrompt : public IUserPrompt {
public:
    PromptAnswer Message(const std::string&, PromptButtons, PromptIcon, const std::string&) override
    {
        return PromptAnswer::Cancel;
    }
};

// Decodes the pictures of many files on every core before the entries are
// added one by one in order: adding stays exactly as it is, only the slow
// part (decoding, shrinking, the thumbnail) runs side by side. The JPEG
// reader reports a broken file in a message, so the workers run under a
// prompt that keeps quiet.
class PicturePrefetch {
public:
    explicit PicturePrefetch(const std::vector<std::string>& paths)
    {
        for (const std::string& p : paths)
            if (IsPictureFile(p))
                m_paths.push_back(p);
        m_results.resize(m_paths.size());
        unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        unsigned workers = static_cast<unsigned>(std::min<size_t>(cores, m_paths.size()));
        if (workers < 2)
            return; // one picture: nothing to overlap
        SilentPrompt silent;
        ScopedUserPrompt quiet(silent);
        std::atomic<size_t> next{0};
        std::vector<std::thread> threads;
        for (unsigned w = 0; w < workers; ++w)
            threads.emplace_back([&] {
                for (size_t i; (i = next++) < m_paths.size();)
                    m_results[i] = LoadPictureWithPixDib(m_paths[i], MediaImage, 100, 100);
            });
        for (std::thread& t : threads)
            t.join();
        for (size_t i = 0; i < m_paths.size(); ++i)
            if (m_results[i].ok)
                m_ready.emplace(m_paths[i], i);
    }

    // Installs a loader that hands out each prefetched picture once (for the
    // document's own thumbnail box) and loads anything else as usual.
    void Install()
    {
        CVesperAuthorDoc::SetPictureLoader([this](const std::string& path, int media, int w, int h) {
            auto it = m_ready.find(path);
            if (it == m_ready.end() || media != MediaImage || w != 100 || h != 100) {
                CVesperAuthorDoc::LoadedPicture p = LoadPictureWithPixDib(path, media, w, h);
                if (!p.ok)
                    lastFailed = path;
                return p;
            }
            CVesperAuthorDoc::LoadedPicture p = std::move(m_results[it->second]);
            m_ready.erase(it);
            return p;
        });
    }
    std::string lastFailed; // the last picture that did not load
    ~PicturePrefetch() { CVesperAuthorDoc::SetPictureLoader(nullptr); }

private:
    std::vector<std::string> m_paths;
    std::vector<CVesperAuthorDoc::LoadedPicture> m_results;
    std::map<std::string, size_t> m_ready;
};

// "File types does not match!" and "The selected file path is invalid."
// name no file: say which one.
void ExplainRefusal(const std::string& message, const CVesperAuthorDoc& doc,
                    const std::string& path, const std::string& failedPicture)
{
    if (message == "File types does not match!" && doc.GetItemCount() > 0) {
        const std::string first = doc.GetItemFile(0);
        Note(path + ": the project's first picture is " + first + ", and all its pictures must be " +
             (HasEndingNoCase(first, ".gif") ? "GIF" : "JPEG") + " pictures");
    } else if (message == "The selected file path is invalid.") {
        const std::string& bad = failedPicture.empty() ? path : failedPicture;
        Note(bad + (FileExists(bad) ? ": cannot be read as a picture" : ": no such file"));
    }
}

// Adding skips a sound in a slide show, banner or motion project without a
// word; the user meant it for something, so say where it belongs.
void ExplainSkippedSound(int kind, const std::string& project, int entries, const std::string& path)
{
    if (kind == Motion) {
        Note(path + " was not added: a motion page plays one background sound; give it with\n"
             "  vesper-cli edit " + project + " --background-sound " + path);
        return;
    }
    // The picture given just before the sound is the likely one it belongs to.
    const std::string entry = entries > 0 ? std::to_string(entries) : std::string("N");
    Note(path + " was not added: a " + (kind == Banner ? "banner" : "slide show") +
         " takes a sound per picture; give it to an entry with\n"
         "  vesper-cli edit " + project + " --entry " + entry + " --sound " + path);
}

} // namespace

int CmdNew(CliContext& ctx)
{
    if (ctx.args.size() < 2)
        return Usage(kUsage);
    const int kind = ParseKind(ctx.args[0]);
    if (kind == NoKind)
        return Usage(kUsage);
    const std::string project = ctx.args[1];
    if (!HasEndingNoCase(project, ".vsr")) {
        ShowMessage("You choosed an invalid project file.\nPlease choose a file whose extension is \"vsr\".");
        return kExitFailed;
    }

    bool haveTime = false;
    int time = 0;
    std::vector<std::string> files;
    for (size_t i = 2; i < ctx.args.size(); ++i) {
        if (ctx.args[i] == "--time") {
            if (i + 1 >= ctx.args.size() || !ParseInt(ctx.args[i + 1], time))
                return Usage(kUsage);
            haveTime = true;
            ++i;
        } else if (ctx.args[i].size() > 2 && ctx.args[i].compare(0, 2, "--") == 0) {
            // A mistyped option would otherwise become an entry ("./--x"
            // still names such a file).
            return Usage(kUsage);
        } else {
            files.push_back(ctx.args[i]);
        }
    }

    std::vector<std::string> paths;
    for (const std::string& f : files)
        paths.push_back(AbsolutePath(f));
    PicturePrefetch prefetch(paths);
    prefetch.Install();

    CVesperAuthorDoc doc;
    doc.OnNewDocument(kind);
    for (const std::string& path : paths) {
        std::string dir, name;
        SplitPath(path, dir, name);
        const int shown = ctx.prompt.messageCount;
        const int added = doc.AddItem(dir, name);
        if (ctx.prompt.messageCount > shown)
            ExplainRefusal(ctx.prompt.lastMessage, doc, path, prefetch.lastFailed);
        else if (!added && IsSoundFile(name))
            ExplainSkippedSound(kind, project, doc.GetItemCount(), path);
    }
    // A file that could not be added has shown its message: nothing is saved.
    if (ctx.prompt.messageCount > 0)
        return kExitFailed;
    if (haveTime) {
        for (int i = 0; i < doc.GetItemCount(); ++i) {
            doc.m_items[static_cast<size_t>(i)]->m_time = time;
            doc.m_timeSliders[static_cast<size_t>(i)].SetPos(time);
        }
    }
    if (!doc.OnSaveDocument(AbsolutePath(project)))
        return kExitFailed;
    return kExitOk;
}

} // namespace vesper::cli
