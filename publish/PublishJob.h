#pragma once
// The Publish command: the Publish dialog's values, the check for files
// that already exist on the server, and the upload of the whole project
// (archives, background sound, pictures and sounds, page) with the
// progress window, ending in the browser when asked.
//
// Everything the user sees goes through the prompt interface; the Publish
// dialog plugs in as a callback that edits PublishDialogValues. A cancel in
// the progress window stops the upload after the block in flight: the job
// logs off, reports no success and gives false.

#include "publish/FtpClient.h"

#include <functional>
#include <string>

class CVesperAuthorDoc;

namespace vesper {

// One file as it starts to go: where it goes ("site/vespernet/vslide.jar",
// or its name in the preview folder), the local file and its size.
struct FileStep {
    std::string target;
    std::string localPath;
    long long bytes = 0;
};
using FileObserver = std::function<void(const FileStep&)>;

// The fields of the Publish dialog, in and out.
struct PublishDialogValues {
    std::string serverUrl;
    std::string imagePath;
    std::string htmlPath;
    std::string htmlName;
    std::string group;
    std::string server;
    bool browse = true; // "Preview": open the page after publishing
};

// The dialog's initial values from the document.
PublishDialogValues PublishDialogFromDocument(const CVesperAuthorDoc& doc);
// A server chosen in the dialog: its "Category.ini" values go straight into
// the document (they stay even when the dialog is cancelled); gives the
// address to show in the Server URL field.
std::string ChoosePublishServer(CVesperAuthorDoc& doc, const std::string& group,
                                const std::string& server);
// OK: the fields go into the document.
void ApplyPublishDialog(CVesperAuthorDoc& doc, const PublishDialogValues& values);

// The address of the published page: the server address with one leading
// and one trailing '/' removed, "http://" put in front unless it has it,
// then "/" + HTML directory + "/" + page name.
std::string PublishedPageUrl(const CVesperAuthorDoc& doc);

class CPublishJob {
public:
    explicit CPublishJob(CVesperAuthorDoc& doc);

    // Probes every file the upload would send; asks "Do you want to
    // overwrite them?" with the list when any exist. True: go ahead.
    bool CheckExistingFiles();
    // The upload. True when everything was sent.
    bool RunPublish(bool browse);

    FileObserver onFile;           // told about each file before it goes
    int timeoutMs = CFtpClient::kNetworkTimeoutMs; // each network wait without progress

private:
    CVesperAuthorDoc& m_doc;
};

// The dispatcher after the dialog: copies the check boxes into the entries,
// runs the check and, when it agrees, the upload of the current kind, then
// clears the status bar.
bool PublishDispatch(CVesperAuthorDoc& doc, bool browse, const FileObserver& onFile = {});

// The Publish command: refuses a project without entries (or a panorama
// without pictures) with "You have no file selected.", runs `dialog` on the
// dialog's values (false = Cancel), applies them and dispatches.
using PublishDialogRunner = std::function<bool(CVesperAuthorDoc&, PublishDialogValues&)>;
bool OnPublish(CVesperAuthorDoc& doc, const PublishDialogRunner& dialog,
               const FileObserver& onFile = {});

} // namespace vesper
