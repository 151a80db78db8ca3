/*
 * Runs the application object: it keeps one instance per instance name through a QLocalServer,
 * passes a later start's arguments to the running instance, and owns the main frame, the open
 * document, the printer and the preview server. Any command that replaces the project calls
 * QueryCloseProject and then CloseProject before m_doc changes. OpenProject and SaveTo then update
 * the title, the recent list kept in QSettings and the frame. Dialogs are reached only through the
 * four replaceable m_ask/m_choose functions, so the same commands can run without a window.
 * InitInstance must run before any command, because it creates the frame that the commands report
 * to.
 */
#include "shell/AuthorApp.h"

#include "common/Paths.h"
#include "common/UserPrompt.h"
#include "document/Commands.h"
#include "document/VesperAuthorDoc.h"
#include "publish/FtpClient.h"
#include "publish/JobFiles.h"
#include "publish/PreviewJob.h"
#include "publish/PreviewServer.h"
#include "warble/Wave.h"
#include "shell/Dialogs.h"
#include "shell/MainFrame.h"
#include "shell/PublishCommands.h"
#include "shell/QtUserPrompt.h"
#include "views/AudioCommands.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QSettings>

#include <unistd.h>

namespace {

// QSettings group holding the keys File1 to File<kRecentFiles>. RecentFiles reads them and
// WriteRecentFiles rewrites them.
const char* const kRecentGroup = "Recent File List";

// Makes an existing path absolute so that an instance with a different working directory can still
// open it. Arguments that name no file, such as options, pass through unchanged.
QString AbsoluteIfExists(const QString& arg)
{
    const QFileInfo info(arg);
    return info.exists() ? info.absoluteFilePath() : arg;
}

} // namespace

// Only the dialog hooks are set here. Each lambda reads m_frame when it is called, so its dialog
// gets whatever frame exists then as parent, which is null before InitInstance.
CAuthorApp::CAuthorApp(const QString& instanceName)
    : m_instanceName(instanceName.isEmpty() ? DefaultInstanceName() : instanceName)
{
    m_askCloseProject = [this] {
        CCloseProjectDlg dlg(m_frame.get());
        return dlg.Ask();
    };
    // Returns the chosen row as the kind, or -1 on cancel. OnFileNew ignores anything outside
    // SlideShow to Audio.
    m_chooseKind = [this] {
        CProjectDlg dlg(m_frame.get());
        return dlg.exec() == QDialog::Accepted ? dlg.Kind() : -1;
    };
    m_chooseOpenFile = [this](const QString& dir) {
        QFileDialog dlg(m_frame.get(), tr("Open"), dir, tr("Project(*.vsr)"));
        dlg.setFileMode(QFileDialog::ExistingFile);
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        return dlg.exec() == QDialog::Accepted ? dlg.selectedFiles().value(0) : QString();
    };
    m_chooseSaveFile = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(m_frame.get(), tr("Save As"), suggested, tr("Project(*.vsr)"));
    };
}

// The order matters. The project is closed while the frame still exists, so the frame can hear
// ProjectClosed. Then the frame goes. The global prompt pointer is cleared only when this object
// installed it, because m_prompt is destroyed right after.
CAuthorApp::~CAuthorApp()
{
    CloseProject();
    m_frame.reset();
    if (m_prompt)
        vesper::SetUserPrompt(nullptr);
}

// Gives a per-user name, e.g. "vesper-" followed by $USER. Without USER it uses the numeric uid,
// so uid 1000 gives "vesper-1000".
QString CAuthorApp::DefaultInstanceName()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = QString::number(getuid());
    return QStringLiteral("vesper-") + user;
}

