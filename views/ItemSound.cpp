/*
 * Drives a sound name field, a Select... button and a play toggle that belong to a panel, acting
 * for the document's current entry. The document is supplied later through SetDocument, and the
 * handlers that use it do nothing without it or without a current entry. Playback uses the
 * object's own CWave, and SetPlayingLook swaps the icon while disabling or enabling the name field
 * and Select... together.
 */
#include "views/ItemSound.h"

#include "common/Paths.h"
#include "document/VesperAuthorDoc.h"
#include "ui/HoverButton.h"
#include "ui/Resources.h"
#include "ui/SoundChooser.h"
#include "views/FileDrop.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

CItemSoundControls::CItemSoundControls(QLineEdit* name, QPushButton* select, CHoverButton* play, QObject* parent)
    : QObject(parent), m_name(name), m_select(select), m_play(play)
{
    SetPlayingLook(false);
    connect(m_play, &QPushButton::clicked, this, &CItemSoundControls::OnPlay);
    connect(m_select, &QPushButton::clicked, this, &CItemSoundControls::OnSelect);
    // textEdited fires only when the user types, not on setText, so showing a name never writes it
    // back.
    connect(m_name, &QLineEdit::textEdited, this, &CItemSoundControls::OnNameEdited);
}

void CItemSoundControls::SetPlayingLook(bool playing)
{
    m_play->SetIcons(VesperIcon(playing ? QStringLiteral("soundstop") : QStringLiteral("soundplay")));
    m_play->setToolTip(playing ? tr("Stop") : tr("Play"));
    m_name->setEnabled(!playing);
    m_select->setEnabled(!playing);
}

void CItemSoundControls::ShowCurrent()
{
    const CProjectItem* item = m_doc ? m_doc->GetItem(m_doc->m_current) : nullptr;
    const QSignalBlocker block(m_name);
    m_name->setText(item ? QString::fromStdString(item->m_audioFile) : QString());
}

void CItemSoundControls::OnNameEdited(const QString& text)
{
    CProjectItem* item = m_doc ? m_doc->GetItem(m_doc->m_current) : nullptr;
    if (!item)
        return;
    item->m_audioFile = text.toStdString();
    // A name typed without a folder gets the program folder, which playback then joins onto the
    // name.
    if (item->m_audioDir.empty())
        item->m_audioDir = vesper::ProgramDir();
}

void CItemSoundControls::OnSelect()
{
    CProjectItem* item = m_doc ? m_doc->GetItem(m_doc->m_current) : nullptr;
    SoundPath chosen;
    if (!item || !ChooseSoundFile(m_name->window(), chosen))
        return;
    item->m_audioDir = chosen.folder;
    item->m_audioFile = chosen.name;
    ShowCurrent();
    m_doc->UpdateAllViews(HintCurrent);
}

void CItemSoundControls::OnPlay()
{
    // The folder and name are read from the entry again on each click; without an entry, the last
    // values read are used.
    if (const CProjectItem* item = m_doc ? m_doc->GetItem(m_doc->m_current) : nullptr) {
        m_audioName = m_shownName = item->m_audioFile;
        m_audioFolder = item->m_audioDir;
    }
    if (m_playing) {
        StopPlaying();
        return;
    }
    // An empty name plays nothing and keeps the play look.
    if (m_shownName.empty())
        return;
    SetPlayingLook(true);
    m_wave.Open(m_audioFolder + m_shownName);
    m_wave.Play(0);
    m_playing = 1;
}

void CItemSoundControls::StopPlaying()
{
    SetPlayingLook(false);
    m_wave.Stop();
    m_wave.Close();
    m_playing = 0;
}

bool CItemSoundControls::Drop(const QMimeData* mime)
{
    if (!m_doc || !DropSoundOnCurrentItem(*m_doc, mime))
        return false;
    ShowCurrent();
    return true;
}
