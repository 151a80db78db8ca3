/*
 * Builds the local preview. OnPreview checks that the document can produce a page, writes the
 * preview page into the emptied temporary folder, copies every job file except the page beside it,
 * and then gives the browser the page's path or its served address. CopyPreviewFiles walks the
 * same JobFilesOf list that publishing uses, converting sounds first. It stops at the first
 * failure or at a cancel, and records a cancel in m_cancelled so that OnPreview can return without
 * a message.
 */
#include "publish/PreviewJob.h"

#include "common/Paths.h"
#include "common/TextFile.h"
#include "common/UserPrompt.h"
#include "document/VesperAuthorDoc.h"
#include "pagegen/PageJoin.h"
#include "pagegen/PageWriter.h"
#include "publish/JobFiles.h"
#include "publish/PreviewServer.h"
#include "publish/ServerConfig.h"

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace vesper {
namespace {

constexpr const char* kNotFinished = "\nThe preview task will not be finished successfully.";

// Archives name the failing file. The background sound and pictures each have their own message.
// All sound roles and the page fall through to the audio message, though the copy loop never
// reaches the page.
std::string CopyFailure(const JobFile& file)
{
    switch (file.role) {
    case JobFileRole::Archive:
        return "Failed to copy the following file. Finishing the job.\n" + file.name;
    case JobFileRole::BackgroundSound:
        return std::string("Failed to copy the background audio file.") + kNotFinished;
    case JobFileRole::Picture:
    case JobFileRole::PanoramaImage:
        return std::string("Failed to copy the image files.") + kNotFinished;
    case JobFileRole::EntrySound:
    case JobFileRole::PanoramaSound:
    case JobFileRole::AudioEntry:
    case JobFileRole::Page:
        break;
    }
    return std::string("Failed to copy the audio files.") + kNotFinished;
}

// Removes the folder's files, leaving sub-folders and their contents.
void RemoveFiles(const std::string& folder)
{
    std::error_code ec;
    // The error_code overloads keep a missing or unreadable folder from throwing; the loop simply
    // ends.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        // A separate error code per entry, so a file that cannot be removed does not end the loop.
        if (!it->is_directory(kind))
            fs::remove(it->path(), kind);
    }
}

} // namespace

bool MakeWritable(const std::string& path)
{
    struct stat st{};
    // Keeps the existing permission bits and adds owner read and write; a failing stat or a
    // failing chmod both lead to the message.
    if (::stat(path.c_str(), &st) != 0 || ::chmod(path.c_str(), (st.st_mode & 07777) | S_IRUSR | S_IWUSR) != 0) {
        ShowMessage("Failed to change the file writable\nPlease change the file attribute manually.");
        return false;
    }
    return true;
}

CPreviewJob::CPreviewJob(CVesperAuthorDoc& doc) : m_doc(doc) {}

std::string CPreviewJob::PreviewFolder() { return TempDir() + kTestDirName + "/"; }

std::string CPreviewJob::PreviewPagePath() const
{
    const KindJobRules* rules = JobRulesOf(m_doc.m_kind);
    return rules ? PreviewFolder() + rules->previewPage : std::string();
}

std::string CPreviewJob::PageAddress() const
{
    const KindJobRules* rules = JobRulesOf(m_doc.m_kind);
    // Falls back to the file path when no server is set or the server is not running.
    if (rules && m_server && m_server->IsRunning())
        return m_server->AddressOf(rules->previewPage);
    return PreviewPagePath();
}

bool CPreviewJob::WritePreviewPage()
{
    const std::string folder = PreviewFolder();
    // Emptied before anything is written, so no file of an earlier project stays beside the new
    // page.
    RemoveFiles(folder);
    ::mkdir(folder.c_str(), 0700); // an existing folder is no error
    const char* templateFile = TemplateFileOf(m_doc.m_kind);
    if (!templateFile)
        return false;

    // The published page's shape: template, three line feeds, fragment.
    std::string templateBytes;
    ReadFileBytes(ProgramDir() + templateFile, templateBytes); // missing: contributes nothing
    const std::string page = FromCrLf(templateBytes) + "\n\n\n" + FragmentOfKind(m_doc, PageLayout::Flat);
    return WriteTextFile(PreviewPagePath(), page);
}

bool CPreviewJob::CopyPreviewFiles()
{
    // Reset on each run, so Cancelled reflects only this copy.
    m_cancelled = false;
    const KindJobRules* rules = JobRulesOf(m_doc.m_kind);
    if (!rules)
        return false;
    // Only kinds whose rules set timeCheck require a display time on every entry.
    if (rules->timeCheck && !m_doc.AllTimesSet()) {
        ShowMessage("Some Time properties were not set!\nPlease select time properties.");
        return false;
    }
    IUserPrompt& ui = UserPrompt();
    const std::string folder = PreviewFolder();
    for (const JobFile& file : JobFilesOf(m_doc)) {
        if (file.role == JobFileRole::Page)
            continue; // the preview writes its own page
        std::string used = file.localFile;
        // Names come from the project: none may write outside the folder.
        bool ok = IsPlainFileName(file.name) &&
                  (!file.sound || ConvertSound(file.localDir, file.localFile, used));
        const std::string source = file.localDir + used;
        const std::string target = folder + file.name;
        if (ok) {
            if (onFile)
                onFile({file.name, source, LocalFileSize(source)});
            std::error_code ec;
            // A missing source or a directory fails here; an existing target is overwritten.
            ok = fs::is_regular_file(source, ec) &&
                 fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
        }
        if (!ok) {
            ShowMessage(CopyFailure(file));
            return false;
        }
        // The result is not checked: a copy that stays read-only shows a message but still counts
        // as copied.
        MakeWritable(target);
        ui.Pump();
        // Cancel is checked after each file, so the file just copied stays in the folder.
        if (ui.ProgressCancelled()) {
            m_cancelled = true;
            return false;
        }
    }
    return true;
}

bool CPreviewJob::OnPreview(bool openBrowser)
{
    // A panorama page needs a picture as much here as for publishing.
    if (!CanWritePage(m_doc)) {
        ShowMessage("You have no file selected.");
        return false;
    }
    m_doc.CopyIncludedFromBoxes();

    IUserPrompt& ui = UserPrompt();
    ui.BeginWait();
    // The page write's result is not checked; a failed write shows up later when the page cannot
    // be opened.
    WritePreviewPage();
    RefreshHtmlText(m_doc);
    const bool copied = CopyPreviewFiles();
    if (m_cancelled) { // the user stopped it: no page, no failure to report
        ui.EndWait();
        return false;
    }
    if (!copied) {
        ui.EndWait();
        ShowMessage("Failed to publish for test.");
        return false;
    }
    const std::string page = PreviewPagePath();
    // Opened for update only to confirm the page exists and can be written to.
    std::FILE* f = std::fopen(page.c_str(), "r+");
    if (f) {
        std::fclose(f);
        if (openBrowser)
            ui.OpenUrl(PageAddress());
    } else {
        ShowMessage("Can not fine the html file. : \n" + page);
    }
    ui.EndWait();
    // True only when the page could be opened, whether or not a browser was started.
    return f != nullptr;
}

} // namespace vesper
