#include "app/kivaro_dlg.h"

#include "app/control_ids.h"
#include "app/dialog_template.h"
#include "app/int_field.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>

namespace {

const char* const kNotAnInteger = "整数を入力してください。";

} // namespace

CKivaroDlg::CKivaroDlg(QWidget* parent) : QDialog(parent), m_bar(this), m_view(this) {
    m_desktop = QtDesktop(this);
    OnInitDialog();
}

CKivaroDlg::~CKivaroDlg() = default;

void CKivaroDlg::OnInitDialog() {
    setWindowTitle(QStringLiteral("Kivaro"));
    setFont(QFont(QStringLiteral("IPAPGothic"), 9));
    setAcceptDrops(true);
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    CreateControls();
    resize(DialogUnits(font()).ToPixels(MainDialogUnits()));
    UpdateData(false);
}

void CKivaroDlg::CreateControls() {
    const DialogUnits units(font());
    for (const DialogItem& item : MainDialogTemplate()) {
        const QString caption = QString::fromUtf8(item.caption);
        QWidget* control = nullptr;
        switch (item.kind) {
        case ControlKind::Label:
            control = new QLabel(caption, this);
            break;
        case ControlKind::Edit:
            control = new QLineEdit(this);
            break;
        case ControlKind::PushButton:
            control = new QPushButton(caption, this);
            break;
        case ControlKind::DefaultPushButton: {
            auto* button = new QPushButton(caption, this);
            button->setDefault(true);
            control = button;
            break;
        }
        case ControlKind::CheckBox:
            control = new QCheckBox(caption, this);
            break;
        case ControlKind::Bar:
            control = &m_bar;
            break;
        case ControlKind::View:
            control = &m_view;
            break;
        }
        control->setGeometry(units.ToPixels(item.units));
        if (item.id != kIdStatic)
            m_items[item.id] = control;
    }

    auto* path = static_cast<QLineEdit*>(GetDlgItem(kIdMoviePath));
    path->installEventFilter(this);
    connect(static_cast<QPushButton*>(GetDlgItem(kIdBrowseMovie)), &QPushButton::clicked, this,
            &CKivaroDlg::OnBrowseMovie);
}

QWidget* CKivaroDlg::GetDlgItem(int id) const {
    const auto found = m_items.find(id);
    return found == m_items.end() ? nullptr : found->second;
}

bool CKivaroDlg::UpdateData(bool saveAndValidate) {
    auto* path = static_cast<QLineEdit*>(GetDlgItem(kIdMoviePath));
    auto* outDir = static_cast<QLineEdit*>(GetDlgItem(kIdOutDir));
    auto* interval = static_cast<QLineEdit*>(GetDlgItem(kIdInterval));
    auto* skip = static_cast<QCheckBox*>(GetDlgItem(kIdSkipPlayback));
    if (!saveAndValidate) {
        path->setText(QString::fromStdString(m_strMoviePath));
        outDir->setText(QString::fromStdString(m_strOutDir));
        interval->setText(QString::number(m_nInterval));
        skip->setChecked(m_bSkipPlayback != 0);
        return true;
    }
    m_strMoviePath = path->text().toStdString();
    m_strOutDir = outDir->text().toStdString();
    const std::optional<int> number = ParseIntField(interval->text().toStdString());
    if (!number) {
        m_desktop.prompt(kNotAnInteger, PromptButtons::Ok);
        interval->setFocus();
        interval->selectAll();
        return false;
    }
    m_nInterval = *number;
    m_bSkipPlayback = skip->isChecked() ? 1 : 0;
    return true;
}

bool CKivaroDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == GetDlgItem(kIdMoviePath)) {
        if (event->type() == QEvent::FocusIn)
            OnPathSetFocus();
        else if (event->type() == QEvent::FocusOut)
            OnPathKillFocus();
    }
    return QDialog::eventFilter(watched, event);
}

void CKivaroDlg::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CKivaroDlg::dropEvent(QDropEvent* event) {
    OnDropFiles(event->mimeData()->urls());
    event->acceptProposedAction();
}
