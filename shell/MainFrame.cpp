/*
 * Builds and drives the main window: actions keyed by command id, the toolbars, two menu sets
 * swapped as a project opens and closes, a status bar with the view tab strip, a file browser
 * dock, and an MDI area holding the project window and an optional HTML window. The application
 * calls ProjectOpened and ProjectClosed. In between, a document listener and UpdateCommandUI keep
 * each action's enabled and checked state in line with GetCommandState. Page options move between
 * the option bar and the document through LoadPageOptions and StorePageOptions.
 */
#include "shell/MainFrame.h"

#include "common/Paths.h"
#include "common/UserPrompt.h"
#include "document/Commands.h"
#include "document/IniFile.h"
#include "document/VesperAuthorDoc.h"
#include "shell/AuthorApp.h"
#include "shell/SplitChildFrame.h"
#include "pagegen/PageWriter.h"
#include "views/HtmlView.h"
#include "ui/ViewTabStrip.h"
#include "ui/ColourPicker.h"
#include "ui/Resources.h"
#include "views/AuthorView.h"
#include "views/FileTree.h"
#include "views/FileTreeBar.h"
#include "views/ThumbnailView.h"

#include <QAction>
#include <algorithm>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QSettings>
#include <QSplashScreen>
#include <QStatusBar>
#include <QSvgRenderer>
#include <QTimer>
#include <QToolBar>

namespace {

// Command ids of the shell (the framework's standard ones and the shell's own).
enum ShellCommand {
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_CLOSE = 57602,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_PAGE_SETUP = 57606,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_PREVIEW = 57609,
    // The recent-file ids run upward from here, one per entry; CreateMenus adds the entry's index.
    ID_FILE_MRU_FILE1 = 57616,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_UNDO = 57643,
    ID_WINDOW_CASCADE = 57650,
    ID_WINDOW_TILE = 57651,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_HELP = 57670,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
    ID_FILE_SELECT_BAR = 32824,
};

// The document's commands the frame shows, and which of them the document
// runs itself (the others need a window of their own, see SetCommandHandler).
const int kDocumentCommands[] = {
    ID_PUBLISH, ID_PREVIEW, ID_BACKGROUND_AUDIO, ID_OPTION_AUDIO, ID_OPTION_TEXT, ID_OPTION_URL,
    ID_OPTION_VCR, ID_SETTINGS, ID_CONFIGURE_SERVER, ID_SHOW_MAIN_VIEW, ID_SHOW_HTML_VIEW,
    ID_CLOSE_HTML, ID_ORIGINAL_SIZE, ID_REVERSE_MOTION, ID_IMAGE_PLAY, ID_IMAGE_EDIT,
};
// Only these ids are sent to RunDocumentCommand. Every other document command runs through a
// handler registered with SetCommandHandler, and UpdateCommandUI counts these ids as always
// runnable.
bool RunsInDocument(int id)
{
    switch (id) {
    case ID_OPTION_URL: case ID_OPTION_VCR: case ID_OPTION_TEXT: case ID_OPTION_AUDIO:
    case ID_ORIGINAL_SIZE: case ID_REVERSE_MOTION:
    case ID_MODE_COMPOSITION: case ID_MODE_SELECTION: case ID_MODE_EDIT:
        return true;
    default:
        return false;
    }
}

// Renders the SVG at its default size onto a transparent pixmap. A file that cannot be read gives
// a null pixmap, and callers then draw nothing.
QPixmap RenderSvg(const QString& path)
{
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    QPixmap pixmap(renderer.defaultSize());
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    renderer.render(&p);
    return pixmap;
}

QLabel* BarLabel(const QString& text, int width)
{
    auto* label = new QLabel(text);
    label->setMinimumWidth(width);
    label->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    return label;
}

QLineEdit* BarEdit(int width, const char* name)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setFixedWidth(width);
    return edit;
}

// Each picker is at least 40 px wide. Tab-only focus means a click on a picker leaves the focus,
// and with it the target of the edit commands, where it was.
CColourPicker* BarPicker(int id, const char* name)
{
    auto* picker = new CColourPicker;
    picker->setObjectName(QString::fromLatin1(name));
    picker->SetControlId(id);
    picker->setFixedWidth(std::max(40, picker->sizeHint().width()));
    picker->setFocusPolicy(Qt::TabFocus);
    return picker;
}

} // namespace

// NoKind gives "Vesper". Kinds 0 to 4 add their suffix, so 1 gives "Vesper/VBanner". Any other
// value gives an empty caption.
QString CaptionText(int kind)
{
    static const char* const kSuffix[] = {"/VSlide", "/VBanner", "/VPanorama", "/VMotion", "/VAudio"};
    if (kind == NoKind)
        return QStringLiteral("Vesper");
    if (kind < 0 || kind > 4)
        return QString();
    return QStringLiteral("Vesper") + QString::fromLatin1(kSuffix[kind]);
}

// ---------------------------------------------------------------------------
// CMdiClient

CMdiClient::CMdiClient(QWidget* parent) : QMdiArea(parent)
{
    // The picture is rendered once here; paintEvent only positions it.
    m_picture = RenderSvg(QStringLiteral(":/background.svg"));
    setBackground(Qt::white);
}

// Replaces the area's own painting with a white fill and the centred picture. QRect::center rounds
// down, so an 800x600 viewport and a 200x100 picture put the picture's corner at (299, 249).
void CMdiClient::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), Qt::white);
    if (!m_picture.isNull()) {
        const QRect r = viewport()->rect();
        p.drawPixmap(r.center().x() - m_picture.width() / 2, r.center().y() - m_picture.height() / 2, m_picture);
    }
}

// ---------------------------------------------------------------------------
// CMainFrame

CMainFrame::CMainFrame(CAuthorApp& app) : m_app(app)
{
    setObjectName(QStringLiteral("MainFrame"));
    setWindowIcon(VesperIcon(QStringLiteral("vesper")));
    m_mdi = new CMdiClient(this);
    setCentralWidget(m_mdi);
    // Activating another MDI child changes both the bracketed title in the caption and the
    // commands that depend on the active window.
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this] {
        UpdateCaption();
        UpdateCommandUI();
    });

    // Actions come first, because the toolbars and menus take them from m_actions by id. The
    // toolbars must exist before ShowToolbarSet, which touches every bar.
    CreateActions();
    CreateToolBars();
    CreateStatusBar();
    CreateFileBrowserBar();
    CreateMenus();
    ShowToolbarSet(NoKind);
    UpdateCaption();
    UpdateCommandUI();
    // A focus change re-checks the edit commands, whose target is the focused widget. The
    // connection is kept so that the destructor can cut it.
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this, [this] { UpdateCommandUI(); });
}

