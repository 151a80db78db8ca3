#pragma once
// The "Link" dialog for a new panorama hot spot and the "Update Link"
// dialog (the same fields plus "&Delete") for an existing one. The type
// buttons decide which fields apply; the dialog takes and gives plain values.

#include <QDialog>
#include <QString>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

struct LinkValues {
    int x = 0, y = 0;
    QString title;
    QString target;      // file name or address
    int type = 1;        // HotspotLink: 1 Image .. 6 Back
    int width = 0, height = 0;
    QString frame;       // "_self", "_parent", "_top", "_blank"
};

class CLinkDlg : public QDialog {
    Q_OBJECT
public:
    explicit CLinkDlg(const LinkValues& values, QWidget* parent = nullptr, bool update = false);

    // The values as confirmed; URL and URLPP addresses without a scheme get
    // "http://".
    LinkValues Values() const;
    // Chooses a type as its button does (enables the fields of that type).
    void SetType(int type);
    int Type() const { return m_type; }
    // True when the dialog ended through "&Delete" (update dialog only).
    bool DeletePressed() const { return m_delete; }

    QLineEdit* TitleEdit() const { return m_title; }
    QLineEdit* TargetEdit() const { return m_target; }
    QSpinBox* WidthBox() const { return m_width; }
    QSpinBox* HeightBox() const { return m_height; }
    QComboBox* FrameBox() const { return m_frame; }
    QLabel* KindLabel() const { return m_kind; }

private:
    QSpinBox* m_x;
    QSpinBox* m_y;
    QLineEdit* m_title;
    QLineEdit* m_target;
    QLabel* m_targetLabel;
    QLabel* m_kind;
    QSpinBox* m_width;
    QSpinBox* m_height;
    QComboBox* m_frame;
    QButtonGroup* m_types;
    int m_type = 1;
    bool m_delete = false;
};

class CUpdateLinkDlg : public CLinkDlg {
    Q_OBJECT
public:
    explicit CUpdateLinkDlg(const LinkValues& values, QWidget* parent = nullptr)
        : CLinkDlg(values, parent, true) {}
};
