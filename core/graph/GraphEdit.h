#pragma once

#include <string>

// One edit of the annotation dialog, as it travels from the dialog to the current graph's
// window. kind: 1 text, 4 X axis title, 5 Y axis title, 11 line (through its start), 12 line
// (through its end), 16 arrow, 101 delete. code: line thickness 13 thin, 14 medium, 15 thick,
// 0 none chosen. colour: 0x00BBGGRR.
struct GraphEdit {
    int kind = 0;
    long annotNr = 0;
    std::string text;
    long colour = 0;
    int code = 0;
};

// A title edit: kind 7 main title, 8 subtitle.
struct TitleEdit {
    int kind = 0;
    std::string text;
    bool bold = false, italic = false, underline = false;
};
