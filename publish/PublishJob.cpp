/*
 * Implements the Publish command, from the dialog's values to the finished upload. OnPublish fills
 * and applies the dialog values. PublishDispatch then runs CheckExistingFiles and, only when that
 * agrees, RunPublish; each logs on with its own connection through LogOnToServer. CUpload does the
 * upload itself: it writes the page files, walks the list JobFilesOf gives, enters the applet,
 * image and HTML directories as the list reaches them, and hands each stretch of the progress bar
 * to the transport. Any failure or cancel logs off and ends in false; only a complete run opens
 * the page in the browser.
 */
#include "publish/PublishJob.h"

#include "common/Paths.h"
#include "common/UserPrompt.h"
#include "document/VesperAuthorDoc.h"
#include "pagegen/PageJoin.h"
#include "pagegen/PageWriter.h"
#include "publish/FtpClient.h"
#include "publish/FtpReply.h"
#include "publish/JobFiles.h"
#include "publish/ServerConfig.h"

#include <memory>
#include <vector>

namespace vesper {
namespace {

constexpr const char* kNoFile = "You have no file selected.";
constexpr const char* kTimesNotSet = "Some Time properties were not set!\nPlease select time properties.";
constexpr const char* kNoLogin = "Userid or password does not exist. Server Login Failure.";
constexpr const char* kLoginFailed = "Server login failure.";
constexpr const char* kNotFinished = "\nThe publish task will not be finished successfully.";
constexpr const char* kOverwrite = "Do you want to overwrite them?";
// Progress bar layout: 0 up to the kind's archiveEnd for archives, archiveEnd to 20 for the
// background sound, 20 to 80 for the entries, and 80 to 100 for the page.
constexpr int kEntriesLow = 20;   // progress: entries fill 20..80
constexpr int kEntriesSpan = 60;
constexpr int kHtmlLow = 80;

std::string RootMissing(const std::string& root)
{
    return "The root path(" + root + ")" + " does not exist.\nPlease check the path.";
}

std::string DirMissing(const std::string& dir) { return dir + " does not exist." + kNotFinished; }

// The server's section of the document's server: where and how to connect
// ("FtpHost" and "FtpPort" when given, else the host of the document's
// server address and the protocol's port; FTP, FTPS or SFTP).
// Connects and logs on; null with the message to show.
std::unique_ptr<IPublishTransport> LogOnToServer(const CVesperAuthorDoc& doc, int timeoutMs, IUserPrompt* progress,
                                                 std::string& message)
{
    // The section named by the document's group and server gives the connection settings. User,
    // password and address come from the document's own fields.
    const ServerValues stored = ReadServerValues(doc.m_group, doc.m_server);
    // This is checked before any connection is made. A missing password only counts when the
    // server needs one.
    if (doc.m_userId.empty() || (doc.m_password.empty() && NeedsPassword(stored))) {
        message = kNoLogin;
        return nullptr;
    }
    std::unique_ptr<IPublishTransport> link = MakeTransport(stored, message);
    if (!link)
        return nullptr;
    link->SetTimeout(timeoutMs);
    // The check for existing files passes no prompt, so it shows no progress.
    if (progress)
        link->AttachProgress(progress, 0, 100);
    const std::string host = stored.ftpHostKey.empty() ? FtpHostFromUrl(doc.m_serverUrl) : stored.ftpHostKey;
    if (link->LogOn(host, stored.Port(), doc.m_userId, doc.m_password))
        return link;
    // The transport's own reason is preferred; the generic text covers a refusal it gave no reason
    // for.
    message = link->LogOnFailure().empty() ? kLoginFailed : link->LogOnFailure();
    return nullptr;
}

std::string ServerDir(const std::string& root, const std::string& dir) { return "/" + root + "/" + dir; }

// Makes every missing level of root/dir, then enters it.
bool EnterDir(IPublishTransport& link, const std::string& root, const std::string& dir)
{
    // The result is not checked here; ChangeDir decides whether the directory can be used.
    EnsureRemotePath(link, root, dir);
    return link.ChangeDir(ServerDir(root, dir));
}

// Progress sub-range of entry i of count: 20 + 60*i/count up to the next,
// worked out in floating point and truncated as the window always has.
int EntryBound(int i, int count)
{
    // Both casts truncate toward zero, so this is 20 plus the whole part of 60*i/count. Entry 1 of
    // 7 gives 20 + 8 = 28, and entry 7 of 7 gives 80.
    return kEntriesLow - static_cast<int>(static_cast<double>(i) / count * -kEntriesSpan);
}

// The message when `file` could not be sent.
std::string TransferFailure(const CVesperAuthorDoc& doc, const KindJobRules& rules,
                            const JobFile& file, const std::string& root)
{
    switch (file.role) {
    case JobFileRole::Archive:
        if (rules.archiveFailure == ArchiveFailure::ClassFiles)
            return std::string("Failed to transfer Class files.") + kNotFinished;
        // The path goes in front of the name only when the kind's rules ask for it and the
        // document uses audio.
        return std::string("Failed to transfer the following file.") + kNotFinished + "\n" +
               (rules.archiveFailure == ArchiveFailure::WithPath && doc.UsesAudio()
                    ? root + "/" + kAppletDirName + "/"
                    : std::string()) +
               file.name;
    case JobFileRole::BackgroundSound:
        return std::string("Failed to transfer the background audio file.") + kNotFinished;
    case JobFileRole::Picture:
    case JobFileRole::PanoramaImage:
        return std::string("Failed to transfer image files.") + kNotFinished;
    case JobFileRole::EntrySound:
    case JobFileRole::PanoramaSound:
        return std::string("Failed to transfer image and audio files.") + kNotFinished;
    case JobFileRole::AudioEntry:
        return std::string("Failed to transfer audio files.") + kNotFinished;
    case JobFileRole::Page:
        return std::string("Failed to transfer HTML files.") + kNotFinished;
    }
    // A role outside the switch gives no message.
    return {};
}

// The fragment into the kind's temporary file, once more for the HTML view,
// then template + fragment into the page file. False when the page file
// cannot be trusted (an older page must not go out in its place).
bool WritePublishedPage(CVesperAuthorDoc& doc)
{
    bool ready = WritePageOfKind(doc);
    // Written this way round so that the HTML view is refreshed even when the kind's file failed.
    ready = RefreshHtmlText(doc) && ready;
    // The join runs only when both steps succeeded.
    return ready && JoinKindPage(doc);
}

// One upload run: the connection, the progress window and the way out.
class CUpload {
public:
    CUpload(CVesperAuthorDoc& doc, const KindJobRules& rules, const FileObserver& onFile, int timeoutMs)
        : m_doc(doc), m_rules(rules), m_onFile(onFile), m_ui(UserPrompt()), m_timeoutMs(timeoutMs)
    {
        m_root = RootDirFromPath(doc.m_rootPath);
    }

