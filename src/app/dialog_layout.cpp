#include "app/dialog_layout.h"

#include "app/control_ids.h"

#include <algorithm>
#include <numeric>

namespace {

constexpr int kMargin = 12;
constexpr int kGap = 6;
constexpr std::array kCommandIds = {kIdExportOne, kIdStart, kIdStop, kIdOpenOutDir, kIdExit};

// Room kept for what the user reads and drags, whatever the window's size.
constexpr int kMinFieldWidth = 100;
constexpr int kMinBarWidth = 120;
constexpr int kMinViewHeight = 120;

// What a window manager's frame and title bar take, generously: the frame is
// not known before the window is shown.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 48;

// Rows above and below the view.
constexpr int kViewTop = 94;
constexpr int kBelowView = 84;

} // namespace

std::vector<LayoutItem> MainWindowLayout(QSize client, const CommandRow& row) {
    const int width = client.width();
    const int height = client.height();
    std::vector<LayoutItem> items;
    items.push_back({kIdView, QRect(2, kViewTop, width - 4, height - kViewTop - kBelowView), true});
    int x = kMargin;
    for (std::size_t i = 0; i < kCommandIds.size(); ++i) {
        // 終了 sits at the right edge, never over the buttons before it.
        if (kCommandIds[i] == kIdExit)
            x = std::max(x, width - kMargin - row[i]);
        items.push_back({kCommandIds[i], QRect(x, height - 38, row[i], 28), false});
        x += row[i] + kGap;
    }
    // Two lines of labels: the markers above, the frame and the status below.
    items.push_back({kIdBar, QRect(164, height - 77, width - 175, 33), false});
    items.push_back({kIdStepBackInterval, QRect(13, height - 73, 27, 25), false});
    items.push_back({kIdStepBack, QRect(43, height - 73, 27, 25), false});
    items.push_back({kIdStepForward, QRect(97, height - 73, 27, 25), false});
    items.push_back({kIdStepForwardInterval, QRect(129, height - 73, 27, 25), false});
    items.push_back({kIdMoviePath, QRect(131, 12, width - 192, 22), false});
    items.push_back({kIdOutDir, QRect(131, 40, width - 192, 22), false});
    items.push_back({kIdBrowseMovie, QRect(width - 56, 12, 43, 22), false});
    items.push_back({kIdBrowseOutDir, QRect(width - 56, 40, 43, 22), false});
    return items;
}

QSize MinimumClientSize(const CommandRow& row, int fixedRight) {
    const int commands = std::accumulate(row.begin(), row.end(), 0) +
                         kGap * static_cast<int>(row.size() - 1) + 2 * kMargin;
    const int fields = 192 + kMinFieldWidth;
    const int bar = 175 + kMinBarWidth;
    const int width = std::max({commands, fixedRight + kMargin, fields, bar});
    return {width, kViewTop + kMinViewHeight + kBelowView};
}

QSize ClientRoom(QSize available) {
    return {std::max(available.width() - kFrameWidth, 0),
            std::max(available.height() - kFrameHeight, 0)};
}
