#pragma once
// The main window: the MDI area with its background picture, the five
// toolbars with the option bar's controls bound to the document's page
// values, the menus of both states, the status bar with the view tabs, the
// file browser bar and the caption.

#include <QHash>
#include <QMainWindow>
#include <QMdiArea>
#include <QPixmap>
#include <QPointer>

#include <functional>
#include <map>
#include <string>

class CAuthorApp;
class CColourPicker;
class CHtmlFrame;
class CSplitChildFrame;
class CThumbnailView;
class CVesperAuthorView;
class QPrinter;
class CViewTabStrip;
class CVesperAuthorDoc;
class QAction;
class QDockWidget;
class QLabel;
class QLineEdit;
class QMenu;
class QToolBar;

// Caption text for the kind of the open project: "Vesper", "Vesper/VSlide"...
// Empty for a value outside -1..4.
QString CaptionText(int kind);

// The MDI client: a picture centred on white.
class CMdiClient : public QMdiArea {
    Q_OBJECT
public:
    explicit CMdiClient(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap m_picture;
};

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // Toolbars in creation order (bar 1 .. bar 5).
    enum Bar { StandardBar = 0, OptionBar = 1, TextBar = 2, ColourBar = 3, PublishBar = 4, BarCount = 5 };

    explicit CMainFrame(CAuthorApp& app);
    ~CMainFrame() override;

    // Title word of the caption.
    QString m_title = QStringLiteral("Vesper");
    QString m_lastProjectDir; // folder of the last project opened, with "/"

    QToolBar* ToolBar(int bar) const { return m_bars[bar]; }
    CMdiClient* MdiClient() const { return m_mdi; }
    CViewTabStrip* TabStrip() const { return m_tabStrip; }
    QDockWidget* FileBrowserBar() const { return m_browserDock; }
    CSplitChildFrame* ProjectWindow() const { return m_project; }
    QAction* Action(int id) const { return m_actions.value(id); }
    QLineEdit* AppletWidthEdit() const { return m_widthEdit; }
    QLineEdit* AppletHeightEdit() const { return m_heightEdit; }
    QLineEdit* ImageNameEdit() const { return m_imageNameEdit; }
    QLineEdit* TimeCycleEdit() const { return m_timeEdit; }
    CColourPicker* AdColourPicker() const { return m_adPicker; }
    CColourPicker* TextColourPicker() const { return m_textPicker; }
    CColourPicker* BackColourPicker() const { return m_backPicker; }
    QString StatusPaneText() const;

    // The window caption for the current state.
    QString CaptionFor() const;
    void UpdateCaption();

    // Shows the toolbar set of a kind (NoKind hides all but the standard bar).
    void ShowToolbarSet(int kind);
    // Enables and checks every command from the active document.
    void UpdateCommandUI();
    void SetStatusText(const QString& text);

    // Called by the application when a project is opened or created / closed.
    void ProjectOpened(CVesperAuthorDoc& doc, const QString& title);
    void ProjectClosed();
    void SetProjectTitle(const QString& title);
    // Option bar fields <-> the document's page values.
    void LoadPageOptions();
    void StorePageOptions();

    // Front-end handlers of document commands that live in other windows
    // (publish, preview, option sheet, server configuration, HTML view...).
    void SetCommandHandler(int id, std::function<void()> handler);
    bool RunCommand(int id);

    // The file browser's folder (empty when nothing is selected) and its selection.
    std::string BrowserFolder() const;
    void SelectBrowserFolder(const std::string& folder);
    void SetFileBrowser(QWidget* browser,
                        std::function<std::string()> folder,
                        std::function<void(const std::string&)> select);

    // Placement under "Frame" and the last values of "Vesper.ini".
    void RestorePlacement();
    void SavePlacement() const;
    void WriteLastSettings() const;

    // Splash picture for a second after the window appears.
    void ShowSplash(int milliseconds = 1000);
    // Recent-file menu entries.
    void RebuildRecentMenu();

    void OnTabSelected(int index);
    void ShowMainView();
    // Show Html View: writes the kind's fragment and shows it in the HTML
    // view's window (made on first use). Close: closes that window.
    bool ShowHtmlView();
    void CloseHtmlView();
    CHtmlFrame* HtmlFrame() const;

    // The project window's views (null with no project open).
    CThumbnailView* ThumbnailView() const { return m_thumbView; }
    CVesperAuthorView* AuthorView() const { return m_authorView; }
    // Print and Print Preview of the strip (when it has the focus) or the
    // composition view.
    void OnFilePrint();
    void OnFilePrintPreview();
    void PrintActiveView(QPrinter& printer);

protected:
    void closeEvent(QCloseEvent*) override;

private:
    void CreateActions();
    void CreateToolBars();
    void CreateOptionBarControls();
    void CreateMenus();
    void CreateStatusBar();
    void CreateFileBrowserBar();
    void SetMenusForProject(bool open);
    QAction* MakeAction(int id, const QString& text, const QString& tip, const QString& icon,
                        std::function<void()> run);
    void RunDocumentToggle(int id);
    QWidget* EditTarget() const;
    void EditCommand(const char* slot);

    CAuthorApp& m_app;
    CVesperAuthorDoc* m_doc = nullptr;
    int m_listener = 0;
    bool m_loadingOptions = false;
    bool m_barsShown = true;
    QMetaObject::Connection m_focusConnection;

    CMdiClient* m_mdi = nullptr;
    CSplitChildFrame* m_project = nullptr;
    CThumbnailView* m_thumbView = nullptr;
    CVesperAuthorView* m_authorView = nullptr;
    QToolBar* m_bars[BarCount] = {};
    QHash<int, QAction*> m_actions;
    std::map<int, std::function<void()>> m_handlers;
    QPointer<QMdiSubWindow> m_htmlFrame; // a CHtmlFrame

    QLineEdit* m_widthEdit = nullptr;
    QLineEdit* m_heightEdit = nullptr;
    QLineEdit* m_imageNameEdit = nullptr;
    QLineEdit* m_timeEdit = nullptr;
    CColourPicker* m_adPicker = nullptr;
    CColourPicker* m_textPicker = nullptr;
    CColourPicker* m_backPicker = nullptr;

    QMenu* m_fileMenuNone = nullptr;
    QMenu* m_viewMenuNone = nullptr;
    QMenu* m_helpMenuNone = nullptr;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_editMenu = nullptr;
    QMenu* m_viewMenu = nullptr;
    QMenu* m_optionMenu = nullptr;
    QMenu* m_windowMenu = nullptr;
    QMenu* m_helpMenu = nullptr;
    QList<QAction*> m_recentActions;

    CViewTabStrip* m_tabStrip = nullptr;
    QLabel* m_statusPane = nullptr;

    QDockWidget* m_browserDock = nullptr;
    std::function<std::string()> m_browserFolder;
    std::function<void(const std::string&)> m_browserSelect;
};
