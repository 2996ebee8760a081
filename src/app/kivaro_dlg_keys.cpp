// Keys the main window takes itself.
#include "app/control_ids.h"
#include "app/kivaro_dlg.h"

#include <QKeyEvent>
#include <QPushButton>

void CKivaroDlg::keyPressEvent(QKeyEvent* event) {
    QWidget* focus = focusWidget();
    switch (event->key()) {
    case Qt::Key_Escape:
        // A run stops by 中止 or by closing the window, never by a stray key.
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (focus == GetDlgItem(kIdMoviePath)) {
            OnPathKillFocus();
        } else if (focus == GetDlgItem(kIdOutDir) || focus == GetDlgItem(kIdInterval)) {
            UpdateData(true);
        } else if (qobject_cast<QPushButton*>(focus) != nullptr) {
            break; // presses the button that has the focus
        }
        event->accept();
        return;
    default:
        if (focus == &m_bar && OnBarKey(*event)) {
            event->accept();
            return;
        }
        break;
    }
    QDialog::keyPressEvent(event);
}

bool CKivaroDlg::OnBarKey(const QKeyEvent& event) {
    const bool shift = event.modifiers().testFlag(Qt::ShiftModifier);
    switch (event.key()) {
    case Qt::Key_Left:
        shift ? OnStepBackInterval() : OnStepBack();
        return true;
    case Qt::Key_Right:
        shift ? OnStepForwardInterval() : OnStepForward();
        return true;
    case Qt::Key_PageUp:
        OnStepBackInterval();
        return true;
    case Qt::Key_PageDown:
        OnStepForwardInterval();
        return true;
    case Qt::Key_Home:
        m_bar.Step(m_bar.m_nStart - m_bar.m_nPos);
        return true;
    case Qt::Key_End:
        m_bar.Step(m_bar.m_nEnd - m_bar.m_nPos);
        return true;
    default:
        return false;
    }
}
