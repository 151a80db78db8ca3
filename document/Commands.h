#pragma once
// Project commands: identifiers, and the enable and check rules the menus
// and toolbars consult. With no project open every document command is
// disabled.

class CVesperAuthorDoc;

enum DocCommand {
    ID_TEXT_COLOR = 32776,
    ID_BACKGROUND_COLOR = 32777,
    ID_PUBLISH = 32778,
    ID_IMAGE_EDIT = 32785,
    ID_IMAGE_PLAY = 32786,
    ID_OPTION_URL = 32796,
    ID_OPTION_VCR = 32797,
    ID_MODE_COMPOSITION = 32808,
    ID_MODE_SELECTION = 32809,
    ID_MODE_EDIT = 32810,
    ID_BACKGROUND_AUDIO = 32812,
    ID_SETTINGS = 32815,
    ID_OPTION_TEXT = 32820,
    ID_PREVIEW = 32821,
    ID_CLOSE_HTML = 32825,
    ID_SHOW_MAIN_VIEW = 32826,
    ID_SHOW_HTML_VIEW = 32827,
    ID_CONFIGURE_SERVER = 32828,
    ID_OPTION_AUDIO = 32829,
    ID_ORIGINAL_SIZE = 32831,
    ID_REVERSE_MOTION = 32837,
};

struct CommandState {
    bool enabled = false;
    bool checkable = false;
    bool checked = false;
};

// The state of command `id` for `doc` (null: no project open).
CommandState GetCommandState(const CVesperAuthorDoc* doc, int id);

// Runs the toggles and mode commands on the document. False for commands
// that need a front end (dialogs, jobs, views).
bool RunDocumentCommand(CVesperAuthorDoc& doc, int id);
