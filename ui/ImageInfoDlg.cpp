/*
 * Edits the text, URL, display time and sound name of one entry. ShowFields copies the public
 * members into the line edits, and ReadFields copies them back. Browsing, playing and OK each read
 * the fields first, so every action works from what is typed. The sound's folder changes only
 * after a successful browse.
 */
#include "ui/ImageInfoDlg.h"

#include "ui/HoverButton.h"
#include "ui/Resources.h"
#include "ui/SoundChooser.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CImageInfoDlg::CImageInfoDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Image Information"));
    setWindowIcon(VesperIcon(QStringLiteral("vesper")));

    m_textEdit = new QLineEdit;
    m_urlEdit = new QLineEdit;
    m_timeEdit = new QLineEdit;
    // The validator limits typing to integers, but an empty field is still possible and toInt in
    // ReadFields turns it into 0.
    m_timeEdit->setValidator(new QIntValidator(m_timeEdit));
    m_audioEdit = new QLineEdit;
    m_audioEdit->setMinimumWidth(220);
    m_browse = new QPushButton(tr("..."));
    // The width fits four dots plus 16 pixels of padding.
    m_browse->setFixedWidth(m_browse->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    m_play = new CHoverButton(this);
    m_play->SetIcons(VesperIcon(QStringLiteral("play")));
    m_play->SetIconSize(QSize(20, 20));
    m_play->m_showText = 0;
    m_play->setToolTip(tr("Play"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("Text :")), 0, 0);
    grid->addWidget(m_textEdit, 0, 1, 1, 3);
    grid->addWidget(new QLabel(tr("Url :")), 1, 0);
    grid->addWidget(m_urlEdit, 1, 1, 1, 3);
    grid->addWidget(new QLabel(tr("Time :")), 2, 0);
    grid->addWidget(m_timeEdit, 2, 1, 1, 3);
    grid->addWidget(new QLabel(tr("Audio :")), 3, 0);
    grid->addWidget(m_audioEdit, 3, 1);
    grid->addWidget(m_browse, 3, 2);
    grid->addWidget(m_play, 3, 3);
    grid->addWidget(buttons, 4, 0, 1, 4);

    connect(m_browse, &QPushButton::clicked, this, &CImageInfoDlg::OnBrowse);
    connect(m_play, &QPushButton::clicked, this, &CImageInfoDlg::OnPlay);
    connect(buttons, &QDialogButtonBox::accepted, this, &CImageInfoDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CImageInfoDlg::reject);
}

void CImageInfoDlg::ShowFields()
{
    m_textEdit->setText(QString::fromStdString(m_text));
    m_urlEdit->setText(QString::fromStdString(m_url));
    m_timeEdit->setText(QString::number(m_time));
    m_audioEdit->setText(QString::fromStdString(m_audioName));
}

void CImageInfoDlg::ReadFields()
{
    m_text = m_textEdit->text().toStdString();
    m_url = m_urlEdit->text().toStdString();
    m_time = m_timeEdit->text().toInt();
    m_audioName = m_audioEdit->text().toStdString();
}

void CImageInfoDlg::OnBrowse()
{
    // Reading first keeps unsaved edits in the other fields, because ShowFields rewrites every
    // field after a choice.
    ReadFields();
    SoundPath chosen;
    // A cancelled choice leaves the folder, the name and the fields as they were.
    if (!ChooseSoundFilePlain(this, chosen))
        return;
    m_audioFolder = chosen.folder;
    m_audioName = chosen.name;
    ShowFields();
}

void CImageInfoDlg::OnPlay()
{
    ReadFields();
    // Plays the typed name from the folder the entry came with, or from the last folder chosen
    // with "...".
    PlaySound(m_wave, {m_audioFolder, m_audioName});
}

void CImageInfoDlg::accept()
{
    ReadFields();
    QDialog::accept();
}
