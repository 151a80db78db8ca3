#pragma once
// The "Options" sheet: one page per page kind, in kind order ("VSlide" ...
// "VAudio"), each with where its pages go on the server (group, server,
// HTML name, HTML and image paths below the server's root) and the kind's
// own values. The sheet is given the loaded values and hands them back to
// an apply function on OK and Apply; the document writes "Vesper.ini".
//
// Values are checked when the user leaves a page and on OK or Apply: a
// failing field keeps its page open with the focus on it.

#include "document/VesperAuthorDoc.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <vector>

class QComboBox;
class QDialogButtonBox;
class QGridLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

// The part every page shares, and a table of the kind's own fields.
class COptionPageBase : public QWidget {
    Q_OBJECT
public:
    explicit COptionPageBase(bool plainLabels, QWidget* parent = nullptr);

    void Load(const COptionPage& values);
    // Checks and reads the fields; false after the message, with the focus
    // on the failing field.
    bool Store(COptionPage& values);

    QLineEdit* HtmlName() const { return m_htmlName; }
    QLineEdit* HtmlPath() const { return m_htmlPath; }
    QLineEdit* ImagePath() const { return m_imagePath; }
    QLineEdit* HtmlRoot() const { return m_htmlRoot; }
    QLineEdit* ImageRoot() const { return m_imageRoot; }
    QComboBox* Groups() const { return m_groups; }
    QListWidget* Servers() const { return m_servers; }
    QPushButton* ConfigureButton() const { return m_configure; }
    QLineEdit* KindField(int index) const; // in the order the page adds them
    QLineEdit* FailedField() const { return m_failed; } // after Store gave false

    // Refills the group and server lists from the settings, selecting
    // `group` and `server` (case ignored) when listed.
    void FillLists(const std::string& group, const std::string& server);

protected:
    enum class FieldKind { Int, Unit01, Text };
    void AddIntField(const QString& label, int COptionPage::*member, const QString& unit = QString());
    void AddUnitField(const QString& label, double COptionPage::*member);
    void AddTextField(const QString& label, std::string COptionPage::*member);
    void showEvent(QShowEvent* event) override;

private:
    struct Field {
        FieldKind kind;
        QLineEdit* edit;
        int COptionPage::*intMember = nullptr;
        double COptionPage::*doubleMember = nullptr;
        std::string COptionPage::*textMember = nullptr;
    };
    QLineEdit* AddRow(const QString& label, const QString& unit);
    bool StoreField(const Field& f, COptionPage& values);
    void OnGroupChanged();
    void ShowRootPath();
    void OnConfigure();

    QGridLayout* m_kindGrid;
    std::vector<Field> m_fields;
    QLineEdit* m_htmlName;
    QLineEdit* m_htmlPath;
    QLineEdit* m_imagePath;
    QLineEdit* m_htmlRoot;
    QLineEdit* m_imageRoot;
    QComboBox* m_groups;
    QListWidget* m_servers;
    QPushButton* m_configure;
    QLineEdit* m_failed = nullptr;
    std::string m_group, m_server; // as loaded
    bool m_shown = false;          // only a page the user saw takes its lists' choice
};

class CShowWindowPage : public COptionPageBase {
    Q_OBJECT
public:
    explicit CShowWindowPage(QWidget* parent = nullptr);
};
class CVesperBannerPage : public COptionPageBase {
    Q_OBJECT
public:
    explicit CVesperBannerPage(QWidget* parent = nullptr);
};
class CVesperPanoramaPage : public COptionPageBase {
    Q_OBJECT
public:
    explicit CVesperPanoramaPage(QWidget* parent = nullptr);
};
class CVesperMotionPage : public COptionPageBase {
    Q_OBJECT
public:
    explicit CVesperMotionPage(QWidget* parent = nullptr);
};
class CVesperAudioPage : public COptionPageBase {
    Q_OBJECT
public:
    explicit CVesperAudioPage(QWidget* parent = nullptr);
};

class COptionSheetDlg : public QDialog {
    Q_OBJECT
public:
    // Writes the values; false keeps the sheet open (the apply function has
    // said why).
    using ApplyFunction = std::function<bool(const COptionSheet&)>;

    COptionSheetDlg(const COptionSheet& values, ApplyFunction apply, QWidget* parent = nullptr);

    QTabWidget* Tabs() const { return m_tabs; }
    COptionPageBase* Page(int kind) const { return m_pages[kind]; }
    QPushButton* ApplyButton() const;
    const COptionSheet& Values() const { return m_values; }

    // Apply: every page checked and read; then the apply function.
    bool Apply();

public slots:
    void accept() override;

private:
    void OnPageChanged(int index);

    COptionSheet m_values;
    ApplyFunction m_apply;
    QTabWidget* m_tabs;
    COptionPageBase* m_pages[5] = {};
    QDialogButtonBox* m_buttons;
    int m_pageIndex = 0; // the page shown before a change
};
