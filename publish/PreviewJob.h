#pragma once
// The Preview command: a complete local copy of what publishing would put on
// the server, flat in one folder, TempDir() + "Test", and the page opened
// from there in the browser. The page names every file without a directory.
//
// Each preview empties the folder's files first (sub-folders survive), so it
// only ever holds the current project. Sounds are converted as for
// publishing; every copy is made writable, also of a read-only source.

#include "publish/PublishJob.h"

#include <string>

class CVesperAuthorDoc;

namespace vesper {

class CPreviewServer;

// Clears the file's read-only state. Shows "Failed to change the file
// writable\nPlease change the file attribute manually." when it cannot;
// the copy still counts as done.
bool MakeWritable(const std::string& path);

class CPreviewJob {
public:
    explicit CPreviewJob(CVesperAuthorDoc& doc);

    // The whole command. With `openBrowser` false the page is checked but
    // not opened (vesper-cli --no-browser). True when the page is ready.
    bool OnPreview(bool openBrowser = true);

    // Empties the folder, makes it and writes the preview page.
    bool WritePreviewPage();
    // Copies archives, background sound, pictures and sounds. True when
    // every file was copied.
    bool CopyPreviewFiles();
    // True after CopyPreviewFiles stopped on the user's cancel.
    bool Cancelled() const { return m_cancelled; }

    static std::string PreviewFolder(); // TempDir() + "Test/"
    // The folder + the kind's page name ("vslide.html" ...); "" for no kind.
    std::string PreviewPagePath() const;

    FileObserver onFile; // told about each file before it is copied

    // With a running server of the preview folder the browser is given the
    // page's http address instead of its path (sounds play only so).
    void ServeWith(const CPreviewServer* server) { m_server = server; }
    // The address the browser is given: http when served, else the path.
    std::string PageAddress() const;

private:
    CVesperAuthorDoc& m_doc;
    const CPreviewServer* m_server = nullptr;
    bool m_cancelled = false;
};

} // namespace vesper
