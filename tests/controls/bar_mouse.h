#pragma once

#include "controls/bar_ctrl.h"

#include <QApplication>
#include <QMouseEvent>

// Mouse events as Qt delivers them to the bar while it holds the implicit
// grab, also from beyond its edges. Positions are client x (inside the
// 1-pixel border), the x that the mappings count in.
class BarMouse {
public:
    explicit BarMouse(BarCtrl& bar) : m_bar(bar) {}

    void Press(int clientX) {
        Send(QEvent::MouseButtonPress, clientX, Qt::LeftButton, Qt::LeftButton);
    }
    void Drag(int clientX) { Send(QEvent::MouseMove, clientX, Qt::NoButton, Qt::LeftButton); }
    void Release(int clientX) {
        Send(QEvent::MouseButtonRelease, clientX, Qt::LeftButton, Qt::NoButton);
    }
    void Hover(int clientX) { Send(QEvent::MouseMove, clientX, Qt::NoButton, Qt::NoButton); }

private:
    void Send(QEvent::Type type, int clientX, Qt::MouseButton button, Qt::MouseButtons buttons) {
        const QPointF local(clientX + m_bar.contentsRect().left(), m_bar.height() / 2);
        QMouseEvent event(type, local, m_bar.mapToGlobal(local), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&m_bar, &event);
    }

    BarCtrl& m_bar;
};

// The first client x at which the bar reads frame `frame` or later.
inline int XForFrame(const BarCtrl& bar, int frame) {
    int x = 0;
    while (bar.XToFrame(x) < frame)
        ++x;
    return x;
}
