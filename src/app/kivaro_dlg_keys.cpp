// Keys the main window takes itself.
#include "app/control_ids.h"
#include "app/kivaro_dlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

void CKivaroDlg::CreateShortcuts() {
    const auto onKey = [this](QKeySequence keys, auto handler) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [this, handler] {
            // A text field keeps the keys that edit it; QLineEdit claims most
            // of them itself, the rest (PageUp, I, O…) would move the frame.
            if (qobject_cast<QLineEdit*>(focusWidget()) == nullptr)
                handler();
        });
    };
    onKey(Qt::Key_Left, [this] { OnStepBack(); });
    onKey(Qt::Key_Right, [this] { OnStepForward(); });
    onKey(Qt::SHIFT | Qt::Key_Left, [this] { OnStepBackInterval(); });
    onKey(Qt::SHIFT | Qt::Key_Right, [this] { OnStepForwardInterval(); });
    onKey(Qt::Key_PageUp, [this] { OnStepBackInterval(); });
    onKey(Qt::Key_PageDown, [this] { OnStepForwardInterval(); });
    onKey(Qt::Key_Home, [this] { m_bar.Step(m_bar.m_nStart - m_bar.m_nPos); });
    onKey(Qt::Key_End, [this] { m_bar.Step(m_bar.m_nEnd - m_bar.m_nPos); });
    onKey(Qt::Key_I, [this] { m_bar.MarkStart(); });
    onKey(Qt::Key_O, [this] { m_bar.MarkEnd(); });
    // From a text field too: it only moves the focus.
    auto* goTo = new QShortcut(Qt::CTRL | Qt::Key_G, this);
    connect(goTo, &QShortcut::activated, this, [this] {
        auto* field = static_cast<QLineEdit*>(GetDlgItem(kIdGoTo));
        field->setFocus(Qt::ShortcutFocusReason);
        field->selectAll();
    });
}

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
        } else if (focus == GetDlgItem(kIdGoTo)) {
            OnGoTo();
        } else if (focus == GetDlgItem(kIdOutDir) || focus == GetDlgItem(kIdInterval)) {
            UpdateData(true);
        } else if (qobject_cast<QPushButton*>(focus) != nullptr) {
            break; // presses the button that has the focus
        }
        event->accept();
        return;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}
