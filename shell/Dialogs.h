#pragma once
// The shell's small dialogs: the new-project chooser, the "Close Project"
// question and "About Vesper".

#include <QDialog>

class QListWidget;
class QListWidgetItem;

// "Project": the five page kinds as large icons. The chosen row is the kind.
class CProjectDlg : public QDialog {
    Q_OBJECT
public:
    explicit CProjectDlg(QWidget* parent = nullptr);
    int Kind() const { return m_kind; } // -1 until accepted
    QListWidget* List() const { return m_list; }

public slots:
    void accept() override;

private:
    QListWidget* m_list;
    int m_kind = -1;
};

// "Close Project": "Do you want to save the project?" with Yes, No, Cancel.
class CCloseProjectDlg : public QDialog {
    Q_OBJECT
public:
    enum Answer { Yes = 6, No = 7, Cancel = 1057 };
    explicit CCloseProjectDlg(QWidget* parent = nullptr);
    // Closing the dialog without a button (Escape, the title bar) cancels.
    int Ask();
};

// "About Vesper": the program icon, "Vesper 1.5" and OK.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