CMainFrame::~CMainFrame()
{
    // Children lose the focus while they are destroyed: no updates from now on.
    disconnect(m_focusConnection);
    // The listener captures this frame, so it is removed while the frame still exists.
    if (m_doc && m_listener)
        m_doc->RemoveListener(m_listener);
    // The registry is global. Clearing its strip stops it from reaching into the status bar that
    // dies with this window.
    ViewTabRegistry::Instance().SetStrip(nullptr);
}

// Every action refreshes the command UI after running, so any change to the document or the views
// shows at once. The tip "Open\nOpen it" gives the status tip "Open" and the tooltip "Open it"; a
// tip without a newline serves as both.
QAction* CMainFrame::MakeAction(int id, const QString& text, const QString& tip, const QString& icon,
                                std::function<void()> run)
{
    auto* action = new QAction(text, this);
    // The string table's "prompt\ntooltip": the prompt goes to the status bar.
    const QStringList parts = tip.split('\n');
    action->setStatusTip(parts.value(0));
    action->setToolTip(parts.value(1, parts.value(0)));
    if (!icon.isEmpty())
        action->setIcon(VesperIcon(icon));
    connect(action, &QAction::triggered, this, [this, run = std::move(run)] {
        run();
        UpdateCommandUI();
    });
    m_actions.insert(id, action);
    return action;
}

void CMainFrame::CreateActions()
{
    CAuthorApp& app = m_app;
    MakeAction(ID_FILE_NEW, tr("&New"), tr("Create a new project\nNew"), "new", [&app] { app.OnFileNew(); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    MakeAction(ID_FILE_OPEN, tr("&Open..."), tr("Open an existing project\nOpen"), "open", [&app] { app.OnFileOpen(); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    MakeAction(ID_FILE_CLOSE, tr("&Close"), tr("Close the active project\nClose"), "", [&app] { app.OnFileClose(); });
    MakeAction(ID_FILE_SAVE, tr("&Save"), tr("Save the active project\nSave"), "save", [&app] { app.OnFileSave(); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    MakeAction(ID_FILE_SAVE_AS, tr("Save &As..."), tr("Save the active project with a new name\nSave As"), "",
               [&app] { app.OnFileSaveAs(); });
    MakeAction(ID_FILE_PAGE_SETUP, tr("P&rint Setup..."), tr("Change the printer and printing options\nPrint Setup"), "",
               [&app] { app.OnPageSetup(); });
    MakeAction(ID_FILE_PRINT, tr("&Print..."), tr("Print the active view\nPrint"), "", [this] { OnFilePrint(); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    MakeAction(ID_FILE_PRINT_PREVIEW, tr("Print Pre&view"), tr("Display full pages\nPrint Preview"), "",
               [this] { OnFilePrintPreview(); });
    // Image play runs through the handler table so RunCommand can find it. The handler does
    // nothing until a project's author view exists.
    MakeAction(ID_IMAGE_PLAY, tr("&Image play"), tr("Image play\nImage play"), "imageplay",
               [this] { RunCommand(ID_IMAGE_PLAY); });
    m_handlers[ID_IMAGE_PLAY] = [this] {
        if (m_authorView)
            m_authorView->ImagePlay();
    };
    // Exit closes the window, so closeEvent's question about closing the project applies here too.
    MakeAction(ID_APP_EXIT, tr("E&xit"), tr("Quit the application; prompts to save the project\nExit"), "",
               [this] { close(); });

    MakeAction(ID_EDIT_CUT, tr("Cu&t"), tr("Cut the selection and put it on the Clipboard\nCut"), "cut",
               [this] { EditCommand("cut"); })
        ->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)});
    MakeAction(ID_EDIT_COPY, tr("&Copy"), tr("Copy the selection and put it on the Clipboard\nCopy"), "copy",
               [this] { EditCommand("copy"); })
        ->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)});
    MakeAction(ID_EDIT_PASTE, tr("&Paste"), tr("Insert Clipboard contents\nPaste"), "paste",
               [this] { EditCommand("paste"); })
        ->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)});
    QAction* undo = MakeAction(ID_EDIT_UNDO, tr("&Undo"), tr("Undo the last action\nUndo"), "",
                               [this] { EditCommand("undo"); });
    undo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)});
    // Undo is on no toolbar or menu, so it is added to the window itself; otherwise its shortcuts
    // would not fire.
    addAction(undo);

    // Flips m_barsShown and reapplies the current kind's set, so showing the bars again brings
    // back only the bars that kind uses.
    QAction* toolbar = MakeAction(ID_VIEW_TOOLBAR, tr("&Toolbar"), tr("Show or hide the toolbars\nToggle ToolBar"), "", [this] {
        m_barsShown = !m_barsShown;
        ShowToolbarSet(CurrentKind());
    });
    toolbar->setCheckable(true);
    QAction* status = MakeAction(ID_VIEW_STATUS_BAR, tr("&Status Bar"), tr("Show or hide the status bar\nToggle StatusBar"), "",
                                 [this] { statusBar()->setVisible(statusBar()->isHidden()); });
    status->setCheckable(true);
    // This command only ever shows the dock; it never hides it.
    MakeAction(ID_FILE_SELECT_BAR, tr("&File Select Bar"), tr("Show the file browser\nFile Select Bar"), "", [this] {
        if (m_browserDock->isHidden())
            m_browserDock->show();
    });

    MakeAction(ID_WINDOW_CASCADE, tr("&Cascade"), tr("Arrange windows so they overlap\nCascade Windows"), "cascade",
               [this] { m_mdi->cascadeSubWindows(); });
    MakeAction(ID_WINDOW_TILE, tr("&Tile"), tr("Arrange windows as non-overlapping tiles\nTile Windows"), "tile",
               [this] { m_mdi->tileSubWindows(); });
    MakeAction(ID_APP_ABOUT, tr("&About Vesper..."), tr("Display program information, version number and copyright\nAbout"),
               "about", [&app] { app.OnAppAbout(); });
    MakeAction(ID_HELP, tr("Help"), tr("Open the Vesper user guide\nHelp"), "help", [&app] { app.OnHelp(); });

    QAction* next = MakeAction(ID_NEXT_PANE, tr("Next Pane"), tr("Switch to the next window pane\nNext Pane"), "",
                               [this] { if (m_project) m_project->NextPane(false); });
    next->setShortcut(QKeySequence(Qt::Key_F6));
    // Neither pane command is in a menu or on a toolbar, so both are added to the window for F6
    // and Shift+F6 to work.
    addAction(next);
    QAction* prev = MakeAction(ID_PREV_PANE, tr("Previous Pane"), tr("Switch back to the previous window pane\nPrevious Pane"), "",
                               [this] { if (m_project) m_project->NextPane(true); });
    prev->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6));
    addAction(prev);

    // The document's commands.
    auto doc = [this](int id) { return [this, id] { RunDocumentToggle(id); }; };
    MakeAction(ID_PUBLISH, tr("Publish"), tr("Publish\nPublish the project"), "publish", doc(ID_PUBLISH));
    MakeAction(ID_PREVIEW, tr("Preview"), tr("Preview\nPreview the project"), "preview", doc(ID_PREVIEW));
    MakeAction(ID_BACKGROUND_AUDIO, tr("Background Audio"), tr("Background Audio\nSelect a background audio file"),
               "bgaudio", doc(ID_BACKGROUND_AUDIO));
    MakeAction(ID_IMAGE_EDIT, tr("Image &Edit..."), tr("Image Edit\nImage Edit"), "", doc(ID_IMAGE_EDIT));
    MakeAction(ID_OPTION_AUDIO, tr("&Audio"), tr("Audio\nPlay audio at startup"), "audio", doc(ID_OPTION_AUDIO));
    MakeAction(ID_OPTION_TEXT, tr("&Text"), tr("Text\nInclude text information"), "text", doc(ID_OPTION_TEXT));
    MakeAction(ID_OPTION_URL, tr("&Url"), tr("Url"), "url", doc(ID_OPTION_URL));
    MakeAction(ID_OPTION_VCR, tr("&VCR"), tr("VCR"), "vcr", doc(ID_OPTION_VCR));
    MakeAction(ID_SETTINGS, tr("&Settings"), tr("Settings"), "", doc(ID_SETTINGS));
    MakeAction(ID_CONFIGURE_SERVER, tr("&Configure Server"), tr("Configure Server\nConfigure Server"), "",
               doc(ID_CONFIGURE_SERVER));
    MakeAction(ID_SHOW_MAIN_VIEW, tr("Show Main View"), tr("Show Main View\nShow Main View"), "mainview",
               [this] { ShowMainView(); });
    // With more than one registered view, index 1 is selected through OnTabSelected, which itself
    // runs the ID_SHOW_HTML_VIEW handler. Otherwise the toggle runs that handler directly.
    MakeAction(ID_SHOW_HTML_VIEW, tr("Show Html View"), tr("Show Html View\nShow Html View"), "htmlview", [this] {
        if (ViewTabRegistry::Instance().Count() > 1)
            OnTabSelected(1);
        else
            RunDocumentToggle(ID_SHOW_HTML_VIEW);
    });
    MakeAction(ID_CLOSE_HTML, tr("Close"), tr("Close\nClsoe"), "closehtml", doc(ID_CLOSE_HTML));
    MakeAction(ID_ORIGINAL_SIZE, tr("Original size"), tr("Original size\nOriginal size"), "", doc(ID_ORIGINAL_SIZE));
    MakeAction(ID_REVERSE_MOTION, tr("Reverse motion"), tr("Reverse motion\nReverse motion"), "", doc(ID_REVERSE_MOTION));

    // The accelerator table belongs to the window: its keys work whichever
    // toolbars and menus are shown at the time.
    for (int id : {int(ID_FILE_NEW), int(ID_FILE_OPEN), int(ID_FILE_SAVE), int(ID_EDIT_CUT), int(ID_EDIT_COPY),
                   int(ID_EDIT_PASTE)})
        addAction(m_actions[id]);
}

