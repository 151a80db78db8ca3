/*
 * A dialog for a link's position, title, target, size, frame and type. The constructor builds the
 * controls and loads them from a LinkValues. SetType enables only the fields that the chosen type
 * uses, and Values reads every field back, passing the target through
 * CVesperAuthorDoc::HotspotTarget together with the type. When built for an update, the dialog
 * also offers Delete, which sets m_delete and accepts.
 */
#include "views/LinkDlg.h"

#include "document/VesperAuthorDoc.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// 1 << 20 = 1048576 is the upper limit of the position and size boxes, and QSpinBox clamps values
// outside 0..1048576 to the range.
constexpr int kMaxCoordinate = 1 << 20;

QSpinBox* NumberBox(QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setRange(0, kMaxCoordinate);
    return box;
}

} // namespace

CLinkDlg::CLinkDlg(const LinkValues& v, QWidget* parent, bool update) : QDialog(parent)
{
    setWindowTitle(update ? tr("Update Link") : tr("Link"));
    m_x = NumberBox(this);
    m_y = NumberBox(this);
    m_title = new QLineEdit(this);
    m_target = new QLineEdit(this);
    m_targetLabel = new QLabel(tr("File name"), this);
    m_targetLabel->setBuddy(m_target);
    m_kind = new QLabel(this);
    m_width = NumberBox(this);
    m_height = NumberBox(this);
    m_frame = new QComboBox(this);
    m_frame->addItems({QStringLiteral("_self"), QStringLiteral("_parent"), QStringLiteral("_top"),
                       QStringLiteral("_blank")});

    // Position and texts.
    auto* form = new QFormLayout;
    auto* point = new QHBoxLayout;
    point->addWidget(new QLabel(tr("X:"), this));
    point->addWidget(m_x);
    point->addSpacing(12);
    point->addWidget(new QLabel(tr("Y:"), this));
    point->addWidget(m_y);
    point->addStretch(1);
    form->addRow(tr("Position:"), point);
    form->addRow(tr("&Title:"), m_title);
    form->addRow(m_targetLabel, m_target);
    auto* size = new QHBoxLayout;
    size->addWidget(new QLabel(tr("Width:"), this));
    size->addWidget(m_width);
    size->addSpacing(12);
    size->addWidget(new QLabel(tr("Height:"), this));
    size->addWidget(m_height);
    size->addStretch(1);
    form->addRow(tr("Size:"), size);
    form->addRow(tr("Tar&get:"), m_frame);
    form->addRow(QString(), m_kind);

    // Type buttons.
    auto* typeBox = new QGroupBox(tr("Type"), this);
    auto* typeGrid = new QGridLayout(typeBox);
    m_types = new QButtonGroup(this);
    // Each button's id is its link type, so idClicked passes the type straight to SetType.
    const struct { int type; const char* text; } kTypes[] = {
        {LinkImage, "Image"}, {LinkUrl, "URL"}, {LinkVideo, "Video"},
        {LinkAudio, "Audio"}, {LinkPopup, "URLPP"}, {LinkBack, "Back"},
    };
    int n = 0;
    for (const auto& t : kTypes) {
        auto* radio = new QRadioButton(tr(t.text), typeBox);
        m_types->addButton(radio, t.type);
        // Three per row: Image, URL and Video in row 0, then Audio, URLPP and Back in row 1.
        typeGrid->addWidget(radio, n / 3, n % 3);
        ++n;
    }
    connect(m_types, &QButtonGroup::idClicked, this, &CLinkDlg::SetType);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    if (update) {
        QPushButton* del = buttons->addButton(tr("&Delete"), QDialogButtonBox::DestructiveRole);
        // Delete closes the dialog as accepted, with m_delete set first.
        connect(del, &QPushButton::clicked, this, [this] {
            m_delete = true;
            accept();
        });
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(typeBox);
    layout->addLayout(form);
    layout->addWidget(buttons);

    m_x->setValue(v.x);
    m_y->setValue(v.y);
    m_title->setText(v.title);
    m_target->setText(v.target);
    m_width->setValue(v.width);
    m_height->setValue(v.height);
    // A type outside LinkImage..LinkBack falls back to LinkImage.
    SetType(v.type >= LinkImage && v.type <= LinkBack ? v.type : LinkImage);
    // The stored frame is applied after SetType, because choosing URL resets the frame to "_self".
    // An empty frame keeps whatever SetType left.
    if (!v.frame.isEmpty())
        m_frame->setCurrentText(v.frame);
    setMinimumWidth(380);
}

void CLinkDlg::SetType(int type)
{
    // Values reports m_type rather than the checked button.
    m_type = type;
    // Checking the button keeps the radios in step when the type is set from code, as the
    // constructor does.
    if (QAbstractButton* b = m_types->button(type))
        b->setChecked(true);
    // Each call starts with every field disabled and the label "File name", so nothing carries
    // over from the previous type; a type the switch does not list leaves everything disabled.
    bool title = false, target = false, size = false, frame = false;
    QString label = tr("File name"), kind;
    switch (type) {
    case LinkImage: target = size = true; break;
    case LinkVideo: kind = tr("Video"); break;
    case LinkAudio: kind = tr("Audio"); break;
    case LinkUrl:
        target = frame = true;
        label = tr("URL");
        m_frame->setCurrentIndex(0); // "_self"
        break;
    case LinkPopup:
        target = size = true;
        label = kind = tr("URLPP");
        break;
    case LinkBack: kind = tr("Back"); break;
    default: break;
    }
    m_title->setEnabled(title);
    m_target->setEnabled(target);
    m_width->setEnabled(size);
    m_height->setEnabled(size);
    m_frame->setEnabled(frame);
    m_targetLabel->setText(label);
    m_kind->setText(kind);
}

LinkValues CLinkDlg::Values() const
{
    LinkValues v;
    v.x = m_x->value();
    v.y = m_y->value();
    v.title = m_title->text();
    v.target = QString::fromStdString(CVesperAuthorDoc::HotspotTarget(m_type, m_target->text().toStdString()));
    v.type = m_type;
    v.width = m_width->value();
    v.height = m_height->value();
    // Disabled fields are still read, so they report whatever they last held.
    v.frame = m_frame->currentText();
    return v;
}
