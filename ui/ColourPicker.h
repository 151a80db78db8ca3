#pragma once
// The colour picker of the option bar: a button showing the current colour
// as a filled box with a drop-down arrow. A click opens CColourDropWindow, a
// borderless popup with 40 named colours, an optional "Automatic" button
// above the grid and an optional "More Colours..." button below it that
// opens the full QColorDialog.
//
// Colours are 0x00BBGGRR values as the document stores them; DefaultColour
// stands for "no colour chosen" (the "Automatic" button).

#include <QColor>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

using ColourRef = uint32_t;
constexpr ColourRef DefaultColour = 0xFF000000;

inline ColourRef MakeColourRef(int r, int g, int b)
{
    return static_cast<ColourRef>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
QColor ToQColor(ColourRef c);
ColourRef FromQColor(const QColor& c);

struct NamedColour {
    ColourRef colour;
    const char* name;
};
constexpr int kColourCount = 40;
constexpr int kColourColumns = 8;
extern const NamedColour kColourTable[kColourCount];

// Cell indices of the popup besides 0..39.
constexpr int kCellNone = -1;
constexpr int kCellCustom = -2;  // "More Colours..."
constexpr int kCellDefault = -3; // "Automatic"

// Highlight after an arrow key (Qt::Key_Up/Down/Left/Right) from `cell`.
int NextColourCell(int cell, int key, bool hasDefault, bool hasCustom);

// Moves `popup` fully onto `screen`: left or right into it, and above the
// picker (by its own height plus the picker's) when it passes the bottom.
QRect KeepPopupOnScreen(QRect popup, const QRect& screen, int pickerHeight);

class CColourPicker;

class CColourDropWindow : public QWidget {
    Q_OBJECT
public:
    // Opens at (left, top) in screen coordinates.
    CColourDropWindow(QPoint topLeft, ColourRef initial, CColourPicker* picker,
                      const QString& defaultText, const QString& customText);

    int Current() const { return m_current; }
    int Chosen() const { return m_chosen; }
    QRect CellRect(int index) const;
    int CellAt(QPoint pos) const;
    QString ToolTipAt(QPoint pos) const;

    // The full colour dialog; replaceable so tests need no modal loop.
    // Returns no value when it is cancelled.
    using ColourDialog = std::function<std::optional<QColor>(const QColor& initial, QWidget* parent)>;
    static void SetColourDialog(ColourDialog dialog); // empty restores QColorDialog

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void hideEvent(QHideEvent*) override;
    bool event(QEvent*) override;

private:
    void ChangeHighlight(int index);
    void End(bool choice);
    void DrawCell(QPainter& p, int index) const;
    void DrawButton(QPainter& p, int index) const;
    ColourRef ColourOfCell(int index) const;

    int m_boxSize = 18;
    int m_margin = 2;
    int m_current = kCellNone;
    int m_chosen = kCellNone;
    QRect m_customRect, m_defaultRect;
    ColourRef m_initial;
    ColourRef m_report;
    QString m_defaultText, m_customText;
    CColourPicker* m_picker;
    bool m_ended = false;
};

class CColourPicker : public QPushButton {
    Q_OBJECT
public:
    explicit CColourPicker(QWidget* parent = nullptr);

    int m_active = 0;
    int m_followHighlight = 0;
    ColourRef m_boxColour;
    ColourRef m_labelColour;
    int m_selectionMode = 2; // 1 text mode, 2 background mode

    ColourRef CurrentColour() const;
    void SetCurrentColour(ColourRef colour);
    void SetBoxColour(ColourRef colour);
    void SetLabelColour(ColourRef colour);
    void SetAutomaticText(const QString& text) { m_automaticText = text; }
    void SetMoreText(const QString& text) { m_moreText = text; }
    QString AutomaticText() const { return m_automaticText; }
    QString MoreText() const { return m_moreText; }
    void SetControlId(int id) { m_id = id; }
    int ControlId() const { return m_id; }
    QRect ArrowRect() const;
    CColourDropWindow* Popup() const { return m_popup; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Called by the popup.
    void PopupHighlight(ColourRef colour);
    void PopupEnded(ColourRef colour, bool chosen);

signals:
    // Colour and control id, as the five notifications of the picker.
    void NotifyHighlight(ColourRef colour, int id);
    void NotifyOpen(ColourRef colour, int id);
    void NotifyClose(ColourRef colour, int id);
    void NotifyChosen(ColourRef colour, int id);
    void NotifyCancelled(ColourRef colour, int id);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void OpenPopup();
    int ArrowSize() const;

    QString m_automaticText;
    QString m_moreText;
    int m_id = 0;
    CColourDropWindow* m_popup = nullptr;
};
