#pragma once
// What a drop of text/uri-list gives the project: the files it carries for
// the strip, and the one sound it carries for an entry.

#include <QStringList>

#include <string>

class CVesperAuthorDoc;
class QMimeData;

// The local files of a drop, in the order dragged.
QStringList DroppedFiles(const QMimeData* mime);

// The sound of a drop: exactly one local file whose name ends in ".gsm" or
// ".wav" in any case, not dragged out of the strip itself.
bool DroppedSound(const QMimeData* mime, std::string& folder, std::string& name);

// Makes that sound the current entry's and tells the views; false (and
// nothing changed) when the drop carries no sound or there is no entry.
bool DropSoundOnCurrentItem(CVesperAuthorDoc& doc, const QMimeData* mime);
