/*
 * Handles the find and replace option sets and the two dialogs that edit them. CFindValues keeps
 * what to find, match case, whole word and direction. It persists the first three under a settings
 * section given by the caller and packs the booleans into Find* bit flags. CReplaceValues adds the
 * replacement text and the in-selection choice, stored under "TextEditor/Replace". Each dialog is
 * filled with SetValues and read back with Values. Its buttons only emit request signals, so the
 * dialog stays open while the caller searches; Cancel rejects.
 */
#include "views/FindDialogs.h"

#include "views/TextView.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QVBoxLayout>

unsigned CFindValues::Flags() const
{
    // Worked example: with matchCase and up set and wholeWord clear, this gives FindMatchCase |
    // FindDirectionUp.
    return (matchCase ? FindMatchCase : 0u) | (wholeWord ? FindWholeWord : 0u) | (up ? FindDirectionUp : 0u);
}

// Direction is neither read here nor written by Save, so a loaded value keeps the direction its
// default construction gives.
CFindValues CFindValues::Load(const QString& section)
{
    QSettings s;
    s.beginGroup(section);
    CFindValues v;
    v.matchCase = s.value(QStringLiteral("MatchCase"), 0).toInt() != 0;
    v.wholeWord = s.value(QStringLiteral("WholeWord"), 0).toInt() != 0;
    v.what = s.value(QStringLiteral("FindWhat"), QString()).toString();
    return v;
}

void CFindValues::Save(const QString& section) const
{
    QSettings s;
    s.beginGroup(section);
    s.setValue(QStringLiteral("MatchCase"), matchCase ? 1 : 0);
    s.setValue(QStringLiteral("WholeWord"), wholeWord ? 1 : 0);
    s.setValue(QStringLiteral("FindWhat"), what);
}

CReplaceValues CReplaceValues::Load()
{
    CReplaceValues v;
    // Assigning through a base reference replaces only the CFindValues part, leaving `with` and
    // `inSelection` as default-constructed until set below.
    static_cast<CFindValues&>(v) = CFindValues::Load(QStringLiteral("TextEditor/Replace"));
    QSettings s;
    // The full key places ReplaceWith in the same group Save used for MatchCase, WholeWord and
    // FindWhat.
    v.with = s.value(QStringLiteral("TextEditor/Replace/ReplaceWith"), QString()).toString();
    return v;
}

void CReplaceValues::Save() const
{
    CFindValues::Save(QStringLiteral("TextEditor/Replace"));
    QSettings s;
    s.setValue(QStringLiteral("TextEditor/Replace/ReplaceWith"), with);
}

namespace {

// Creates a button, appends it to the side column and returns it so the caller can connect or flag
// it.
QPushButton* SideButton(QVBoxLayout* column, const QString& text)
{
    auto* b = new QPushButton(text);
    column->addWidget(b);
    return b;
}

} // namespace

CFindDlg::CFindDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Find"));
    setObjectName(QStringLiteral("FindDialog"));
    m_what = new QLineEdit;
    m_what->setMinimumWidth(220);
    auto* label = new QLabel(tr("Fi&nd what:"));
    label->setBuddy(m_what);
    m_wholeWord = new QCheckBox(tr("Match &whole word only"));
    m_matchCase = new QCheckBox(tr("Match &case"));
    m_up = new QRadioButton(tr("&Up"));
    m_down = new QRadioButton(tr("&Down"));
    // Down is the initial direction until SetValues says otherwise.
    m_down->setChecked(true);
    auto* direction = new QGroupBox(tr("Direction"));
    auto* dirLayout = new QHBoxLayout(direction);
    dirLayout->addWidget(m_up);
    dirLayout->addWidget(m_down);

    auto* buttons = new QVBoxLayout;
    QPushButton* next = SideButton(buttons, tr("&Find Next"));
    next->setDefault(true);
    QPushButton* cancel = SideButton(buttons, tr("Cancel"));
    buttons->addStretch();

    auto* grid = new QGridLayout;
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_what, 0, 1, 1, 2);
    auto* options = new QVBoxLayout;
    options->addWidget(m_wholeWord);
    options->addWidget(m_matchCase);
    grid->addLayout(options, 1, 0, 1, 2);
    grid->addWidget(direction, 1, 2);
    auto* top = new QHBoxLayout(this);
    top->addLayout(grid, 1);
    top->addLayout(buttons);

    connect(next, &QPushButton::clicked, this, &CFindDlg::FindNextRequested);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Find Next is enabled only while there is text to find. It starts disabled because the field
    // starts empty, and a non-empty text from typing or SetValues enables it.
    connect(m_what, &QLineEdit::textChanged, this, [next](const QString& t) { next->setEnabled(!t.isEmpty()); });
    next->setEnabled(false);
}

