/*
 * Two panels that edit the document's current entry in place. Each field's change handler writes
 * straight into the entry through a CVesperAuthorDoc setter, while Refresh and Clear fill the
 * fields with m_loading set so that their own setText calls are not written back. ItemInfoPanel
 * also owns a CWave player, and its button toggles between playing the entry's sound and stopping
 * it. PanoramaInfoPanel accepts distortion only within fixed bounds and warns when the finished
 * entry falls outside them.
 */
#include "views/InfoPanels.h"

#include "common/Paths.h"
#include "common/UserPrompt.h"
#include "document/VesperAuthorDoc.h"
#include "ui/HoverButton.h"
#include "ui/Resources.h"
#include "ui/SoundChooser.h"
#include "warble/Wave.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Inclusive bounds, used both by the live distortion handler and by CheckDistortion.
constexpr double kMinDistortion = 0.0;
constexpr double kMaxDistortion = 1.0;

// The buddy makes the label's '&' shortcut move focus to the field.
QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

// ---- ItemInfoPanel ----------------------------------------------------------

ItemInfoPanel::ItemInfoPanel(CVesperAuthorDoc& doc, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_player(std::make_unique<CWave>())
{
    setObjectName(QStringLiteral("ItemInfoPanel"));
    m_text = new QLineEdit(this);
    m_url = new QLineEdit(this);
    m_time = new QLineEdit(this);
    m_audio = new QLineEdit(this);
    m_select = new QPushButton(tr("Select..."), this);
    m_play = new CHoverButton(this);
    m_play->m_showText = 0;
    m_play->SetIcons(VesperIcon(QStringLiteral("play")));
    m_play->SetIconSize(QSize(16, 16));
    m_play->setToolTip(tr("Play the sound"));
    m_play->setAccessibleName(tr("Play"));
    m_time->setMaximumWidth(60);
    m_text->setAccessibleName(tr("Text"));
    m_url->setAccessibleName(tr("URL"));
    m_time->setAccessibleName(tr("Time"));
    m_audio->setAccessibleName(tr("Audio"));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    grid->addWidget(Caption(tr("&Text:"), m_text, this), 0, 0);
    grid->addWidget(m_text, 0, 1, 1, 2);
    grid->addWidget(Caption(tr("&URL:"), m_url, this), 0, 3);
    grid->addWidget(m_url, 0, 4, 1, 3);
    grid->addWidget(Caption(tr("T&ime:"), m_time, this), 1, 0);
    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(m_time);
    timeRow->addWidget(new QLabel(tr("sec"), this));
    timeRow->addStretch(1);
    grid->addLayout(timeRow, 1, 1);
    grid->addWidget(Caption(tr("&Audio:"), m_audio, this), 1, 3);
    grid->addWidget(m_audio, 1, 4);
    grid->addWidget(m_select, 1, 5);
    grid->addWidget(m_play, 1, 6);
    grid->setColumnStretch(2, 1);
    grid->setColumnStretch(4, 1);
    setMinimumWidth(560);

    connect(m_text, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!m_loading)
            m_doc.SetCurrentText(t.toStdString());
    });
    connect(m_url, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!m_loading)
            m_doc.SetCurrentUrl(t.toStdString());
    });
    connect(m_time, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (m_loading)
            return;
        m_doc.SetCurrentTime(t.toStdString());
        m_editing = true; // the entry's slider follows; this field stays as typed
        // While m_editing is set, any Refresh reached through this update returns before touching
        // the fields, so the typed text is not replaced by QString::number output.
        m_doc.UpdateAllViews(HintItemFields);
        m_editing = false;
    });
    connect(m_audio, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!m_loading)
            m_doc.SetCurrentAudioFile(t.toStdString());
    });
    connect(m_select, &QPushButton::clicked, this, &ItemInfoPanel::SelectSound);
    connect(m_play, &QPushButton::clicked, this, &ItemInfoPanel::TogglePlay);
}

// Stops a running sound before the player this panel owns is destroyed.
ItemInfoPanel::~ItemInfoPanel() { StopPlaying(); }

void ItemInfoPanel::Refresh()
{
    const CProjectItem* item = m_doc.GetItem(m_doc.m_current);
    // With no current entry the fields are left as they are, and during a time edit nothing is
    // reloaded.
    if (!item || m_editing)
        return;
    // m_loading makes the textChanged handlers ignore these setText calls, which would otherwise
    // write the same values back into the entry.
    m_loading = true;
    m_text->setText(QString::fromStdString(item->m_text));
    m_url->setText(QString::fromStdString(item->m_url));
    m_time->setText(QString::number(item->m_time));
    m_audio->setText(QString::fromStdString(item->m_audioFile));
    m_loading = false;
}

void ItemInfoPanel::Clear()
{
    m_loading = true;
    m_text->clear();
    m_url->clear();
    m_audio->clear();
    m_time->setText(QStringLiteral("0"));
    m_loading = false;
}

void ItemInfoPanel::StopPlaying()
{
    // Does nothing when no sound is playing, so the destructor can call it unconditionally.
    if (!m_playing)
        return;
    m_player->Stop();
    m_player->Close();
    m_playing = false;
    m_play->SetIcons(VesperIcon(QStringLiteral("play")));
    m_play->setAccessibleName(tr("Play"));
    m_audio->setEnabled(true);
    m_select->setEnabled(true);
}

