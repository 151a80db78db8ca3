#pragma once
// The document's sound dialogs as commands: each fills its dialog from the
// project and gives the values back to it on OK.

class CVesperAuthorDoc;
class QWidget;

// "Background Audio": the page's background sound. True on OK.
bool RunBackgroundAudio(CVesperAuthorDoc& doc, QWidget* parent);

// "Image Information" for the selected entry (a picture); true on OK.
bool RunImageInformation(CVesperAuthorDoc& doc, QWidget* parent);
