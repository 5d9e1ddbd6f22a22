#pragma once

#include <array>
#include <string>

// The ten tools of the tool palette, in their order on the palette: key, tool tip and the
// graph message a click sends to the current graph.
struct PaletteTool {
    const char* key;
    const char* toolTip;
    long message;
};

namespace ToolPalette {

const std::array<PaletteTool, 10>& tools();
// The message of a tool key; 0 (no effect) for a key not on the palette.
long messageForKey(const std::string& key);
// Position of a key from 0, or -1.
int indexOfKey(const std::string& key);

} // namespace ToolPalette
