#include "app/dialog_layout.h"

#include "app/control_ids.h"

#include <array>

namespace {

struct BottomButton {
    int id;
    int x;
    int width;
};

// The command row keeps its x at every width, so a narrow window cuts it off
// at the right instead of squeezing it.
constexpr std::array kBottomRow = {
    BottomButton{kIdExportOne, 12, 89}, BottomButton{kIdStart, 106, 326},
    BottomButton{kIdStop, 438, 64},     BottomButton{kIdOpenOutDir, 528, 192},
    BottomButton{kIdExit, 783, 86},
};

} // namespace

std::vector<LayoutItem> MainWindowLayout(int width, int height) {
    std::vector<LayoutItem> items;
    items.push_back({kIdView, QRect(2, 94, width - 4, height - 170), true});
    for (const BottomButton& button : kBottomRow)
        items.push_back({button.id, QRect(button.x, height - 38, button.width, 28), false});
    items.push_back({kIdBar, QRect(164, height - 69, width - 175, 25), false});
    items.push_back({kIdStepBackInterval, QRect(13, height - 69, 27, 25), false});
    items.push_back({kIdStepBack, QRect(43, height - 69, 27, 25), false});
    items.push_back({kIdStepForward, QRect(97, height - 69, 27, 25), false});
    items.push_back({kIdStepForwardInterval, QRect(129, height - 69, 27, 25), false});
    items.push_back({kIdMoviePath, QRect(131, 12, width - 192, 22), false});
    items.push_back({kIdOutDir, QRect(131, 40, width - 192, 22), false});
    items.push_back({kIdBrowseMovie, QRect(width - 56, 12, 43, 22), false});
    items.push_back({kIdBrowseOutDir, QRect(width - 56, 40, 43, 22), false});
    return items;
}
