#pragma once

#include "app/control_ids.h"
#include "app/kivaro_dlg.h"

#include <QLineEdit>
#include <QString>
#include <QTest>
#include <filesystem>

inline QLineEdit* Edit(CKivaroDlg& dlg, int id) {
    return static_cast<QLineEdit*>(dlg.GetDlgItem(id));
}

// Focuses the field as a click would and types `text` over what it holds.
inline void TypeInto(CKivaroDlg& dlg, int id, const QString& text) {
    QLineEdit* field = Edit(dlg, id);
    QTest::mouseClick(field, Qt::LeftButton);
    field->selectAll();
    QTest::keyClicks(field, text);
}

// Types `path` into the path field and presses Enter there.
inline void OpenByTyping(CKivaroDlg& dlg, const std::filesystem::path& path) {
    TypeInto(dlg, kIdMoviePath, QString::fromStdString(path.string()));
    QTest::keyClick(Edit(dlg, kIdMoviePath), Qt::Key_Return);
}
