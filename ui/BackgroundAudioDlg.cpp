/*
 * A dialog for picking, previewing and clearing one background sound, given as a folder plus a
 * file name. m_fileName mirrors the name field: ShowFields copies it into the field, and
 * ReadFields copies the field back. OnSelect replaces the folder and the name from
 * ChooseSoundFile. OnPlay plays whatever is typed, from m_folder. OnDelete empties the name.
 * accept commits the field into m_chosenName and drops the folder when the name is empty.
 */
#include "ui/BackgroundAudioDlg.h"

#include "ui/HoverButton.h"
#include "ui/Resources.h"
#include "ui/SoundChooser.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CBackgroundAudioDlg::CBackgroundAudioDlg(const std::string& folder, const std::string& name, QWidget* parent)
    : QDialog(parent), m_fileName(name), m_folder(folder), m_chosenName(name)
{
    setWindowTitle(tr("Background Audio"));

    m_edit = new QLineEdit;
    m_edit->setObjectName(QStringLiteral("audioName"));
    m_edit->setMinimumWidth(220);
    m_select = new QPushButton(tr("Select..."));
    m_play = new CHoverButton(this);
    m_play->SetIcons(VesperIcon(QStringLiteral("play")));
    m_play->SetIconSize(QSize(20, 20));
    m_play->m_showText = 0;
    m_play->setToolTip(tr("Play"));
    m_delete = new QPushButton(tr("&Delete"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("Please select a background audio file.")), 0, 0, 1, 4);
    grid->addWidget(m_edit, 1, 0);
    grid->addWidget(m_select, 1, 1);
    grid->addWidget(m_play, 1, 2);
    grid->addWidget(m_delete, 1, 3);
    grid->addWidget(buttons, 2, 0, 1, 4);

    connect(m_select, &QPushButton::clicked, this, &CBackgroundAudioDlg::OnSelect);
    connect(m_play, &QPushButton::clicked, this, &CBackgroundAudioDlg::OnPlay);
    connect(m_delete, &QPushButton::clicked, this, &CBackgroundAudioDlg::OnDelete);
    connect(buttons, &QDialogButtonBox::accepted, this, &CBackgroundAudioDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CBackgroundAudioDlg::reject);
    // Seeds the field with the name passed in, so until an edit it matches m_chosenName.
    ShowFields();
}

void CBackgroundAudioDlg::ShowFields()
{
    m_edit->setText(QString::fromStdString(m_fileName));
}

void CBackgroundAudioDlg::ReadFields()
{
    m_fileName = m_edit->text().toStdString();
}

void CBackgroundAudioDlg::OnSelect()
{
    SoundPath chosen;
    // A cancelled chooser leaves the folder and both names untouched.
    if (!ChooseSoundFile(this, chosen))
        return;
    m_folder = chosen.folder;
    m_chosenName = chosen.name;
    m_fileName = chosen.name;
    ShowFields();
}

void CBackgroundAudioDlg::OnPlay()
{
    // The field is read first, so a hand-typed name is played rather than the one last shown.
    ReadFields();
    PlaySound(m_wave, {m_folder, m_fileName});
}

void CBackgroundAudioDlg::OnDelete()
{
    m_fileName.clear();
    ShowFields();
}

void CBackgroundAudioDlg::accept()
{
    ReadFields();
    // Besides OnSelect, this is the only place m_chosenName changes, so a typed or deleted name
    // only reaches it through OK.
    m_chosenName = m_fileName;
    // An empty name means no sound, so the folder is dropped too and the caller gets both empty.
    if (m_fileName.empty())
        m_folder.clear();
    QDialog::accept();
}