void CMainFrame::CreateToolBars()
{
    static const char* const kNames[BarCount] = {"Standard", "Option", "Text", "Colour", "Publish"};
    for (int i = 0; i < BarCount; ++i) {
        m_bars[i] = new QToolBar(tr(kNames[i]), this);
        m_bars[i]->setObjectName(QStringLiteral("ToolBar%1").arg(59397 + i));
        m_bars[i]->setIconSize(QSize(22, 22));
        m_bars[i]->setAllowedAreas(Qt::AllToolBarAreas);
    }
    // The standard bar holds file, clipboard and About actions. ShowToolbarSet shows it for every
    // kind.
    QToolBar* standard = m_bars[StandardBar];
    standard->addAction(m_actions[ID_FILE_NEW]);
    standard->addAction(m_actions[ID_FILE_OPEN]);
    standard->addAction(m_actions[ID_FILE_SAVE]);
    standard->addSeparator();
    standard->addAction(m_actions[ID_EDIT_CUT]);
    standard->addAction(m_actions[ID_EDIT_COPY]);
    standard->addAction(m_actions[ID_EDIT_PASTE]);
    standard->addSeparator();
    standard->addAction(m_actions[ID_APP_ABOUT]);

    // The option and colour bars are filled next. They need the background-audio and audio actions
    // already made in CreateActions.
    CreateOptionBarControls();

    m_bars[TextBar]->addAction(m_actions[ID_OPTION_TEXT]);
    m_bars[TextBar]->addAction(m_actions[ID_OPTION_URL]);
    m_bars[TextBar]->addAction(m_actions[ID_OPTION_VCR]);
    m_bars[PublishBar]->addAction(m_actions[ID_PUBLISH]);
    m_bars[PublishBar]->addAction(m_actions[ID_PREVIEW]);

    // Bar 1 on its own row; then 2, with 4 right of 2, 3 right of 4 and 5 right of 3.
    // Command buttons on the first row, the option bar's fields and colours
    // on the second, so that nothing hides behind an overflow arrow.
    addToolBar(Qt::TopToolBarArea, standard);
    addToolBar(Qt::TopToolBarArea, m_bars[TextBar]);
    addToolBar(Qt::TopToolBarArea, m_bars[PublishBar]);
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, m_bars[OptionBar]);
    addToolBar(Qt::TopToolBarArea, m_bars[ColourBar]);
}