    bool Run(bool browse);

private:
    enum class Sent { Ok, Failed, Cancelled };
    Sent Send(const JobFile& file, bool pageReady);
    bool Fail(const std::string& message);
    bool Stop();

    CVesperAuthorDoc& m_doc;
    // m_rules and m_onFile are references, so the rules and the observer must outlive the run, as
    // they do in RunPublish.
    const KindJobRules& m_rules;
    const FileObserver& m_onFile;
    IUserPrompt& m_ui;
    int m_timeoutMs;
    std::unique_ptr<IPublishTransport> m_link;
    std::string m_root;
};

// Ends the job after a failure: progress window away, the message, log off.
// A failure that comes from the user's cancel ends as a cancel.
bool CUpload::Fail(const std::string& message)
{
    // A transfer broken off by the user's cancel also reports failure; checking for the cancel
    // first turns it into a quiet stop.
    if (m_ui.ProgressCancelled())
        return Stop();
    m_ui.ProgressEnd();
    ShowMessage(message);
    // The link may be missing (the logon failed) or already dropped, so logging off depends on
    // both.
    if (m_link && m_link->IsConnected())
        m_link->LogOff();
    return false;
}

// The user cancelled: the block in flight has gone; log off, claim nothing.
bool CUpload::Stop()
{
    m_ui.ProgressEnd();
    if (m_link && m_link->IsConnected())
        m_link->LogOff();
    m_ui.SetStatusText("");
    return false;
}

CUpload::Sent CUpload::Send(const JobFile& file, bool pageReady)
{
    // A cancel between files stops before any work on this file is done.
    if (m_ui.ProgressCancelled())
        return Sent::Cancelled;
    std::string used = file.localFile;
    // A sound may go out as a converted file: `used` then names that file, while the name on the
    // server stays file.name.
    if (file.sound && !ConvertSound(file.localDir, file.localFile, used))
        return Sent::Failed;
    // A page that could not be written fails here, after the other files have gone, so no older
    // page goes out in its place.
    if (file.role == JobFileRole::Page && !pageReady)
        return Sent::Failed;
    // The page name is the user's own setting; every other name comes from
    // the project and must not leave the directory just entered.
    if (file.role != JobFileRole::Page && !IsPlainFileName(file.name))
        return Sent::Failed;
    const std::string local = file.localDir + used;
    // The observer hears of each file before its transfer, with the server path root/dir/name, the
    // local path and the local size.
    if (m_onFile)
        m_onFile({m_root + "/" + JobDirName(m_doc, file.dir) + "/" + file.name, local, LocalFileSize(local)});
    const bool ok = m_link->PutFile(file.name, local);
    // This is checked after the transfer too, so a cancelled transfer counts as cancelled even
    // when PutFile returned true.
    if (m_ui.ProgressCancelled())
        return Sent::Cancelled;
    return ok ? Sent::Ok : Sent::Failed;
}

bool CUpload::Run(bool browse)
{
    // The page files are written before connecting, so they are up to date even when the upload
    // then fails.
    const bool pageReady = WritePublishedPage(m_doc);

    m_ui.SetStatusText("Connecting to Server ...");
    m_ui.ProgressBegin("Progress");
    m_ui.ProgressRange(0, 100);
    m_ui.ProgressText("Connecting to Server ...");

    std::string refused;
    m_link = LogOnToServer(m_doc, m_timeoutMs, &m_ui, refused);
    if (!m_link)
        return Fail(refused);
    // The root must already exist; only the directories below it are made.
    if (!m_link->ChangeDir("/" + m_root))
        return Fail(RootMissing(m_root));

    m_ui.SetStatusText("Sending Class File");
    if (!EnterDir(*m_link, m_root, kAppletDirName))
        return Fail(DirMissing(kAppletDirName));
    m_ui.ProgressText("Class Files");
    // The transport fills 0..archiveEnd as the archive files go.
    m_link->SetProgressRange(0, m_rules.archiveEnd);

    const std::vector<JobFile> files = JobFilesOf(m_doc);
    const int count = m_doc.GetItemCount();
    int entry = -1;
    bool inImageDir = false;
    // The directory changes only at the first image-directory file and at the page; every other
    // file goes into whichever directory is current.
    for (const JobFile& file : files) {
        if (file.dir == JobDir::Image && !inImageDir) {
            m_ui.ProgressPos(m_rules.archiveEnd);
            const std::string dir = JobDirName(m_doc, JobDir::Image);
            if (!EnterDir(*m_link, m_root, dir))
                return Fail(DirMissing(dir));
            inImageDir = true;
        }
        if (file.role == JobFileRole::BackgroundSound) {
            m_ui.SetStatusText("Sending Background Audio File");
            m_ui.ProgressText(m_rules.backgroundText);
            m_link->SetProgressRange(m_rules.archiveEnd, kEntriesLow);
        } else if (file.entry >= 0 && file.entry != entry) {
            entry = file.entry;
            m_ui.SetStatusText(FormatCount(m_rules.entryStatus, entry));
            m_ui.ProgressText(FormatCount(m_rules.entryText, entry + 1, count));
            m_link->SetProgressRange(EntryBound(entry, count), EntryBound(entry + 1, count));
        } else if (file.role == JobFileRole::Page) {
            m_ui.ProgressPos(kHtmlLow);
            m_ui.SetStatusText("Sending HTML File");
            const std::string dir = JobDirName(m_doc, JobDir::Html);
            if (!EnterDir(*m_link, m_root, dir))
                return Fail(DirMissing(dir));
            m_ui.ProgressText("HTML File");
            m_link->SetProgressRange(kHtmlLow, 100);
        }
        // An entry's sound replaces the status line that was set for the entry.
        if (file.role == JobFileRole::EntrySound)
            m_ui.SetStatusText(FormatCount("Sending Audio File%d", entry));

        const Sent sent = Send(file, pageReady);
        if (sent == Sent::Cancelled)
            return Stop();
        if (sent == Sent::Failed)
            return Fail(TransferFailure(m_doc, m_rules, file, m_root));
        // The bar moves to 20 once the background sound has gone, whatever point the transport
        // reached.
        if (file.role == JobFileRole::BackgroundSound)
            m_ui.ProgressPos(kEntriesLow);
    }

    m_ui.ProgressPos(100);
    m_ui.SetStatusText("Publish Complete. Disconnecting Server.");
    // The link is logged off before the browser is asked to open the page.
    m_link->LogOff();
    m_ui.SetStatusText("");
    m_ui.ProgressEnd();
    if (browse)
        m_ui.OpenUrl(PublishedPageUrl(m_doc));
    return true;
}

} // namespace

// ---- the dialog's values ---------------------------------------------------

PublishDialogValues PublishDialogFromDocument(const CVesperAuthorDoc& doc)
{
    PublishDialogValues v;
    v.serverUrl = TrimOneSlash(doc.m_serverUrl);
    v.imagePath = doc.GetImageDir();
    v.htmlPath = doc.GetHtmlDir();
    v.htmlName = doc.m_htmlName;
    v.group = doc.m_group;
    v.server = doc.m_server;
    // The browse box starts checked whatever m_publishPreview holds.
    v.browse = true;
    return v;
}

std::string ChoosePublishServer(CVesperAuthorDoc& doc, const std::string& group,
                                const std::string& server)
{
    const ServerValues v = ReadServerValues(group, server);
    doc.m_serverUrl = v.serverUrl;
    doc.m_rootPath = v.rootPath;
    doc.m_userId = v.userId;
    doc.m_password = v.password;
    // Kept so that the upload reaches this server's FtpHost and FtpPort.
    doc.m_group = group;
    doc.m_server = server;
    return v.serverUrl;
}

void ApplyPublishDialog(CVesperAuthorDoc& doc, const PublishDialogValues& values)
{
    // Group and server are not taken here; ChoosePublishServer has already put them into the
    // document.
    doc.m_serverUrl = values.serverUrl;
    doc.m_imagePath = values.imagePath;
    doc.m_htmlPath = values.htmlPath;
    doc.m_htmlName = values.htmlName;
    doc.m_publishPreview = values.browse ? 1 : 0;
}

std::string PublishedPageUrl(const CVesperAuthorDoc& doc)
{
    const std::string url = TrimOneSlash(doc.m_serverUrl);
    const std::string page = url + "/" + doc.GetHtmlDir() + "/" + doc.m_htmlName;
    return ToLowerAscii(url).compare(0, 7, "http://") == 0 ? page : "http://" + page;
}

// ---- the job ---------------------------------------------------------------

CPublishJob::CPublishJob(CVesperAuthorDoc& doc) : m_doc(doc) {}

bool CPublishJob::CheckExistingFiles()
{
    IUserPrompt& ui = UserPrompt();
    const KindJobRules* rules = JobRulesOf(m_doc.m_kind);
    // An unknown kind means no check and no message.
    if (!rules)
        return false;
    ui.SetStatusText("Checking existing files.");
    auto refuse = [&ui](const std::string& message) {
        ShowMessage(message);
        ui.SetStatusText("");
        return false;
    };
    // The time check comes first, before any connection is made.
    if (rules->timeCheck && !m_doc.AllTimesSet())
        return refuse(kTimesNotSet);
    std::string refused;
    // This is a connection of its own, with no progress window, and it is logged off before the
    // method returns.
    std::unique_ptr<IPublishTransport> link = LogOnToServer(m_doc, timeoutMs, nullptr, refused);
    if (!link)
        return refuse(refused);
    const std::string root = RootDirFromPath(m_doc.m_rootPath);
    if (!link->ChangeDir("/" + root)) {
        ShowMessage(RootMissing(root));
        link->LogOff();
        ui.SetStatusText("");
        return false;
    }

    // A directory that cannot be entered holds nothing to overwrite.
    const std::vector<JobFile> files = JobFilesOf(m_doc);
    std::vector<std::string> existing;
    for (JobDir dir : {JobDir::Applet, JobDir::Image, JobDir::Html}) {
        const std::string name = JobDirName(m_doc, dir);
        if (!link->ChangeDir(ServerDir(root, name)))
            continue;
        // Only the files meant for this directory are probed, and they are listed as
        // root/dir/name.
        for (const JobFile& file : files)
            if (file.dir == dir && link->ProbeFile(file.name))
                existing.push_back(root + "/" + name + "/" + file.name);
    }
    link->LogOff();

    // When no file was found, no question is asked and the job goes ahead.
    const bool goAhead = existing.empty() || ui.AskExistingFiles(kOverwrite, existing);
    ui.SetStatusText("");
    return goAhead;
}

bool CPublishJob::RunPublish(bool browse)
{
    const KindJobRules* rules = JobRulesOf(m_doc.m_kind);
    if (!rules)
        return false;
    // The same time check as in CheckExistingFiles, so RunPublish also refuses when it is called
    // on its own.
    if (rules->timeCheck && !m_doc.AllTimesSet()) {
        ShowMessage(kTimesNotSet);
        return false;
    }
    // The job's observer and timeout go to the upload, which keeps references to the rules and the
    // observer for the length of its run.
    CUpload upload(m_doc, *rules, onFile, timeoutMs);
    return upload.Run(browse);
}

// ---- the command -----------------------------------------------------------

bool PublishDispatch(CVesperAuthorDoc& doc, bool browse, const FileObserver& onFile)
{
    // The check boxes reach the entries before anything is counted or sent.
    doc.CopyIncludedFromBoxes();
    bool done = false;
    if (doc.GetItemCount() == 0) {
        ShowMessage(kNoFile);
    } else {
        CPublishJob job(doc);
        job.onFile = onFile;
        // The upload runs only when the check agrees.
        done = job.CheckExistingFiles() && job.RunPublish(browse);
    }
    // The status bar is cleared on every ending, including the one with no file.
    UserPrompt().SetStatusText("");
    return done;
}

bool OnPublish(CVesperAuthorDoc& doc, const PublishDialogRunner& dialog, const FileObserver& onFile)
{
    // The project is refused before the dialog opens.
    if (!CanWritePage(doc)) {
        ShowMessage(kNoFile);
        return false;
    }
    PublishDialogValues values = PublishDialogFromDocument(doc);
    // Without a dialog, the document's own values are applied as they stand.
    if (dialog && !dialog(doc, values))
        return false;
    ApplyPublishDialog(doc, values);
    return PublishDispatch(doc, values.browse, onFile);
}

} // namespace vesper