// Waits up to 1 s for a listener; if none answers, no instance runs and the result is false. The
// arguments travel as one UTF-8 text joined by newlines, and OnInstanceConnection splits them
// again only after the disconnect. The disconnect therefore marks the end of the message. Once
// connected the result is true, whether or not the write finished within its 2 s.
bool CAuthorApp::SendToRunningInstance(const QString& name, const QStringList& args)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(1000))
        return false;
    QStringList absolute;
    for (const QString& a : args)
        absolute << AbsoluteIfExists(a);
    socket.write(absolute.join('\n').toUtf8());
    socket.waitForBytesWritten(2000);
    socket.disconnectFromServer();
    // Waits, up to 2 s, only while the socket is still connected, so pending bytes reach the other
    // side before the caller ends this process.
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(2000);
    return true;
}

bool CAuthorApp::InitInstance(const QStringList& args, bool showWindow)
{
    // One instance per user: a second start hands its arguments over and ends.
    if (SendToRunningInstance(m_instanceName, args)) {
        m_exitCode = 0;
        return false;
    }
    // The server is parented to this object, so Qt deletes it with the application object.
    // UserAccessOption limits the socket to the current user.
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_instanceName)) {
        // Another start may have begun listening meanwhile; otherwise the
        // name is a socket left by a crashed run and is taken over.
        if (SendToRunningInstance(m_instanceName, args)) {
            m_exitCode = 0;
            return false;
        }
        // Deletes the leftover socket so that the second listen can take the name.
        QLocalServer::removeServer(m_instanceName);
        m_server->listen(m_instanceName);
    }
    connect(m_server, &QLocalServer::newConnection, this, &CAuthorApp::OnInstanceConnection);

    m_programDir = QString::fromStdString(vesper::ProgramDir());
    const QString current = QDir::currentPath() + '/';
    // Both branches give the program folder's text. A '/' is appended to currentPath so it has the
    // same form as ProgramDir, which the VideoImage and help paths show ends in '/'.
    m_workingDir = current == m_programDir ? current : m_programDir;
    m_tempDir = QString::fromStdString(vesper::TempDir());

    // These names are set only when the caller has not set them already. QSettings constructed
    // without arguments, as used for the recent list and frame placement, finds its store through
    // them.
    if (QCoreApplication::organizationName().isEmpty())
        QCoreApplication::setOrganizationName(QStringLiteral("vesper"));
    if (QCoreApplication::applicationName().isEmpty())
        QCoreApplication::setApplicationName(QStringLiteral("vesper"));

    // The frame is created before the prompt, so the prompt can use it as parent window and send
    // text to its status pane.
    m_frame = std::make_unique<CMainFrame>(*this);
    // Tests set m_installPrompt to false before this call to keep their own prompt; only then is
    // no global prompt installed here.
    if (m_installPrompt) {
        m_prompt = std::make_unique<CQtUserPrompt>();
        m_prompt->SetParentWindow(m_frame.get());
        m_prompt->SetStatusSink([this](const QString& text) { m_frame->SetStatusText(text); });
        vesper::SetUserPrompt(m_prompt.get());
    }
    m_frame->RestorePlacement();
    // InstallJobs registers handlers on m_frame, so it must follow the frame's creation.
    InstallJobs();

    // A plain start opens no project; a project named on the command line is opened.
    for (const QString& arg : args) {
        if (arg.startsWith('-'))
            continue;
        if (!OpenProject(AbsoluteIfExists(arg))) {
            m_exitCode = 1;
            return false;
        }
        break;
    }
    // With showWindow false the frame is fully built but never shown, which lets start-up run
    // without a window.
    if (showWindow) {
        m_frame->show();
        m_frame->ShowSplash(1000);
    }
    return true;
}

