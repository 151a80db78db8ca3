#pragma once
// The Find and Replace dialogs of the text views. They are given plain
// values and hand plain values back; the view searches and replaces. The
// values are kept in the profile under "TextEditor/Find" and
// "TextEditor/Replace".

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QRadioButton;

struct CFindValues {
    QString what;
    bool matchCase = false;
    bool wholeWord = false;
    bool up = false;
    unsigned Flags() const; // FindFlag bits
    // "MatchCase", "WholeWord" and "FindWhat" of a profile section.
    static CFindValues Load(const QString& section);
    void Save(const QString& section) const;
};

struct CReplaceValues : CFindValues {
    QString with;
    bool inSelection = false;
    static CReplaceValues Load();
    void Save() const; // "TextEditor/Replace", with "ReplaceWith"
};

class CFindDlg : public QDialog {
    Q_OBJECT
public:
    explicit CFindDlg(QWidget* parent = nullptr);
    void SetValues(const CFindValues& values);
    CFindValues Values() const;

    QLineEdit* WhatEdit() const { return m_what; }

signals:
    void FindNextRequested();

private:
    QLineEdit* m_what;
    QCheckBox* m_wholeWord;
    QCheckBox* m_matchCase;
    QRadioButton* m_up;
    QRadioButton* m_down;
};

class CReplaceDlg : public QDialog {
    Q_OBJECT
public:
    // `haveSelection`: "Selection" can be chosen (and is, at first).
    CReplaceDlg(bool haveSelection, QWidget* parent = nullptr);
    void SetValues(const CReplaceValues& values);
    CReplaceValues Values() const;

signals:
    void FindNextRequested();
    void ReplaceRequested();
    void ReplaceAllRequested();

private:
    QLineEdit* m_what;
    QLineEdit* m_with;
    QCheckBox* m_wholeWord;
    QCheckBox* m_matchCase;
    QRadioButton* m_selection;
    QRadioButton* m_wholeFile;
};
