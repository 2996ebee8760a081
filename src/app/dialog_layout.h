#pragma once

#include <QRect>
#include <vector>

// Where the resizable main window puts a control, in client pixels.
struct LayoutItem {
    int id;
    QRect rect;
    bool repaint; // only the view repaints as it moves; the window repaints the rest
};

// The controls that follow the window's size, in the order they are moved.
// Fixed pixel offsets, computed from the client size alone; sizes that come
// out zero or negative are passed on as computed.
std::vector<LayoutItem> MainWindowLayout(int width, int height);