void CMainFrame::CreateOptionBarControls()
{
    QToolBar* bar = m_bars[OptionBar];
    // One validator serves both width and height and accepts 0 to 99999. Intermediate text such as
    // an empty field is still allowed while typing.
    auto* sizeValidator = new QIntValidator(0, 99999, this);
    m_widthEdit = BarEdit(50, "AppletWidth");
    m_heightEdit = BarEdit(50, "AppletHeight");
    m_widthEdit->setValidator(sizeValidator);
    m_heightEdit->setValidator(sizeValidator);
    m_widthEdit->setToolTip(tr("Applet width"));
    m_heightEdit->setToolTip(tr("Applet height"));
    m_imageNameEdit = BarEdit(150, "ImageName");
    m_imageNameEdit->setToolTip(tr("Common base name of the picture files"));
    m_timeEdit = BarEdit(40, "TimeCycle");
    m_timeEdit->setValidator(new QIntValidator(0, 999999, this));
    m_timeEdit->setToolTip(tr("Time per cycle"));
    m_adPicker = BarPicker(ID_TEXT_COLOR, "AdColour");
    m_adPicker->setToolTip(tr("Advertizement color"));

    bar->addWidget(BarLabel(tr("Applet Size: "), 80));
    bar->addWidget(m_widthEdit);
    bar->addWidget(BarLabel(tr(" by"), 30));
    bar->addWidget(m_heightEdit);
    bar->addWidget(BarLabel(tr(" Image name : "), 100));
    bar->addWidget(m_imageNameEdit);
    bar->addSeparator();
    bar->addAction(m_actions[ID_BACKGROUND_AUDIO]);
    bar->addAction(m_actions[ID_OPTION_AUDIO]);
    bar->addSeparator();
    bar->addWidget(BarLabel(tr(" Advertize : "), 100));
    bar->addWidget(m_adPicker);
    bar->addSeparator();
    bar->addWidget(BarLabel(tr(" Time/Cycle : "), 100));
    bar->addWidget(m_timeEdit);

    // The colour bar: both pickers take every highlighted colour at once.
    QToolBar* colours = m_bars[ColourBar];
    m_textPicker = BarPicker(ID_TEXT_COLOR, "TextColour");
    m_textPicker->setToolTip(tr("Text Color"));
    m_textPicker->SetCurrentColour(0x00FFFF);
    m_textPicker->SetMoreText(tr("More Colors..."));
    m_textPicker->m_followHighlight = 1;
    m_backPicker = BarPicker(ID_BACKGROUND_COLOR, "BackColour");
    m_backPicker->setToolTip(tr("Background color"));
    m_backPicker->SetCurrentColour(0x00FF00);
    m_backPicker->SetMoreText(tr("More Colors..."));
    m_backPicker->m_followHighlight = 1;
    colours->addWidget(BarLabel(tr(" Text : "), 40));
    colours->addWidget(m_textPicker);
    colours->addWidget(BarLabel(tr(" Background : "), 90));
    colours->addWidget(m_backPicker);

    // textEdited fires only on user edits, not on setText, so filling the fields in
    // LoadPageOptions stores nothing. Each user change writes every option back at once.
    for (QLineEdit* edit : {m_widthEdit, m_heightEdit, m_imageNameEdit, m_timeEdit})
        connect(edit, &QLineEdit::textEdited, this, [this] { StorePageOptions(); });
    for (CColourPicker* picker : {m_adPicker, m_textPicker, m_backPicker}) {
        // The picker signals can also fire while LoadPageOptions runs; StorePageOptions ignores
        // them then because of m_loadingOptions.
        connect(picker, &CColourPicker::NotifyHighlight, this, [this] { StorePageOptions(); });
        connect(picker, &CColourPicker::NotifyClose, this, [this] { StorePageOptions(); });
    }
}

void CMainFrame::CreateMenus()
{
    // With no project open.
    m_fileMenuNone = new QMenu(tr("&File"), this);
    m_fileMenuNone->addAction(m_actions[ID_FILE_NEW]);
    m_fileMenuNone->addAction(m_actions[ID_FILE_OPEN]);
    m_fileMenuNone->addSeparator();
    m_fileMenuNone->addAction(m_actions[ID_FILE_PAGE_SETUP]);
    m_fileMenuNone->addSeparator();
    // The recent entries are created once: kRecentFiles actions in the no-project File menu, plus
    // the separator after them. RebuildRecentMenu only renames or hides them. Each action holds an
    // index, not a path, so it opens whatever is at that position when clicked.
    for (int i = 0; i < CAuthorApp::kRecentFiles; ++i) {
        QAction* recent = m_fileMenuNone->addAction(QString());
        connect(recent, &QAction::triggered, this, [this, i] {
            m_app.OnOpenRecent(i);
            UpdateCommandUI();
        });
        m_actions.insert(ID_FILE_MRU_FILE1 + i, recent);
        m_recentActions << recent;
    }
    // The separator is the last element of m_recentActions, which RebuildRecentMenu relies on.
    m_recentActions << m_fileMenuNone->addSeparator();
    m_fileMenuNone->addAction(m_actions[ID_APP_EXIT]);
    m_viewMenuNone = new QMenu(tr("&View"), this);
    m_viewMenuNone->addAction(m_actions[ID_VIEW_TOOLBAR]);
    m_viewMenuNone->addAction(m_actions[ID_VIEW_STATUS_BAR]);
    m_helpMenuNone = new QMenu(tr("&Help"), this);
    m_helpMenuNone->addAction(m_actions[ID_APP_ABOUT]);

    // With a project open.
    m_fileMenu = new QMenu(tr("&File"), this);
    m_fileMenu->addAction(m_actions[ID_FILE_NEW]);
    m_fileMenu->addAction(m_actions[ID_FILE_OPEN]);
    m_fileMenu->addAction(m_actions[ID_FILE_CLOSE]);
    m_fileMenu->addAction(m_actions[ID_FILE_SAVE]);
    m_fileMenu->addAction(m_actions[ID_FILE_SAVE_AS]);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_actions[ID_FILE_PRINT]);
    m_fileMenu->addAction(m_actions[ID_FILE_PRINT_PREVIEW]);
    m_fileMenu->addAction(m_actions[ID_FILE_PAGE_SETUP]);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_actions[ID_APP_EXIT]);
    m_editMenu = new QMenu(tr("&Edit"), this);
    m_editMenu->addAction(m_actions[ID_EDIT_COPY]);
    m_viewMenu = new QMenu(tr("&View"), this);
    m_viewMenu->addAction(m_actions[ID_FILE_SELECT_BAR]);
    m_viewMenu->addAction(m_actions[ID_IMAGE_PLAY]);
    m_viewMenu->addAction(m_actions[ID_IMAGE_EDIT]);
    m_optionMenu = new QMenu(tr("&Option"), this);
    m_optionMenu->addAction(m_actions[ID_OPTION_TEXT]);
    m_optionMenu->addAction(m_actions[ID_OPTION_URL]);
    m_optionMenu->addAction(m_actions[ID_OPTION_VCR]);
    m_optionMenu->addAction(m_actions[ID_OPTION_AUDIO]);
    m_optionMenu->addSeparator();
    m_optionMenu->addAction(m_actions[ID_SETTINGS]);
    m_optionMenu->addAction(m_actions[ID_CONFIGURE_SERVER]);
    m_windowMenu = new QMenu(tr("&Window"), this);
    m_windowMenu->addAction(m_actions[ID_WINDOW_CASCADE]);
    m_windowMenu->addAction(m_actions[ID_WINDOW_TILE]);
    m_helpMenu = new QMenu(tr("&Help"), this);
    m_helpMenu->addAction(m_actions[ID_APP_ABOUT]);
    m_helpMenu->addAction(m_actions[ID_HELP]);

    // The window starts with the no-project menus.
    SetMenusForProject(false);
    RebuildRecentMenu();
}