// The core's jobs as the program runs them: sounds are converted by the
// audio library, FTP waits keep the windows painting, and Preview runs on
// the open project.
void CAuthorApp::InstallJobs()
{
    // The conversion counts as successful only when both Open and SaveAs return 1; any other value
    // is a failure.
    vesper::SetSoundConverter([](const std::string& in, const std::string& out) {
        CWave wave;
        return wave.Open(in) == 1 && wave.SaveAs(out) == 1;
    });
    // processEvents handles every pending event, not only painting, so queued input and timers can
    // run while an FTP wait is in progress.
    CFtpClient::SetPumpCallback([] { QCoreApplication::processEvents(); });
    m_frame->SetCommandHandler(ID_PREVIEW, [this] {
        if (!m_doc)
            return;
        // The job lets windows paint while it copies; the window takes no
        // input meanwhile, so the project cannot be closed under the job.
        m_frame->setEnabled(false);
        // Served over http the page may read its sounds; when no socket can
        // be had the browser still gets the page's path.
        if (!m_previewServer)
            m_previewServer = std::make_unique<vesper::CPreviewServer>();
        // The server is created on the first preview and kept until the program ends. Start is
        // called again only while it is not running.
        if (!m_previewServer->IsRunning())
            m_previewServer->Start(vesper::CPreviewJob::PreviewFolder());
        // The job is a local object that ends with this lambda. OnPreview does its work before
        // returning, and only then is the frame enabled again.
        vesper::CPreviewJob job(*m_doc);
        job.ServeWith(m_previewServer.get());
        job.OnPreview(true);
        m_frame->setEnabled(true);
    });
    m_frame->SetCommandHandler(ID_BACKGROUND_AUDIO, [this] {
        if (m_doc)
            RunBackgroundAudio(*m_doc, m_frame.get());
    });
    // The command state is checked again here, so an action that is still enabled from an older
    // state does nothing once the document disables it.
    m_frame->SetCommandHandler(ID_IMAGE_EDIT, [this] {
        if (m_doc && GetCommandState(m_doc.get(), ID_IMAGE_EDIT).enabled)
            RunImageInformation(*m_doc, m_frame.get());
    });
    // Publish commands get a getter rather than the document, because the project can change after
    // this call. The getter returns null when no project is open.
    InstallPublishCommands(*m_frame, [this] { return m_doc.get(); });
}

// Each connection gets its own heap buffer, which collects the readyRead chunks. The message is
// complete only on disconnect: the rest is read, the buffer is freed and the socket is scheduled
// for deletion. An empty message becomes an empty list, not a list with one empty string.
void CAuthorApp::OnInstanceConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        auto* buffer = new QByteArray;
        // The socket is the context of this connection, so the connection ends with the socket.
        connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] { buffer->append(socket->readAll()); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const QString text = QString::fromUtf8(*buffer);
            delete buffer;
            socket->deleteLater();
            HandleArguments(text.isEmpty() ? QStringList() : text.split('\n'));
        });
    }
}

// Brings the window forward first, then acts on at most the first argument that is neither empty
// nor an option. If the user cancels closing the current project, nothing is opened. The signal is
// emitted with the full list in every case.
void CAuthorApp::HandleArguments(const QStringList& args)
{
    if (m_frame) {
        if (m_frame->isMinimized())
            m_frame->showNormal();
        m_frame->raise();
        m_frame->activateWindow();
    }
    for (const QString& arg : args) {
        if (arg.isEmpty() || arg.startsWith('-'))
            continue;
        if (m_doc) {
            if (!QueryCloseProject())
                break;
            CloseProject();
        }
        OpenProject(arg);
        break;
    }
    emit ArgumentsReceived(args);
}

// Reads File1 to File<kRecentFiles> in order and skips empty values, so gaps close up. With only
// File1 and File3 set, the list has two entries.
QStringList CAuthorApp::RecentFiles() const
{
    QSettings settings;
    settings.beginGroup(QString::fromLatin1(kRecentGroup));
    QStringList files;
    for (int i = 1; i <= kRecentFiles; ++i) {
        const QString f = settings.value(QStringLiteral("File%1").arg(i)).toString();
        if (!f.isEmpty())
            files << f;
    }
    return files;
}

// Writes the list to the first keys and removes the remaining ones, so a shorter list leaves no
// old entries behind. Three files write File1 to File3 and remove File4. Entries past kRecentFiles
// are never written.
static void WriteRecentFiles(const QStringList& files)
{
    QSettings settings;
    settings.beginGroup(QString::fromLatin1(kRecentGroup));
    for (int i = 1; i <= CAuthorApp::kRecentFiles; ++i) {
        if (i <= files.size())
            settings.setValue(QStringLiteral("File%1").arg(i), files[i - 1]);
        else
            settings.remove(QStringLiteral("File%1").arg(i));
    }
}

