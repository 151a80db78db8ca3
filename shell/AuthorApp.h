#pragma once
// The application object: one instance per user, the program folders, the
// settings, the one open project and the commands that create, open, save
// and close it.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CMainFrame;
class CQtUserPrompt;
class CVesperAuthorDoc;
class QLocalServer;
class QPrinter;
namespace vesper { class CPreviewServer; }

class CAuthorApp : public QObject {
    Q_OBJECT
public:
    // `instanceName` names the per-user local server of the single-instance
    // rule; empty takes DefaultInstanceName().
    explicit CAuthorApp(const QString& instanceName = QString());
    ~CAuthorApp() override;

    static QString DefaultInstanceName();
    static constexpr int kRecentFiles = 4;

    // Start-up. `args` are the program's arguments without the program name.
    // False means the process ends now with ExitCode(): another instance
    // took the arguments (0), or the project named could not be opened (1).
    bool InitInstance(const QStringList& args, bool showWindow = true);
    int ExitCode() const { return m_exitCode; }

    CMainFrame* MainFrame() const { return m_frame.get(); }
    CVesperAuthorDoc* Document() const { return m_doc.get(); }
    QString ProjectTitle() const { return m_projectTitle; }
    QString ProgramDir() const { return m_programDir; }
    QString WorkingDir() const { return m_workingDir; }
    QString TempDir() const { return m_tempDir; }
    QString VideoImage() const { return m_programDir + "videoimage.jpg"; }
    QString AudioImage() const { return m_programDir + "audioimage.jpg"; }
    QStringList RecentFiles() const;

    // Commands.
    void OnFileNew();
    void OnFileOpen();
    bool OnFileSave();
    bool OnFileSaveAs();
    void OnFileClose();
    void OnOpenRecent(int index);
    void OnAppAbout();
    void OnHelp();
    void OnPageSetup();
    // The printer of the run (the settings of Print Setup).
    QPrinter& Printer();

    // Opens `path` as the project (no question asked); false on failure.
    bool OpenProject(const QString& path);
    // Asks "Close Project" when a project is open; saves on Yes. False when
    // the user cancelled (or the save failed): the project stays open.
    bool QueryCloseProject();
    // Closes the open project without asking.
    void CloseProject();

    // Replaceable interactions (dialogs) so the commands run in tests.
    std::function<int()> m_askCloseProject;            // CCloseProjectDlg answers 6/7/1057
    std::function<int()> m_chooseKind;                 // -1: cancelled
    std::function<QString(const QString& dir)> m_chooseOpenFile;
    std::function<QString(const QString& suggested)> m_chooseSaveFile;

    // Install the Qt prompt at start-up (tests keep their recorder).
    bool m_installPrompt = true;

    // Hands `args` to a running instance named `name`; true when one took them.
    static bool SendToRunningInstance(const QString& name, const QStringList& args);

signals:
    // Arguments handed over by a second start (after they were acted on).
    void ArgumentsReceived(const QStringList& args);

private:
    void OnInstanceConnection();
    void InstallJobs();
    void HandleArguments(const QStringList& args);
    void AddRecentFile(const QString& path);
    void RemoveRecentFile(const QString& path);
    bool SaveTo(const QString& path);

    QString m_instanceName;
    QLocalServer* m_server = nullptr;
    std::unique_ptr<CQtUserPrompt> m_prompt;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<CVesperAuthorDoc> m_doc;
    std::unique_ptr<QPrinter> m_printer;
    // Serves the preview folder from the first preview until the program ends.
    std::unique_ptr<vesper::CPreviewServer> m_previewServer;
    QString m_projectTitle;
    QString m_programDir, m_workingDir, m_tempDir;
    int m_exitCode = 0;
};
