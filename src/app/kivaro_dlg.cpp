/*
 * Builds the main window from the dialog template and turns clicks, focus changes, drops and
 * resizes into calls on the handlers. Set-up runs once, from the constructor: OnInitDialog creates
 * the controls, registers them in m_items, measures and connects them, and later code finds them
 * through GetDlgItem. Each resize feeds those measurements to MainWindowLayout and applies the
 * rectangles it returns. The interval steps and accept first take the fields through UpdateData
 * and give up when it refuses. Closing passes through done, which stops the worker before the
 * dialog ends.
 */
#include "app/kivaro_dlg.h"

#include "app/about_dlg.h"
#include "app/control_ids.h"
#include "app/dialog_export_events.h"
#include "app/dialog_layout.h"
#include "app/dialog_template.h"
#include "app/int_field.h"
#include "movie/movie_source.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <algorithm>
#include <array>
#include <limits>
#include <set>

namespace {

const char* const kNotAnInteger = "整数を入力してください。";

// Room around a push button's caption for its frame and margins.
constexpr int kButtonPadding = 16;

} // namespace

// m_bar and m_view are members, destroyed before the QDialog base, so Qt does not delete them as
// children of the window.
CKivaroDlg::CKivaroDlg(QWidget* parent)
    : QDialog(parent), m_bar(this), m_view(this),
      m_runReports(std::make_unique<RunReports>(*this)) {
    m_desktop = QtDesktop(this);
    m_bar.Attach(&m_view, &g_cap);
    OnInitDialog();
    CreateViewKeys();
}

// Covers a window destroyed without passing through done; after a normal close this is a second
// call.
CKivaroDlg::~CKivaroDlg() {
    StopWorker();
}

// QDialog::accept goes on to done, so the geometry is saved and the worker stopped only once the
// fields were taken.
void CKivaroDlg::accept() {
    if (UpdateData(true))
        QDialog::accept();
}

// The title bar's close button arrives here too, through QDialog::reject, and so skips the check
// of the interval. The geometry is saved first, before QDialog::done hides the window.
void CKivaroDlg::done(int result) {
    SaveGeometry();
    StopWorker();
    QDialog::done(result);
}

// The order matters: the font is set before CreateControls, which scales every rectangle by it,
// and MeasureLayout needs the finished controls. The minimum size in turn needs what MeasureLayout
// stored.
void CKivaroDlg::OnInitDialog() {
    setWindowTitle(QStringLiteral("Kivaro"));
    setWindowIcon(QIcon(QStringLiteral(":/kivaro.png")));
    setFont(QFont(QStringLiteral("IPAPGothic"), 9));
    setAcceptDrops(true);
    // Changing the flags hides a visible widget, so this belongs before the window is shown.
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    CreateControls();
    MeasureLayout();
    SetTabOrder();
    ConnectCommands();
    CreateShortcuts();
    // Every control whole and visible from the first size on, at any font,
    // as far as the screen has room: the view gives way first.
    const QSize room = ClientRoom(screen()->availableGeometry().size());
    setMinimumSize(MinimumClientSize(m_commandRow, m_rowEnd).boundedTo(room));
    resize(DialogUnits(font()).ToPixels(MainDialogUnits()).boundedTo(room));
    UpdateData(false);
    UpdateRunButtons();
    LoadSettings();
    RestoreRemembered();
}