// Moves the path to the front without duplicating it, then trims the list. [a,b,c,d] plus c gives
// [c,a,b,d]; plus e gives [e,a,b,c], and d drops out. Paths are compared as exact strings.
void CAuthorApp::AddRecentFile(const QString& path)
{
    QStringList files = RecentFiles();
    files.removeAll(path);
    files.prepend(path);
    WriteRecentFiles(files.mid(0, kRecentFiles));
    if (m_frame)
        m_frame->RebuildRecentMenu();
}

void CAuthorApp::RemoveRecentFile(const QString& path)
{
    QStringList files = RecentFiles();
    files.removeAll(path);
    WriteRecentFiles(files);
    if (m_frame)
        m_frame->RebuildRecentMenu();
}

// The new document is built separately and replaces m_doc only after OnOpenDocument succeeds, so a
// failed open leaves m_doc unchanged. No question is asked here; callers close the old project
// first.
bool CAuthorApp::OpenProject(const QString& path)
{
    auto doc = std::make_unique<CVesperAuthorDoc>();
    if (!doc->OnOpenDocument(path.toStdString())) {
        SetCurrentKind(NoKind);
        return false;
    }
    m_doc = std::move(doc);
    m_doc->m_pathName = path.toStdString();
    m_projectTitle = QFileInfo(path).fileName();
    AddRecentFile(path);
    if (m_frame) {
        m_frame->m_lastProjectDir = QFileInfo(path).absolutePath() + '/';
        m_frame->ProjectOpened(*m_doc, m_projectTitle);
    }
    return true;
}

// On Yes the result is OnFileSave's result, which for an untitled project goes through Save As. No
// discards the changes. Cancel, or any other value, keeps the project open.
bool CAuthorApp::QueryCloseProject()
{
    if (!m_doc)
        return true;
    switch (m_askCloseProject()) {
    case CCloseProjectDlg::Yes:
        // A save that fails or is cancelled keeps the project open: nothing unsaved is dropped.
        return OnFileSave();
    case CCloseProjectDlg::No:
        return true;
    default:
        return false;
    }
}

// m_doc is emptied before the frame hears ProjectClosed, so code that calls Document() during
// teardown sees no project. The local pointer keeps the document alive until DeleteContents, and
// the document is destroyed when this method returns.
void CAuthorApp::CloseProject()
{
    if (!m_doc)
        return;
    std::unique_ptr<CVesperAuthorDoc> doc = std::move(m_doc);
    SetCurrentKind(NoKind);
    m_projectTitle.clear();
    if (m_frame)
        m_frame->ProjectClosed();
    doc->DeleteContents();
}

// The current project is closed before the kind is asked for, so cancelling the kind dialog leaves
// no project open. Kinds outside SlideShow to Audio, including -1, are ignored. A new project has
// no path, so its first save goes through Save As.
void CAuthorApp::OnFileNew()
{
    if (m_doc) {
        if (!QueryCloseProject())
            return;
        CloseProject();
    }
    const int kind = m_chooseKind();
    if (kind < SlideShow || kind > Audio)
        return;
    auto doc = std::make_unique<CVesperAuthorDoc>();
    if (!doc->OnNewDocument(kind)) {
        SetCurrentKind(NoKind);
        return;
    }
    m_doc = std::move(doc);
    m_projectTitle = tr("Untitled");
    if (m_frame)
        m_frame->ProjectOpened(*m_doc, m_projectTitle);
}

