#pragma once

#include <QRect>
#include <QSize>
#include <span>

class QFont;

enum class ControlKind { Label, Edit, PushButton, DefaultPushButton, CheckBox, Bar, View };

// One control of the main window as the template places it, in dialog units.
struct DialogItem {
    int id;
    ControlKind kind;
    const char* caption;
    QRect units;
    // What the control does and the keys that do the same; none when it says itself.
    const char* toolTip = nullptr;
};

std::span<const DialogItem> MainDialogTemplate();

// The main window's size in dialog units.
QSize MainDialogUnits();

// Dialog units scale with the dialog font: a quarter of its average character
// width across, an eighth of its height down.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    QRect ToPixels(const QRect& units) const;
    QSize ToPixels(const QSize& units) const;

private:
    int m_charWidth;
    int m_charHeight;
};
