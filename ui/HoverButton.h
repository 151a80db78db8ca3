#pragma once
// The flat picture button of the dialogs and panels: an icon, optionally
// with the button's text, drawn flat with a thin border raised while the
// pointer rests on it. Otherwise a normal push button: clicked() as usual,
// and a double click counts as a second press.

#include <QColor>
#include <QIcon>
#include <QPushButton>

class CHoverButton : public QPushButton {
    Q_OBJECT
public:
    explicit CHoverButton(QWidget* parent = nullptr);
    CHoverButton(const QString& text, QWidget* parent);

    int m_iconAlign = 0;   // 0 icon left of the text, 1 icon above it
    int m_showText = 1;
    int m_drawBorder = 1;
    int m_flat = 1;
    int m_hover = 0;
    int m_flatFocus = 0;
    int m_transparent = 0;
    int m_isDefault = 0;
    QColor m_inactiveBack, m_inactiveFore, m_activeBack, m_activeFore;

    // The icon shown while hovered or pressed and the one shown otherwise;
    // with one icon both are the same.
    void SetIcons(const QIcon& in, const QIcon& out = QIcon());
    void SetIconSize(QSize size) { m_iconSize = size; update(); }
    QIcon IconIn() const { return m_iconIn; }
    QIcon IconOut() const { return m_iconOut; }
    // The icon drawn in the current state.
    QIcon ShownIcon() const;

    void SetDefaultInactiveBack(bool redraw = true);
    void SetDefaultInactiveFore(bool redraw = true);
    void SetDefaultActiveBack(bool redraw = true);
    void SetDefaultActiveFore(bool redraw = true);
    void SetHoverCursor(const QCursor& cursor) { setCursor(cursor); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void changeEvent(QEvent*) override;

private:
    void Init();
    void SetHover(bool hover);

    QIcon m_iconIn, m_iconOut;
    QSize m_iconSize{16, 16};
};