// clear() only takes the menus off the bar. They are children of the frame, so they survive to be
// added again.
void CMainFrame::SetMenusForProject(bool open)
{
    QMenuBar* bar = menuBar();
    bar->clear();
    if (open) {
        for (QMenu* m : {m_fileMenu, m_editMenu, m_viewMenu, m_optionMenu, m_windowMenu, m_helpMenu})
            bar->addMenu(m);
    } else {
        for (QMenu* m : {m_fileMenuNone, m_viewMenuNone, m_helpMenuNone})
            bar->addMenu(m);
    }
}

// Entries past the list are hidden. Each '&' in a path is doubled so it shows as written instead
// of marking a mnemonic. The first entry reads "&1 /dir/a.vsr", so 1 is its key.
void CMainFrame::RebuildRecentMenu()
{
    const QStringList files = m_app.RecentFiles();
    for (int i = 0; i < CAuthorApp::kRecentFiles; ++i) {
        QAction* a = m_recentActions[i];
        const bool used = i < files.size();
        a->setVisible(used);
        if (used) {
            QString shown = files[i];
            shown.replace('&', QStringLiteral("&&"));
            a->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
            a->setStatusTip(tr("Open this project"));
        }
    }
    // The separator below the list.
    m_recentActions.last()->setVisible(!files.isEmpty());
}

void CMainFrame::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar61447"));
    m_tabStrip = new CViewTabStrip(bar);
    bar->addWidget(m_tabStrip, 1);
    m_statusPane = new QLabel(bar);
    m_statusPane->setObjectName(QStringLiteral("StatusPane1"));
    m_statusPane->setFixedWidth(200);
    bar->addPermanentWidget(m_statusPane);
    static const int kWidths[] = {100, 80, 40};
    for (int i = 0; i < 3; ++i) {
        auto* pane = new QLabel(bar);
        pane->setFixedWidth(kWidths[i]);
        if (i == 0)
            pane->setFrameStyle(QFrame::Panel | QFrame::Raised); // the pop-out pane
        bar->addPermanentWidget(pane);
    }
    // closeEvent marks the global registry closed and the destructor detaches its strip, so a new
    // frame reopens the registry before attaching its own strip.
    ViewTabRegistry::Instance().Reopen();
    ViewTabRegistry::Instance().SetStrip(m_tabStrip);
    // Other code moves the tab under a QSignalBlocker, so only tab changes made by the user reach
    // OnTabSelected.
    connect(m_tabStrip, &QTabBar::currentChanged, this, &CMainFrame::OnTabSelected);
}

// The dock starts hidden and ProjectOpened shows it. The tree gets a getter for the current
// document rather than a document. The two browser functions capture the tree pointer, so they
// must be replaced whenever the tree is.
void CMainFrame::CreateFileBrowserBar()
{
    m_browserDock = new QDockWidget(tr("File Select Bar"), this);
    m_browserDock->setObjectName(QStringLiteral("Tree Bar"));
    m_browserDock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    auto* bar = new CFileTreeBar(m_browserDock);
    bar->SetDocumentSource([this] { return m_app.Document(); });
    m_browserDock->setWidget(bar);
    m_browserDock->resize(200, 200);
    m_browserDock->setMinimumWidth(120);
    addDockWidget(Qt::LeftDockWidgetArea, m_browserDock);
    // Hidden after being docked, so the dock has a place when ProjectOpened or the File Select Bar
    // command shows it.
    m_browserDock->hide();
    CFileTree* tree = bar->Tree();
    m_browserFolder = [tree] { return tree->SelectedFolder(); };
    m_browserSelect = [tree](const std::string& folder) { tree->SelectPath(folder); };
}

// The old widget is deleted only after the new one is installed. The folder and select functions
// are swapped along with it, since the old ones point into the deleted widget. Null functions are
// allowed: BrowserFolder then returns empty and SelectBrowserFolder does nothing.
void CMainFrame::SetFileBrowser(QWidget* browser, std::function<std::string()> folder,
                                std::function<void(const std::string&)> select)
{
    QWidget* old = m_browserDock->widget();
    m_browserDock->setWidget(browser);
    delete old;
    m_browserFolder = std::move(folder);
    m_browserSelect = std::move(select);
}

std::string CMainFrame::BrowserFolder() const
{
    return m_browserFolder ? m_browserFolder() : std::string();
}

void CMainFrame::SelectBrowserFolder(const std::string& folder)
{
    if (!folder.empty() && m_browserSelect)
        m_browserSelect(folder);
}

QString CMainFrame::StatusPaneText() const
{
    return m_statusPane->text();
}

void CMainFrame::SetStatusText(const QString& text)
{
    m_statusPane->setText(text);
}

// With kind 0 and an active child titled "a.vsr", the caption is "Vesper/VSlide - [a.vsr]". With
// no active child, or an empty title, only the kind part remains.
QString CMainFrame::CaptionFor() const
{
    QString caption = CaptionText(CurrentKind());
    QMdiSubWindow* child = m_mdi->activeSubWindow();
    const QString title = child ? child->windowTitle() : QString();
    if (!title.isEmpty())
        caption += QStringLiteral(" - [") + title + QStringLiteral("]");
    return caption;
}

void CMainFrame::UpdateCaption()
{
    // A maximized MDI child appends " - [title]" to the main window's title
    // unless that text is there already, so the caption keeps that form.
    setWindowTitle(CaptionFor());
}

