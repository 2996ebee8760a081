#pragma once

#include <QRect>
#include <QSize>
#include <array>
#include <vector>

// Where the resizable main window puts a control, in client pixels.
struct LayoutItem {
    int id;
    QRect rect;
    bool repaint; // only the view repaints as it moves; the window repaints the rest
};

// The widths of the command row at the bottom, in its order: １枚書出し,
// 連続書出し 開始, 中止, 画像フォルダを開く, 終了. Each as wide as its caption needs.
using CommandRow = std::array<int, 5>;

// The controls that follow the window's size, in the order they are moved.
// The command row runs from the left, 終了 at the right edge when there is room.
std::vector<LayoutItem> MainWindowLayout(QSize client, const CommandRow& row);

// The smallest client at which every control is whole and visible, given the
// command row and the right edge of the controls that never move.
QSize MinimumClientSize(const CommandRow& row, int fixedRight);

// The largest client that fits, with the window's frame and title bar, in a
// screen's available area (taskbars and panels left out); logical pixels.
QSize ClientRoom(QSize available);
