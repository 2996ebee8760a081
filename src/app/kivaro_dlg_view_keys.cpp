// Keys for the view and its frame. Window shortcuts: a focused text field
// takes its letters and Ctrl+C first, as QLineEdit overrides them.
#include "app/kivaro_dlg.h"

#include <QKeySequence>
#include <QShortcut>

void CKivaroDlg::CreateViewKeys() {
    auto* actualSize = new QShortcut(QKeySequence(Qt::Key_Z), this);
    actualSize->setContext(Qt::WindowShortcut);
    connect(actualSize, &QShortcut::activated, &m_view, &CvWrapper::ToggleActualSize);

    auto* copy = new QShortcut(QKeySequence::Copy, this);
    copy->setContext(Qt::WindowShortcut);
    connect(copy, &QShortcut::activated, this, &CKivaroDlg::OnCopyFrame);
}