// Makes a widget for each template row, except that the bar and the view already exist as members
// and are only placed. Widening a control keeps its left edge and grows it to the right.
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
            // A file dropped on a field goes to the window, not into its text.
            control->setAcceptDrops(false);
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
            // A click or Tab gives it the keys that step.
            control->setFocusPolicy(Qt::StrongFocus);
            break;
        case ControlKind::View:
            control = &m_view;
            break;
        }
        QRect rect = units.ToPixels(item.units);
        // Glyph widths differ between fonts: a caption never ends cut off.
        if (item.kind == ControlKind::Label || item.kind == ControlKind::CheckBox)
            rect.setWidth(std::max(rect.width(), control->sizeHint().width()));
        // At an average character width of 6, the 71 units of kIdAbout make 106 pixels; a caption
        // 96 pixels wide needs 96 + 16 = 112 and widens the button to that. A button is thus never
        // narrower than the least width MeasureLayout records, which keeps the slack in the
        // command row from being negative.
        if (item.kind == ControlKind::PushButton || item.kind == ControlKind::DefaultPushButton)
            rect.setWidth(std::max(rect.width(), control->fontMetrics().horizontalAdvance(caption) +
                                                     kButtonPadding));
        control->setGeometry(rect);
        if (item.toolTip != nullptr)
            control->setToolTip(QString::fromUtf8(item.toolTip));
        // Several labels share kIdStatic and would overwrite one another in the map; GetDlgItem
        // therefore returns null for it.
        if (item.id != kIdStatic)
            m_items[item.id] = control;
    }
}

void CKivaroDlg::SetTabOrder() {
    // The rows top to bottom, each left to right, whatever order the
    // template creates them in.
    const std::array order{kIdMoviePath,    kIdBrowseMovie, kIdOutDir,
                           kIdBrowseOutDir, kIdInterval,    kIdSkipPlayback,
                           kIdAbout,        kIdGoTo,        kIdStepBackInterval,
                           kIdStepBack,     kIdStepForward, kIdStepForwardInterval,
                           kIdBar,          kIdExportOne,   kIdStart,
                           kIdStop,         kIdOpenOutDir,  kIdExit};
    // setTabOrder puts its second widget right after its first, so the pairs must be linked from
    // the front of the chain to its end.
    for (std::size_t i = 1; i < order.size(); ++i)
        setTabOrder(GetDlgItem(order[i - 1]), GetDlgItem(order[i]));
}

void CKivaroDlg::ConnectCommands() {
    // The cast is unchecked: each id passed here must name a push button that CreateControls has
    // registered.
    const auto onClick = [this](int id, void (CKivaroDlg::*handler)()) {
        connect(static_cast<QPushButton*>(GetDlgItem(id)), &QPushButton::clicked, this, handler);
    };
    onClick(kIdStart, &CKivaroDlg::OnStart);
    onClick(kIdStop, &CKivaroDlg::OnStop);
    onClick(kIdBrowseOutDir, &CKivaroDlg::OnBrowseOutDir);
    onClick(kIdBrowseMovie, &CKivaroDlg::OnBrowseMovie);
    // eventFilter sees the field's focus changes and keys before the field does.
    GetDlgItem(kIdMoviePath)->installEventFilter(this);
    onClick(kIdOpenOutDir, &CKivaroDlg::OnOpenOutDir);
    onClick(kIdStepBackInterval, &CKivaroDlg::OnStepBackInterval);
    onClick(kIdStepBack, &CKivaroDlg::OnStepBack);
    onClick(kIdStepForwardInterval, &CKivaroDlg::OnStepForwardInterval);
    onClick(kIdStepForward, &CKivaroDlg::OnStepForward);
    onClick(kIdExportOne, &CKivaroDlg::OnExportOne);
    onClick(kIdAbout, &CKivaroDlg::OnAbout);
    onClick(kIdExit, &CKivaroDlg::accept);
}

// Takes the fields first, so an interval just typed counts: with 60 in the field the bar gets
// Step(-60). A refused interval moves nothing.
void CKivaroDlg::OnStepBackInterval() {
    if (!UpdateData(true))
        return;
    // The interval may be any 32-bit number; its negation must not overflow.
    m_bar.Step(m_nInterval == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max()
                                                              : -m_nInterval);
}

// A single frame needs no field, so text that is not an integer in the interval does not block it.
void CKivaroDlg::OnStepBack() {
    m_bar.Step(-1);
}

void CKivaroDlg::OnStepForward() {
    m_bar.Step(1);
}

