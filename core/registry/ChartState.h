#pragma once

#include <string>
#include <vector>

// What a sub-graph window keeps of its chart between sessions: titles with their styles,
// axis titles and colours, axis ranges and annotations. Stored as a plot file in the
// settings-file format.
struct ChartAnnotation {
    int type = 0; // an AnnotationType (graphs/GraphCodes.h)
    double x = 0;
    double y = 0;
    std::string text;
    long colour = 0; // 0x00BBGGRR: red in the low byte, as plot files store colours
    int axis = 1;    // 1 for every annotation made here; 0 for a deleted one
    // Shown while the pointer rests on a text annotation (the statistics of a VOD label).
    std::string tip = {};
};

struct ChartState {
    std::string mainTitle, subTitle, xAxisTitle, yAxisTitle;
    bool mainBold = false, mainItalic = false, mainUnderline = false;
    bool subBold = false, subItalic = false, subUnderline = false;
    long xAxisTitleColour = 0, yAxisTitleColour = 0;
    bool hasRange = false;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    bool showAnnotations = true;
    std::vector<ChartAnnotation> annotations;
};

namespace PlotFile {
// Answers false when the file cannot be written.
bool save(const std::string& path, const ChartState& state);
// Answers false, leaving state unchanged, when the file does not exist.
bool load(const std::string& path, ChartState& state);
} // namespace PlotFile