// The standard bar is in every set, and NoKind or an unknown kind shows only that bar. With
// m_barsShown false every bar is hidden, whatever the kind.
void CMainFrame::ShowToolbarSet(int kind)
{
    bool shown[BarCount] = {true, false, false, false, false};
    switch (kind) {
    case SlideShow: // the full set
        shown[OptionBar] = shown[TextBar] = shown[ColourBar] = shown[PublishBar] = true;
        break;
    case Banner: // without the colours
        shown[OptionBar] = shown[TextBar] = shown[PublishBar] = true;
        break;
    case Panorama:
    case Motion:
    case Audio: // the minimal set
        shown[OptionBar] = shown[PublishBar] = true;
        break;
    default:
        break;
    }
    for (int i = 0; i < BarCount; ++i)
        m_bars[i]->setVisible(m_barsShown && shown[i]);
}

// A null handler unregisters the id. The UI is refreshed at once, because a document command's
// action is enabled only while something can run it.
void CMainFrame::SetCommandHandler(int id, std::function<void()> handler)
{
    if (handler)
        m_handlers[id] = std::move(handler);
    else
        m_handlers.erase(id);
    UpdateCommandUI();
}

// Returns false when no handler is registered; OnTabSelected then falls back to the main tab.
bool CMainFrame::RunCommand(int id)
{
    auto it = m_handlers.find(id);
    if (it == m_handlers.end())
        return false;
    it->second();
    return true;
}

// The command state is checked again when the command runs, so a shortcut on an action that is
// still enabled from an older state does nothing. Commands not run by the document need a
// registered handler, or nothing happens.
void CMainFrame::RunDocumentToggle(int id)
{
    CVesperAuthorDoc* doc = m_app.Document();
    if (!doc || !GetCommandState(doc, id).enabled)
        return;
    if (RunsInDocument(id)) {
        RunDocumentCommand(*doc, id);
        LoadPageOptions(); // the text band rule may have changed the applet size
    } else {
        RunCommand(id);
    }
}

// The tab is moved under a signal blocker so that OnTabSelected does not run again. The document's
// two flags record which view is shown.
void CMainFrame::ShowMainView()
{
    CVesperAuthorDoc* doc = m_app.Document();
    if (!doc || !m_project)
        return;
    if (m_mdi->activeSubWindow() != m_project)
        m_mdi->setActiveSubWindow(m_project);
    if (m_tabStrip->count() > 0 && m_tabStrip->currentIndex() != 0) {
        const QSignalBlocker block(m_tabStrip);
        m_tabStrip->setCurrentIndex(0);
    }
    doc->m_mainViewShown = 1;
    doc->m_htmlViewShown = 0;
    UpdateCommandUI();
}

// The static_cast relies on m_htmlFrame holding the CHtmlFrame that ShowHtmlView stores there.
CHtmlFrame* CMainFrame::HtmlFrame() const
{
    return static_cast<CHtmlFrame*>(m_htmlFrame.data());
}

// Returns false with no document, or when CanWritePage refuses; RefreshHtmlText still runs then,
// for its message. The HTML window is created on first use and kept until CloseHtmlView; later
// calls only refresh, maximize and activate it. Its toolbar uses the frame's own actions, so their
// states match in both windows.
bool CMainFrame::ShowHtmlView()
{
    CVesperAuthorDoc* doc = m_app.Document();
    if (!doc)
        return false;
    if (!vesper::CanWritePage(*doc)) {
        vesper::RefreshHtmlText(*doc); // says "You have no file selected."
        return false;
    }
    vesper::RefreshHtmlText(*doc); // the buffer holds the fragment even when the file failed
    if (!m_htmlFrame) {
        auto* frame = new CHtmlFrame(*doc);
        frame->setWindowIcon(VesperIcon(QStringLiteral("vesper")));
        for (int id : {int(ID_SHOW_MAIN_VIEW), int(ID_SHOW_HTML_VIEW), int(ID_CLOSE_HTML)})
            frame->ToolBar()->addAction(m_actions[id]);
        m_mdi->addSubWindow(frame);
        m_htmlFrame = frame;
    }
    CHtmlFrame* frame = HtmlFrame();
    frame->showMaximized();
    m_mdi->setActiveSubWindow(frame);
    frame->View()->setFocus(Qt::OtherFocusReason);
    // IndexOf gives -1 for a view that is not registered, and the strip is then left alone.
    // Otherwise the tab moves without signalling OnTabSelected.
    const int tab = ViewTabRegistry::Instance().IndexOf(frame->View());
    if (tab >= 0 && m_tabStrip->currentIndex() != tab) {
        const QSignalBlocker block(m_tabStrip);
        m_tabStrip->setCurrentIndex(tab);
    }
    doc->m_mainViewShown = 0;
    doc->m_htmlViewShown = 1;
    UpdateCommandUI();
    return true;
}

// m_htmlFrame is cleared before the window is deleted, so nothing reached during its destruction
// finds a pointer to it. The main view is then shown again; with no document open, ShowMainView
// returns at once.
void CMainFrame::CloseHtmlView()
{
    if (!m_htmlFrame)
        return;
    QMdiSubWindow* frame = m_htmlFrame;
    m_htmlFrame = nullptr;
    m_mdi->removeSubWindow(frame);
    delete frame;
    if (m_project)
        m_project->showMaximized(); // the project window fills the area again
    ShowMainView();
}

// A tab whose view has the vesperMainView property selects the main view. Any other tab needs
// pages: at least one item, and for a Panorama also an image entry. If pages are missing, a
// message appears. If pages are missing or no ID_SHOW_HTML_VIEW handler is registered, the strip
// goes back to tab 0 without running this slot again.
void CMainFrame::OnTabSelected(int index)
{
    QWidget* view = ViewTabRegistry::Instance().View(index);
    CVesperAuthorDoc* doc = m_app.Document();
    if (!view || !doc)
        return;
    if (view->property("vesperMainView").toBool()) {
        ShowMainView();
        return;
    }
    const bool hasPages = doc->GetItemCount() > 0 && (doc->m_kind != Panorama || doc->HasImageEntry());
    if (!hasPages || !RunCommand(ID_SHOW_HTML_VIEW)) {
        if (!hasPages)
            vesper::ShowMessage("You have no file selected.");
        const QSignalBlocker block(m_tabStrip);
        m_tabStrip->setCurrentIndex(0);
        return;
    }
    doc->m_mainViewShown = 0;
    doc->m_htmlViewShown = 1;
    UpdateCommandUI();
}

// The focused widget counts as a target only if its meta-object has a paste() slot, as QLineEdit
// and QTextEdit do. For any other widget, Cut, Copy, Paste and Undo are disabled. EditCommand
// calls the slot by name, so a target without cut(), copy() or undo() ignores those commands.
QWidget* CMainFrame::EditTarget() const
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return nullptr;
    const QMetaObject* meta = focus->metaObject();
    return meta->indexOfSlot("paste()") >= 0 ? focus : nullptr;
}

