/*
 * Each command copies document fields into a modal dialog, runs it, and on OK writes the dialog's
 * fields back into the document. Cancel leaves the document as it was, though the image command
 * still sends HintCurrent to the views.
 */
#include "views/AudioCommands.h"

#include "document/VesperAuthorDoc.h"
#include "ui/BackgroundAudioDlg.h"
#include "ui/ImageInfoDlg.h"

bool RunBackgroundAudio(CVesperAuthorDoc& doc, QWidget* parent)
{
    CBackgroundAudioDlg dialog(doc.m_bgAudioDir, doc.m_bgAudioFile, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    doc.m_bgAudioDir = dialog.m_folder;
    doc.m_bgAudioFile = dialog.m_chosenName;
    return true;
}

bool RunImageInformation(CVesperAuthorDoc& doc, QWidget* parent)
{
    const int i = doc.m_current;
    const CProjectItem* item = doc.GetItem(i);
    // Returns false without opening the dialog when there is no entry at m_current, or when that
    // entry is audio or video.
    if (!item || item->m_media == MediaAudio || item->m_media == MediaVideo)
        return false;
    CImageInfoDlg dialog(parent);
    dialog.m_text = doc.GetItemText(i);
    dialog.m_url = doc.GetItemUrl(i);
    dialog.m_time = doc.GetItemTime(i);
    dialog.m_audioName = doc.GetItemAudioFile(i);
    // The sound keeps its folder unless "..." picks another one, so that
    // OK alone never separates a sound from its folder.
    dialog.m_audioFolder = doc.GetItemAudioDir(i);
    dialog.ShowFields();
    const bool ok = dialog.exec() == QDialog::Accepted;
    if (ok)
        doc.ApplyEntryDialog(i, dialog.m_text, dialog.m_url, dialog.m_time, dialog.m_audioFolder,
                             dialog.m_audioName);
    else
        doc.UpdateAllViews(HintCurrent);
    return ok;
}