void CFindDlg::SetValues(const CFindValues& v)
{
    m_what->setText(v.what);
    m_what->selectAll();
    m_matchCase->setChecked(v.matchCase);
    m_wholeWord->setChecked(v.wholeWord);
    (v.up ? m_up : m_down)->setChecked(true);
}

CFindValues CFindDlg::Values() const
{
    CFindValues v;
    v.what = m_what->text();
    v.matchCase = m_matchCase->isChecked();
    v.wholeWord = m_wholeWord->isChecked();
    v.up = m_up->isChecked();
    return v;
}

CReplaceDlg::CReplaceDlg(bool haveSelection, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Replace"));
    setObjectName(QStringLiteral("ReplaceDialog"));
    m_what = new QLineEdit;
    m_what->setMinimumWidth(220);
    m_with = new QLineEdit;
    auto* whatLabel = new QLabel(tr("Fi&nd what:"));
    whatLabel->setBuddy(m_what);
    auto* withLabel = new QLabel(tr("Re&place with:"));
    withLabel->setBuddy(m_with);
    m_wholeWord = new QCheckBox(tr("Match &whole word only"));
    m_matchCase = new QCheckBox(tr("Match &case"));
    m_selection = new QRadioButton(tr("&Selection"));
    m_wholeFile = new QRadioButton(tr("Wh&ole file"));
    m_selection->setEnabled(haveSelection);
    (haveSelection ? m_selection : m_wholeFile)->setChecked(true);
    auto* scope = new QGroupBox(tr("Replace in"));
    auto* scopeLayout = new QVBoxLayout(scope);
    scopeLayout->addWidget(m_selection);
    scopeLayout->addWidget(m_wholeFile);

    auto* buttons = new QVBoxLayout;
    QPushButton* next = SideButton(buttons, tr("&Find Next"));
    QPushButton* replace = SideButton(buttons, tr("&Replace"));
    QPushButton* all = SideButton(buttons, tr("Replace &All"));
    QPushButton* cancel = SideButton(buttons, tr("Cancel"));
    next->setDefault(true);
    buttons->addStretch();

    auto* grid = new QGridLayout;
    grid->addWidget(whatLabel, 0, 0);
    grid->addWidget(m_what, 0, 1, 1, 2);
    grid->addWidget(withLabel, 1, 0);
    grid->addWidget(m_with, 1, 1, 1, 2);
    auto* options = new QVBoxLayout;
    options->addWidget(m_wholeWord);
    options->addWidget(m_matchCase);
    grid->addLayout(options, 2, 0, 1, 2);
    grid->addWidget(scope, 2, 2);
    auto* top = new QHBoxLayout(this);
    top->addLayout(grid, 1);
    top->addLayout(buttons);

    connect(next, &QPushButton::clicked, this, &CReplaceDlg::FindNextRequested);
    connect(replace, &QPushButton::clicked, this, &CReplaceDlg::ReplaceRequested);
    connect(all, &QPushButton::clicked, this, &CReplaceDlg::ReplaceAllRequested);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto enable = [next, replace, all](const QString& t) {
        for (QPushButton* b : {next, replace, all})
            b->setEnabled(!t.isEmpty());
    };
    connect(m_what, &QLineEdit::textChanged, this, enable);
    // Calling the handler with an empty string disables all three action buttons until text
    // arrives.
    enable(QString());
}

void CReplaceDlg::SetValues(const CReplaceValues& v)
{
    m_what->setText(v.what);
    m_what->selectAll();
    m_with->setText(v.with);
    m_matchCase->setChecked(v.matchCase);
    m_wholeWord->setChecked(v.wholeWord);
    // A stored in-selection choice is honoured only when a selection exists. Otherwise the choice
    // the constructor made stays.
    if (v.inSelection && m_selection->isEnabled())
        m_selection->setChecked(true);
}

CReplaceValues CReplaceDlg::Values() const
{
    CReplaceValues v;
    v.what = m_what->text();
    v.with = m_with->text();
    v.matchCase = m_matchCase->isChecked();
    v.wholeWord = m_wholeWord->isChecked();
    // Whole file is the only alternative, so a false value here means the whole file.
    v.inSelection = m_selection->isChecked();
    return v;
}