void CMainFrame::EditCommand(const char* slot)
{
    if (QWidget* target = EditTarget())
        QMetaObject::invokeMethod(target, slot);
}

// A document command is enabled only when the document's state allows it and something can run it:
// the document itself, Show Main View, a registered handler, or Show Html View with more than one
// registered view. With no project, GetCommandState receives null. The file and window commands
// just follow whether a project is open.
void CMainFrame::UpdateCommandUI()
{
    CVesperAuthorDoc* doc = m_app.Document();
    const bool open = doc != nullptr;
    for (int id : kDocumentCommands) {
        QAction* a = m_actions.value(id);
        if (!a)
            continue;
        const CommandState s = GetCommandState(doc, id);
        const bool runnable = RunsInDocument(id) || id == ID_SHOW_MAIN_VIEW || m_handlers.count(id) ||
                              (id == ID_SHOW_HTML_VIEW && ViewTabRegistry::Instance().Count() > 1);
        a->setEnabled(s.enabled && runnable);
        a->setCheckable(s.checkable);
        a->setChecked(s.checkable && s.checked);
    }
    for (int id : {int(ID_FILE_CLOSE), int(ID_FILE_SAVE), int(ID_FILE_SAVE_AS), int(ID_WINDOW_CASCADE),
                   int(ID_WINDOW_TILE), int(ID_FILE_SELECT_BAR), int(ID_FILE_PRINT), int(ID_FILE_PRINT_PREVIEW)})
        m_actions[id]->setEnabled(open);
    const bool editable = EditTarget() != nullptr;
    for (int id : {int(ID_EDIT_CUT), int(ID_EDIT_COPY), int(ID_EDIT_PASTE), int(ID_EDIT_UNDO)})
        m_actions[id]->setEnabled(editable);
    m_actions[ID_NEXT_PANE]->setEnabled(m_project != nullptr);
    m_actions[ID_PREV_PANE]->setEnabled(m_project != nullptr);
    m_actions[ID_VIEW_TOOLBAR]->setChecked(m_barsShown);
    m_actions[ID_VIEW_STATUS_BAR]->setChecked(!statusBar()->isHidden());
}

// m_loadingOptions is set around the writes, so any change signal raised while the fields fill
// does not store a mix of old and new values.
void CMainFrame::LoadPageOptions()
{
    CVesperAuthorDoc* doc = m_app.Document();
    if (!doc)
        return;
    m_loadingOptions = true;
    const CPageOptions& page = doc->m_page;
    m_widthEdit->setText(QString::number(page.appletWidth));
    m_heightEdit->setText(QString::number(page.appletHeight));
    m_imageNameEdit->setText(QString::fromUtf8(page.imageName));
    m_timeEdit->setText(QString::fromUtf8(page.timeCycleText));
    m_textPicker->SetCurrentColour(page.textColour);
    m_backPicker->SetCurrentColour(page.backColour);
    m_adPicker->SetCurrentColour(page.adColour);
    m_loadingOptions = false;
}

// All seven values are stored together. Numbers go through toInt, so an empty or partial field
// stores 0: an empty width field sets appletWidth to 0.
void CMainFrame::StorePageOptions()
{
    CVesperAuthorDoc* doc = m_app.Document();
    if (!doc || m_loadingOptions)
        return;
    CPageOptions& page = doc->m_page;
    page.appletWidth = m_widthEdit->text().toInt();
    page.appletHeight = m_heightEdit->text().toInt();
    page.imageName = m_imageNameEdit->text().toStdString();
    page.timeCycleText = m_timeEdit->text().toStdString();
    page.textColour = m_textPicker->CurrentColour();
    page.backColour = m_backPicker->CurrentColour();
    page.adColour = m_adPicker->CurrentColour();
}

// The listener reloads the bar only for HintAll and HintPageOptions, but refreshes command states
// on every hint; its id is kept for ProjectClosed and the destructor. The project window gets the
// thumbnail and author views as its panes. The dock is shown and pointed at the project's saved
// browse folder. The HTML-view handlers stay registered only while a project is open.
void CMainFrame::ProjectOpened(CVesperAuthorDoc& doc, const QString& title)
{
    m_doc = &doc;
    m_listener = doc.AddListener([this](DocHint hint) {
        if (hint == HintAll || hint == HintPageOptions)
            LoadPageOptions();
        UpdateCommandUI();
    });
    m_project = new CSplitChildFrame;
    m_project->setWindowIcon(VesperIcon(QStringLiteral("vesper")));
    m_project->setWindowTitle(title);
    m_project->ToolBar()->addAction(m_actions[ID_SHOW_MAIN_VIEW]);
    m_project->ToolBar()->addAction(m_actions[ID_SHOW_HTML_VIEW]);
    m_project->ToolBar()->addAction(m_actions[ID_CLOSE_HTML]);
    m_thumbView = new CThumbnailView(doc);
    m_authorView = new CVesperAuthorView(doc);
    m_project->SetPanes(m_thumbView, m_authorView);
    m_mdi->addSubWindow(m_project);
    m_project->showMaximized();
    m_mdi->setActiveSubWindow(m_project);

    ShowToolbarSet(doc.m_kind);
    LoadPageOptions();
    m_browserDock->show();
    SelectBrowserFolder(doc.m_browseFolder);
    SetMenusForProject(true);
    SetCommandHandler(ID_SHOW_HTML_VIEW, [this] { ShowHtmlView(); });
    SetCommandHandler(ID_CLOSE_HTML, [this] { CloseHtmlView(); });
    UpdateCaption();
    UpdateCommandUI();
}

void CMainFrame::SetProjectTitle(const QString& title)
{
    if (m_project)
        m_project->setWindowTitle(title);
    UpdateCaption();
}

// Undoes ProjectOpened. The listener is removed before m_doc is dropped. The HTML window is closed
// while the MDI area still holds the project window. The view pointers are cleared so that
// printing and Image play see no views. The bar and menus go back to their no-project form.
void CMainFrame::ProjectClosed()
{
    if (m_doc && m_listener)
        m_doc->RemoveListener(m_listener);
    CloseHtmlView(); // its view shows the closing document's buffer
    SetCommandHandler(ID_SHOW_HTML_VIEW, nullptr);
    SetCommandHandler(ID_CLOSE_HTML, nullptr);
    m_doc = nullptr;
    m_listener = 0;
    m_thumbView = nullptr;
    m_authorView = nullptr;
    if (m_project) {
        m_mdi->removeSubWindow(m_project);
        delete m_project;
        m_project = nullptr;
    }
    m_loadingOptions = true;
    for (QLineEdit* edit : {m_widthEdit, m_heightEdit, m_imageNameEdit, m_timeEdit})
        edit->clear();
    m_loadingOptions = false;
    ShowToolbarSet(NoKind);
    SetMenusForProject(false);
    RebuildRecentMenu();
    UpdateCaption();
    UpdateCommandUI();
}