void CKivaroDlg::OnStepForwardInterval() {
    if (!UpdateData(true))
        return;
    m_bar.Step(m_nInterval);
}

void CKivaroDlg::OnAbout() {
    CAboutDlg about(this);
    about.exec();
}

void CKivaroDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    OnSize();
}

// Records what MainWindowLayout and MinimumClientSize work from: the command buttons' designed and
// least widths, the end of the interval's row, and the right edge of what stays put. The ids must
// come in the order of the layout's own command list, since widths are matched by position.
void CKivaroDlg::MeasureLayout() {
    std::size_t i = 0;
    for (const int id : {kIdExportOne, kIdStart, kIdStop, kIdOpenOutDir, kIdExit}) {
        const auto* button = static_cast<const QPushButton*>(GetDlgItem(id));
        m_commandRow[i++] = {button->width(),
                             button->fontMetrics().horizontalAdvance(button->text()) +
                                 kButtonPadding};
    }
    // These places are taken before any layout has moved the controls; every later shift is
    // counted from them, so shifts do not add up.
    m_rowEnd.controls.clear();
    for (const int id : {kIdAbout, kIdGoToLabel, kIdGoTo})
        m_rowEnd.controls.emplace_back(id, GetDlgItem(id)->geometry());
    std::set<const QWidget*> moved;
    // Only the ids matter here; the rectangles are dropped. The row's end must already be filled
    // in, or its controls would count as fixed.
    for (const LayoutItem& item : MainWindowLayout(size(), m_commandRow, m_rowEnd))
        moved.insert(GetDlgItem(item.id));
    m_rowEnd.fixedRight = 0;
    // Goes through the children rather than m_items, so that the kIdStatic labels count as well.
    // QRect::right() is the last pixel inside, hence the + 1: a control at 244 that is 127 wide
    // ends at 371.
    for (const QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!moved.contains(control))
            m_rowEnd.fixedRight = std::max(m_rowEnd.fixedRight, control->geometry().right() + 1);
}

void CKivaroDlg::OnSize() {
    // A resize that comes before CreateControls has registered the view finds no controls, and
    // MoveControl does not check for null.
    if (GetDlgItem(kIdView) == nullptr)
        return;
    for (const LayoutItem& item : MainWindowLayout(size(), m_commandRow, m_rowEnd))
        MoveControl(item.id, item.rect, item.repaint);
    // Comes after the moves, when the bar has its new size.
    m_bar.ResetBuffer();
    update();
}

void CKivaroDlg::MoveControl(int id, const QRect& rect, bool repaint) {
    QWidget* control = GetDlgItem(id);
    control->setGeometry(rect);
    if (repaint)
        control->update();
}

QWidget* CKivaroDlg::GetDlgItem(int id) const {
    const auto found = m_items.find(id);
    return found == m_items.end() ? nullptr : found->second;
}

// On a refused interval the movie path and output folder are already stored, while the interval
// and the check box's member keep their old values.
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
        // With the text selected, the next typing replaces the refused entry.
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
        // A context menu, a message box or another window taking the focus for
        // a while is no leaving of the field.
        const auto leaves = [event] {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
        };
        // The type is tested before leaves() runs, because its cast holds only for focus events.
        // Focus events still go on to the field, while the key that opens the recent movies is
        // swallowed.
        if (event->type() == QEvent::FocusIn && leaves())
            OnPathSetFocus();
        else if (event->type() == QEvent::FocusOut && leaves())
            OnPathKillFocus();
        else if (event->type() == QEvent::KeyPress &&
                 OpensRecentMovies(*static_cast<QKeyEvent*>(event))) {
            OnRecentMovies();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Qt delivers a drop only where the drag's entry was accepted, so dropEvent can count on URLs
// being there.
void CKivaroDlg::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

// A movie named on the command line takes this same path through OnDropFiles.
void CKivaroDlg::dropEvent(QDropEvent* event) {
    OnDropFiles(event->mimeData()->urls());
    event->acceptProposedAction();
}
