/*
 * Keeps the main window's controls as a constant table in dialog units and turns such units into
 * pixels for a given font. CKivaroDlg::CreateControls walks the table and passes each rectangle
 * through a DialogUnits made from the window's font. The table gives the first placement;
 * MainWindowLayout afterwards moves the controls that follow the window's size.
 */
#include "app/dialog_template.h"

#include "app/control_ids.h"

#include <QFontMetrics>
#include <array>

namespace {

// CKivaroDlg keys its control map by id, so an id may appear once here; kIdStatic alone repeats,
// and its labels cannot be looked up. Captions and tool tips are read as UTF-8.
const std::array kMainDialog = {
    DialogItem{kIdExit, ControlKind::DefaultPushButton, "終了", {447, 441, 50, 20}},
    DialogItem{kIdStatic, ControlKind::Label, "動画ファイル", {7, 9, 34, 8}},
    DialogItem{kIdStatic, ControlKind::Label, "画像出力先フォルダ", {7, 28, 56, 8}},
    DialogItem{kIdMoviePath, ControlKind::Edit, "", {75, 7, 395, 14}},
    DialogItem{kIdOutDir, ControlKind::Edit, "", {75, 25, 395, 14}},
    DialogItem{kIdStart, ControlKind::PushButton, "連続書出し　開始", {60, 441, 188, 20}},
    DialogItem{kIdInterval, ControlKind::Edit, "", {75, 43, 40, 14}},
    DialogItem{kIdStatic, ControlKind::Label, "出力間隔", {7, 47, 39, 8}},
    DialogItem{kIdStatic, ControlKind::Label, "フレームごと", {121, 46, 39, 8}},
    DialogItem{kIdBar,
               ControlKind::Bar,
               "",
               {93, 422, 404, 17},
               "クリックした位置へ移動し、ドラッグで位置と開始・終了マーカーを動かします。\n"
               "← / →: 1 フレーム　Shift+← / → または PageUp / PageDown: 出力間隔ぶん\n"
               "Home / End: 開始・終了マーカーへ　I / O: 現在のフレームを開始・終了マーカーに"},
    DialogItem{kIdStop, ControlKind::PushButton, "中止", {250, 442, 37, 19}},
    DialogItem{kIdBrowseMovie, ControlKind::PushButton, "・・・", {472, 7, 25, 14}},
    DialogItem{kIdBrowseOutDir, ControlKind::PushButton, "・・・", {472, 25, 25, 14}},
    DialogItem{kIdView, ControlKind::View, "", {0, 61, 503, 358}},
    DialogItem{kIdOpenOutDir,
               ControlKind::PushButton,
               "画像フォルダを開く -エクスプローラ",
               {301, 442, 110, 19}},
    DialogItem{kIdSkipPlayback,
               ControlKind::CheckBox,
               "コマ送り再生（高速処理）",
               {163, 45, 85, 10},
               "オン: 書き出すフレームへ直接移動します（速い）。\n"
               "オフ: すべてのフレームを順に再生しながら書き出します。"},
    DialogItem{kIdStepBackInterval,
               ControlKind::PushButton,
               "<<",
               {7, 424, 16, 14},
               "出力間隔ぶん戻る（Shift+← / PageUp）"},
    DialogItem{kIdStepBack, ControlKind::PushButton, "<", {24, 424, 16, 14}, "1 フレーム戻る（←）"},
    DialogItem{
        kIdStepForward, ControlKind::PushButton, ">", {55, 424, 16, 14}, "1 フレーム進む（→）"},
    DialogItem{kIdStepForwardInterval,
               ControlKind::PushButton,
               ">>",
               {73, 424, 16, 14},
               "出力間隔ぶん進む（Shift+→ / PageDown）"},
    DialogItem{kIdExportOne, ControlKind::PushButton, "１枚書出し", {7, 441, 50, 20}},
    DialogItem{kIdAbout, ControlKind::PushButton, "バージョン情報", {326, 44, 71, 14}},
    DialogItem{kIdGoToLabel, ControlKind::Label, "移動", {404, 46, 16, 8}},
    DialogItem{kIdGoTo,
               ControlKind::Edit,
               "",
               {421, 43, 49, 14},
               "フレーム番号（450）か時刻（1:30、90.5s）を入れて Enter（Ctrl+G）"},
};

} // namespace

// The span views static storage, so it stays valid after the call.
std::span<const DialogItem> MainDialogTemplate() {
    return kMainDialog;
}

QSize MainDialogUnits() {
    return {504, 468};
}

// The font is measured once, here: after a font change a new DialogUnits is needed.
DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    m_charWidth = metrics.averageCharWidth();
    m_charHeight = metrics.height();
}

// Multiplies before dividing, so that the division drops less: at an average character width of 6,
// 25 units give 150 / 4 = 37 pixels. Position and size are rounded down separately, so a right
// edge can fall a pixel short of the converted sum.
QRect DialogUnits::ToPixels(const QRect& units) const {
    return {units.x() * m_charWidth / 4, units.y() * m_charHeight / 8,
            units.width() * m_charWidth / 4, units.height() * m_charHeight / 8};
}

QSize DialogUnits::ToPixels(const QSize& units) const {
    return {units.width() * m_charWidth / 4, units.height() * m_charHeight / 8};
}
