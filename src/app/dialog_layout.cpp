#include "app/dialog_layout.h"

#include "app/control_ids.h"

#include <algorithm>
#include <limits>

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

// What the command row has to share out: the client less margins and gaps.
int CommandRoom(int width) {
    return width - 2 * kMargin - kGap * static_cast<int>(kCommandIds.size() - 1);
}

// As designed while they fit; narrower, each gives way in proportion to how
// far it is wider than its caption needs.
std::array<int, kCommandIds.size()> FittedCommandWidths(int room, const CommandRow& row) {
    int designed = 0;
    int slack = 0;
    for (const CommandWidth& command : row) {
        designed += command.designed;
        slack += command.designed - command.least;
    }
    const int shortfall = std::clamp(designed - room, 0, slack);
    std::array<int, kCommandIds.size()> widths{};
    for (std::size_t i = 0; i < row.size(); ++i) {
        const int own = row[i].designed - row[i].least;
        const int shrink = slack == 0 ? 0 : std::min(own, (shortfall * own + slack - 1) / slack);
        widths[i] = row[i].designed - shrink;
    }
    return widths;
}

int RowEndLeft(const RowEnd& rowEnd) {
    int left = std::numeric_limits<int>::max();
    for (const auto& [id, rect] : rowEnd.controls)
        left = std::min(left, rect.left());
    return left;
}

int RowEndRight(const RowEnd& rowEnd) {
    int right = 0;
    for (const auto& [id, rect] : rowEnd.controls)
        right = std::max(right, rect.right() + 1);
    return right;
}

} // namespace

std::vector<LayoutItem> MainWindowLayout(QSize client, const CommandRow& row,
                                         const RowEnd& rowEnd) {
    const int width = client.width();
    const int height = client.height();
    std::vector<LayoutItem> items;
    items.push_back({kIdView, QRect(2, kViewTop, width - 4, height - kViewTop - kBelowView), true});
    const auto widths = FittedCommandWidths(CommandRoom(width), row);
    int x = kMargin;
    for (std::size_t i = 0; i < kCommandIds.size(); ++i) {
        // 終了 sits at the right edge, never over the buttons before it.
        if (kCommandIds[i] == kIdExit)
            x = std::max(x, width - kMargin - widths[i]);
        items.push_back({kCommandIds[i], QRect(x, height - 38, widths[i], 28), false});
        x += widths[i] + kGap;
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
    if (!rowEnd.controls.empty()) {
        const int left = RowEndLeft(rowEnd);
        const int shift = std::max(std::min(0, width - kMargin - RowEndRight(rowEnd)),
                                   rowEnd.fixedRight + kGap - left);
        for (const auto& [id, rect] : rowEnd.controls)
            items.push_back({id, rect.translated(shift, 0), false});
    }
    return items;
}

QSize MinimumClientSize(const CommandRow& row, const RowEnd& rowEnd) {
    int commands = 2 * kMargin + kGap * static_cast<int>(row.size() - 1);
    for (const CommandWidth& command : row)
        commands += command.least;
    const int rowEndWidth =
        rowEnd.controls.empty() ? 0 : kGap + RowEndRight(rowEnd) - RowEndLeft(rowEnd);
    const int fields = 192 + kMinFieldWidth;
    const int bar = 175 + kMinBarWidth;
    const int width = std::max({commands, rowEnd.fixedRight + rowEndWidth + kMargin, fields, bar});
    return {width, kViewTop + kMinViewHeight + kBelowView};
}

QSize ClientRoom(QSize available) {
    return {std::max(available.width() - kFrameWidth, 0),
            std::max(available.height() - kFrameHeight, 0)};
}
