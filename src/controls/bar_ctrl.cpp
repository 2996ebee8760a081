#include "controls/bar_ctrl.h"

BarCtrl::BarCtrl(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::Box);
    SetRange(0, 0, 0);
}

void BarCtrl::SetText(QString text) {
    m_strText = std::move(text);
}