// The dialog starts in the frame's last project folder, otherwise in the working folder. The
// extension is compared without regard to case: "a.VSR" passes, while "a", which has no dot,
// fails. The current project is closed before the dialog opens.
void CAuthorApp::OnFileOpen()
{
    if (m_doc) {
        if (!QueryCloseProject())
            return;
        CloseProject();
    }
    const QString dir = (m_frame && !m_frame->m_lastProjectDir.isEmpty()) ? m_frame->m_lastProjectDir : m_workingDir;
    const QString path = m_chooseOpenFile(dir);
    if (path.isEmpty())
        return;
    const int dot = path.lastIndexOf('.');
    const QString ext = dot >= 0 ? path.mid(dot) : QString();
    if (ext.compare(QLatin1String(".vsr"), Qt::CaseInsensitive) != 0) {
        vesper::ShowMessage("Invalid extension", vesper::PromptButtons::Ok, vesper::PromptIcon::Error);
        return;
    }
    if (m_frame)
        m_frame->m_lastProjectDir = QFileInfo(path).absolutePath() + '/';
    OpenProject(path);
}

// The index is checked before anything is closed, so an index out of range does nothing. An entry
// that fails to open is removed from the list.
void CAuthorApp::OnOpenRecent(int index)
{
    const QStringList files = RecentFiles();
    if (index < 0 || index >= files.size())
        return;
    const QString path = files[index];
    if (m_doc) {
        if (!QueryCloseProject())
            return;
        CloseProject();
    }
    if (!OpenProject(path))
        RemoveRecentFile(path);
}

// First pulls into the document the state held in widgets: the option bar's page options, the
// browser folder when one is selected, and the included items from their boxes. Path, title and
// recent list change only after a successful save.
bool CAuthorApp::SaveTo(const QString& path)
{
    if (!m_doc)
        return false;
    if (m_frame) {
        m_frame->StorePageOptions();
        const std::string folder = m_frame->BrowserFolder();
        if (!folder.empty())
            m_doc->m_browseFolder = folder;
    }
    m_doc->CopyIncludedFromBoxes();
    if (!m_doc->OnSaveDocument(path.toStdString()))
        return false;
    m_doc->m_pathName = path.toStdString();
    m_projectTitle = QFileInfo(path).fileName();
    AddRecentFile(path);
    if (m_frame)
        m_frame->SetProjectTitle(m_projectTitle);
    return true;
}

bool CAuthorApp::OnFileSave()
{
    if (!m_doc)
        return false;
    if (m_doc->m_pathName.empty())
        return OnFileSaveAs();
    return SaveTo(QString::fromStdString(m_doc->m_pathName));
}

// Suggests the current path, or the working folder plus the title plus ".vsr", such as
// ".../Untitled.vsr". ".vsr" is appended when the name lacks it in any case: "show" becomes
// "show.vsr", while "show.VSR" stays as it is.
bool CAuthorApp::OnFileSaveAs()
{
    if (!m_doc)
        return false;
    const QString suggested = !m_doc->m_pathName.empty() ? QString::fromStdString(m_doc->m_pathName)
                                                          : m_workingDir + m_projectTitle + ".vsr";
    QString path = m_chooseSaveFile(suggested);
    if (path.isEmpty())
        return false;
    if (!vesper::HasEndingNoCase(path.toStdString(), ".vsr"))
        path += ".vsr";
    return SaveTo(path);
}

void CAuthorApp::OnFileClose()
{
    if (QueryCloseProject())
        CloseProject();
}

void CAuthorApp::OnAppAbout()
{
    CAboutDlg dlg(m_frame.get());
    dlg.exec();
}

// The guide is checked on disk first, so a missing file produces a message that names its path.
void CAuthorApp::OnHelp()
{
    const QString guide = m_programDir + "help/index.html";
    if (!QFileInfo::exists(guide)) {
        vesper::ShowMessage("The help file " + guide.toStdString() + " is missing.");
        return;
    }
    vesper::UserPrompt().OpenUrl(guide.toStdString());
}

QPrinter& CAuthorApp::Printer()
{
    // One printer setting for the whole run, owned here so it goes before QApplication.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>();
    return *m_printer;
}

// The dialog edits the shared printer, so later printing and previewing use these settings.
void CAuthorApp::OnPageSetup()
{
    QPageSetupDialog dlg(&Printer(), m_frame.get());
    dlg.exec();
}