void ItemInfoPanel::TogglePlay()
{
    if (m_playing) {
        StopPlaying();
        return;
    }
    const CProjectItem* item = m_doc.GetItem(m_doc.m_current);
    // Both the folder and the name are needed, because the path is their plain concatenation.
    if (!item || item->m_audioFile.empty() || item->m_audioDir.empty())
        return;
    m_player->Open(item->m_audioDir + item->m_audioFile);
    m_player->Play(0);
    m_playing = true;
    m_play->SetIcons(VesperIcon(QStringLiteral("stop")));
    m_play->setAccessibleName(tr("Stop"));
    // The sound field and Select... stay disabled until StopPlaying, so the sound cannot change
    // while it plays.
    m_audio->setEnabled(false);
    m_select->setEnabled(false);
}

void ItemInfoPanel::SetSound(const std::string& folder, const std::string& file)
{
    CProjectItem* item = m_doc.GetItem(m_doc.m_current);
    if (!item)
        return;
    // The entry is changed directly rather than through a document setter. The field is set with
    // m_loading on, so SetCurrentAudioFile is not called a second time with the bare name.
    item->m_audioDir = folder;
    item->m_audioFile = file;
    m_loading = true;
    m_audio->setText(QString::fromStdString(file));
    m_loading = false;
}

void ItemInfoPanel::SelectSound()
{
    SoundPath chosen;
    // Without a current entry the chooser is never opened.
    if (!m_doc.GetItem(m_doc.m_current) || !ChooseSoundFile(this, chosen))
        return;
    SetSound(chosen.folder, chosen.name);
}

// ---- PanoramaInfoPanel ------------------------------------------------------

PanoramaInfoPanel::PanoramaInfoPanel(CVesperAuthorDoc& doc, QWidget* parent) : QWidget(parent), m_doc(doc)
{
    setObjectName(QStringLiteral("PanoramaInfoPanel"));
    m_camera = new QComboBox(this);
    // The camera list holds only "None", at index 0.
    m_camera->addItem(tr("None"));
    m_camera->setAccessibleName(tr("Camera"));
    m_distortion = new QLineEdit(this);
    m_distortion->setMaximumWidth(90);
    m_distortion->setAccessibleName(tr("Set Distortion"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->addWidget(Caption(tr("&Camera:"), m_camera, this));
    row->addWidget(m_camera);
    row->addSpacing(16);
    row->addWidget(Caption(tr("Set &Distortion:"), m_distortion, this));
    row->addWidget(m_distortion);
    row->addStretch(1);
    setMinimumWidth(420);

    connect(m_camera, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index -1, which a combo box reports when it becomes empty, is ignored.
        if (!m_loading && index >= 0)
            m_doc.SetCurrentCamera(index);
    });
    connect(m_distortion, &QLineEdit::textChanged, this, [this](const QString& t) {
        bool ok = false;
        const double v = t.toDouble(&ok);
        // Only parsed values from 0 to 1 reach the entry while typing. "0.25" is written, but
        // "1.5" or "abc" is not, and the entry keeps its last accepted value.
        if (!m_loading && ok && v >= kMinDistortion && v <= kMaxDistortion)
            m_doc.SetCurrentDistortion(t.toStdString());
    });
    connect(m_distortion, &QLineEdit::editingFinished, this, &PanoramaInfoPanel::CheckDistortion);
}

bool PanoramaInfoPanel::CheckDistortion()
{
    bool ok = false;
    const double v = m_distortion->text().toDouble(&ok);
    if (ok && v >= kMinDistortion && v <= kMaxDistortion)
        return true;
    const std::string text = tr("Please enter a number between %1 and %2.")
                                 .arg(kMinDistortion).arg(kMaxDistortion).toStdString();
    vesper::UserPrompt().Message(text, vesper::PromptButtons::Ok, vesper::PromptIcon::Warning);
    // Focus returns to the field with its text selected, so the user can type over it; returning
    // false tells a caller that the value was refused.
    m_distortion->setFocus(Qt::OtherFocusReason);
    m_distortion->selectAll();
    return false;
}

void PanoramaInfoPanel::Refresh()
{
    const CProjectItem* item = m_doc.GetItem(m_doc.m_current);
    if (!item)
        return;
    m_loading = true;
    // An index outside the combo's items falls back to 0, so with only "None" listed any camera
    // above 0 shows as None.
    m_camera->setCurrentIndex(item->m_camera >= 0 && item->m_camera < m_camera->count() ? item->m_camera : 0);
    // Six decimals are used, so 0.25 shows as "0.250000"; because m_loading is set, this text is
    // not written back.
    m_distortion->setText(QString::number(item->m_distortion, 'f', 6));
    m_loading = false;
}

void PanoramaInfoPanel::Clear()
{
    m_loading = true;
    // Camera "None" and distortion "0" are set with m_loading on, so the entry itself is not
    // changed.
    m_camera->setCurrentIndex(0);
    m_distortion->setText(QStringLiteral("0"));
    m_loading = false;
}
