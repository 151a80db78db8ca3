/*
 * Turns a drop's URL list into local file paths, narrows it to a single sound split into folder
 * and name, and stores that sound on the document's current entry. The views are then notified
 * with HintCurrent.
 */
#include "views/FileDrop.h"

#include "common/Paths.h"
#include "document/VesperAuthorDoc.h"
#include "ui/DragSession.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

QStringList DroppedFiles(const QMimeData* mime)
{
    QStringList files;
    if (!mime || !mime->hasUrls())
        return files;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files << url.toLocalFile();
    return files;
}

bool DroppedSound(const QMimeData* mime, std::string& folder, std::string& name)
{
    const DragSession& session = TheDragSession();
    // A drag whose recorded source is a CThumbnailView is never treated as a sound drop.
    if (session.source && session.source->inherits("CThumbnailView"))
        return false;
    const QStringList files = DroppedFiles(mime);
    if (files.size() != 1)
        return false;
    std::string dir, file;
    // The path is converted to local 8-bit bytes before splitting. A result with an empty folder
    // or a non-sound name is refused, and the outputs are left untouched.
    vesper::SplitPath(QFile::encodeName(files.front()).toStdString(), dir, file);
    if (dir.empty() || !IsSoundFile(file))
        return false;
    folder = dir;
    name = file;
    return true;
}

bool DropSoundOnCurrentItem(CVesperAuthorDoc& doc, const QMimeData* mime)
{
    CProjectItem* item = doc.GetItem(doc.m_current);
    std::string folder, name;
    if (!item || !DroppedSound(mime, folder, name))
        return false;
    item->m_audioDir = folder;
    item->m_audioFile = name;
    doc.UpdateAllViews(HintCurrent);
    return true;
}
