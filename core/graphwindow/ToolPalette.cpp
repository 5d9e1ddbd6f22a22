/*
 * Maps the palette's tool keys to their tool tips and graph messages through one fixed table in
 * palette order. Lookups scan that table by key.
 */
#include "core/graphwindow/ToolPalette.h"

#include "core/graph/GraphCodes.h"

namespace ToolPalette {

const std::array<PaletteTool, 10>& tools() {
    static const std::array<PaletteTool, 10> table{{
        {"NormalMouse", "Normal Mouse", GraphMsg::NormalMouse},
        {"DrawText", "Add Text", GraphMsg::DrawText},
        {"ZoomGraph", "Zoom", GraphMsg::ZoomGraph},
        {"UnzoomGraph", "Unzoom", GraphMsg::UnzoomGraph},
        {"ShowDataValue", "Show Data Value", GraphMsg::ShowDataValue},
        {"DrawLine", "Draw Line", GraphMsg::DrawLine},
        {"CalcVOD", "VOD", GraphMsg::CalcVOD},
        {"DrawArrow", "Draw Arrow", GraphMsg::DrawArrow},
        {"ShowDelay", "Show Delay", GraphMsg::ShowDelay},
        {"PrintGraph", "Print Graph", GraphMsg::PrintGraph},
    }};
    return table;
}

int indexOfKey(const std::string& key) {
    const auto& t = tools();
    // Linear scan in which the first exact, case-sensitive match wins.
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (key == t[i].key) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

long messageForKey(const std::string& key) {
    const int i = indexOfKey(key);
    // An unknown key gives 0, so a caller can send the result with no effect.
    return i < 0 ? 0 : tools()[static_cast<std::size_t>(i)].message;
}

} // namespace ToolPalette
