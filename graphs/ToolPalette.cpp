/*
 * Holds the fixed table of palette tools, each with a key, a caption and a message number, and
 * looks tools up by key to get either their position in the table or their message.
 */
#include "graphs/ToolPalette.h"

namespace ToolPalette {

const std::array<PaletteTool, 10>& tools() {
    static const std::array<PaletteTool, 10> table{{
        {"NormalMouse", "Normal Mouse", 1},
        {"DrawText", "Add Text", 8},
        {"ZoomGraph", "Zoom", 2},
        {"UnzoomGraph", "Unzoom", 5},
        {"ShowDataValue", "Show Data Value", 3},
        {"DrawLine", "Draw Line", 6},
        {"CalcVOD", "VOD", 9},
        {"DrawArrow", "Draw Arrow", 4},
        {"ShowDelay", "Show Delay", 10},
        {"PrintGraph", "Print Graph", 7},
    }};
    return table;
}

int indexOfKey(const std::string& key) {
    const auto& t = tools();
    // A linear, case-sensitive search in which the first exact match wins; an unknown key gives
    // -1.
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (key == t[i].key) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

long messageForKey(const std::string& key) {
    const int i = indexOfKey(key);
    // An unknown key maps to message 0, which no tool in the table uses.
    return i < 0 ? 0 : tools()[static_cast<std::size_t>(i)].message;
}

} // namespace ToolPalette