// Reads Status, Top, Left, Bottom and Right from the Frame group. If any is missing or the
// rectangle is empty or inverted, the window opens maximized, with 90% of the available area as
// its size. Coordinates are relative to the available area, the reverse of SavePlacement. The
// corner is limited so at least 32 px stay on screen: on a 1920-wide screen, a stored Left of 5000
// gives x = 1888. Status 3 maximizes.
void CMainFrame::RestorePlacement()
{
    RestoreBarPlacement(this, m_browserDock);
    QSettings settings;
    settings.beginGroup(QStringLiteral("Frame"));
    int v[5];
    const char* const keys[] = {"Status", "Top", "Left", "Bottom", "Right"};
    bool complete = true;
    for (int i = 0; i < 5; ++i) {
        v[i] = settings.value(QString::fromLatin1(keys[i]), -1).toInt();
        complete = complete && v[i] != -1;
    }
    settings.endGroup();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    if (!complete || v[4] <= v[2] || v[3] <= v[1]) {
        resize(area.size() * 9 / 10);
        setWindowState(Qt::WindowMaximized);
        return;
    }
    const int icon = 32;
    const QRect full = screen ? screen->geometry() : area;
    const int x = std::min(v[2] + area.left(), full.width() - icon);
    const int y = std::min(v[1] + area.top(), full.height() - icon);
    setGeometry(x, y, v[4] - v[2], v[3] - v[1]);
    setWindowState(v[0] == 3 ? Qt::WindowMaximized : Qt::WindowNoState);
}

// Uses normalGeometry when it is valid, so a maximized window stores its restored size. Bottom and
// Right are exclusive: a window 800 px wide at left 0 stores Left 0 and Right 800, and Right minus
// Left gives 800 back.
void CMainFrame::SavePlacement() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QRect r = normalGeometry().isValid() ? normalGeometry() : geometry();
    QSettings settings;
    settings.beginGroup(QStringLiteral("Frame"));
    settings.setValue(QStringLiteral("Status"), isMaximized() ? 3 : 1);
    settings.setValue(QStringLiteral("Top"), r.top() - area.top());
    settings.setValue(QStringLiteral("Left"), r.left() - area.left());
    settings.setValue(QStringLiteral("Bottom"), r.bottom() + 1 - area.top());
    settings.setValue(QStringLiteral("Right"), r.right() + 1 - area.left());
    settings.endGroup();
    SaveBarPlacement(m_browserDock);
}

// Loads the INI first so that other keys are kept. The image name is always written; the last path
// only when a folder is selected.
void CMainFrame::WriteLastSettings() const
{
    CIniFile ini;
    const std::string path = VesperIniPath();
    ini.Load(path);
    ini.WriteString("INFORMATION", "Image Name", m_imageNameEdit->text().toStdString());
    const std::string folder = BrowserFolder();
    if (!folder.empty())
        ini.WriteString("INFORMATION", "Last Path", folder);
    ini.Save(path);
}

// A missing or invalid SVG shows nothing. The splash deletes itself when closed. When the timer
// fires, the main window is raised and activated again, because the splash is on top.
void CMainFrame::ShowSplash(int milliseconds)
{
    const QPixmap picture = RenderSvg(QStringLiteral(":/splash.svg"));
    if (picture.isNull())
        return;
    auto* splash = new QSplashScreen(picture, Qt::WindowStaysOnTopHint);
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->show();
    QTimer::singleShot(milliseconds, this, [this, splash] {
        splash->close();
        raise();
        activateWindow();
    });
}

// With a project open the user may cancel, and the window then stays open. Settings and placement
// are written while the fields and browser still hold the project's values. The view registry is
// cleared and marked closed before the project closes.
void CMainFrame::closeEvent(QCloseEvent* e)
{
    if (CurrentKind() != NoKind && !m_app.QueryCloseProject()) {
        e->ignore();
        return;
    }
    WriteLastSettings();
    SavePlacement();
    ViewTabRegistry::Instance().Clear();
    ViewTabRegistry::Instance().MarkClosed();
    m_app.CloseProject();
    e->accept();
}

// ---- printing ------------------------------------------------------------------

void CMainFrame::PrintActiveView(QPrinter& printer)
{
    // The HTML view prints its text when its window is the active one.
    if (CHtmlFrame* html = HtmlFrame(); html && m_mdi->activeSubWindow() == html && html->View()) {
        html->View()->PrintTo(printer);
        return;
    }
    // Otherwise the thumbnail strip is printed when it or one of its children has the focus; in
    // every other case the author view prints.
    QWidget* focus = QApplication::focusWidget();
    if (m_thumbView && focus && (focus == m_thumbView || m_thumbView->isAncestorOf(focus))) {
        // The strip as it stands, scaled down to the page width when wider.
        QPainter painter(&printer);
        // The painter is inactive when the printer could not begin a page, and nothing is printed
        // then.
        if (!painter.isActive())
            return;
        const int width = thumbs::ScrollWidth(m_thumbView->Cells());
        const int height = thumbs::ScrollHeight(m_thumbView->ThumbHeight());
        const QRect page = painter.viewport();
        // The scale only ever shrinks: a 3000 px strip on a 1000 px page gives k = 1/3, while a
        // 600 px strip keeps k = 1.
        const double k = std::min(1.0, double(page.width()) / std::max(width, 1));
        painter.scale(k, k);
        painter.setClipRect(QRect(0, 0, width, height));
        m_thumbView->Render(painter, 0);
        return;
    }
    if (m_authorView)
        m_authorView->Print(printer);
}

// Uses the shared printer, so Print Setup's choices apply here and changes made in this dialog
// last for later prints.
void CMainFrame::OnFilePrint()
{
    if (!m_project)
        return;
    QPrinter& printer = m_app.Printer();
    QPrintDialog dlg(&printer, this);
    if (dlg.exec() == QDialog::Accepted)
        PrintActiveView(printer);
}

void CMainFrame::OnFilePrintPreview()
{
    if (!m_project)
        return;
    // The preview pages come from the same PrintActiveView as real printing, on the shared
    // printer.
    QPrintPreviewDialog dlg(&m_app.Printer(), this);
    connect(&dlg, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) { PrintActiveView(*printer); });
    dlg.exec();
}
