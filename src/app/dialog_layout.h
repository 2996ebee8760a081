#pragma once

#include <QRect>
#include <QSize>
#include <array>
#include <utility>
#include <vector>

// Where the resizable main window puts a control, in client pixels.
struct LayoutItem {
    int id;
    QRect rect;
    bool repaint; // only the view repaints as it moves; the window repaints the rest
};

// A command button's width as the window is designed, and the least its
// caption needs.
struct CommandWidth {
    int designed;
    int least;
};

// The command row at the bottom, in its order: １枚書出し, 連続書出し 開始, 中止,
// 画像フォルダを開く, 終了.
using CommandRow = std::array<CommandWidth, 5>;

// The controls that end the row of the interval (バージョン情報, 移動 and its
// field) where the window is designed to have them, and the right edge of
// the controls that never move, which they must not cover.
struct RowEnd {
    std::vector<std::pair<int, QRect>> controls;
    int fixedRight = 0;
};

// The controls that follow the window's size, in the order they are moved.
// The command row runs from the left, 終了 at the right edge when there is
// room; narrower, the wide buttons give way to their captions' need, and the
// end of the interval's row slides left.
std::vector<LayoutItem> MainWindowLayout(QSize client, const CommandRow& row, const RowEnd& rowEnd);

// The smallest client at which every control is whole and visible.
QSize MinimumClientSize(const CommandRow& row, const RowEnd& rowEnd);

// The largest client that fits, with the window's frame and title bar, in a
// screen's available area (taskbars and panels left out); logical pixels.
QSize ClientRoom(QSize available);
