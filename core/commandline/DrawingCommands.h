#pragma once

#include <CLI/CLI.hpp>

#include <string>

// The commands that draw run in qn2-draw, which links the chart and Qt. qn2 lists them in its
// help and hands their arguments over unchanged, so that the analysis commands start without
// loading the GUI libraries.
struct DrawingCommand {
    const char* name;
    const char* summary;
};

// Every command qn2-draw adds, with the line qn2 --help shows for it.
inline constexpr DrawingCommand kDrawingCommands[] = {
    {"plot", "Draw a graph as its window shows it (titles, annotations) into a picture file"},
    {"report", "Write the one-page test report of a data set (A4 PDF): header, picture of the VOD "
               "regions, regions table with the shot's verdict, sub-graph VOD labels"},
};

// The entry of kDrawingCommands named so, or nullptr.
const DrawingCommand* findDrawingCommand(const std::string& name);

// qn2's side: one help entry per drawing command; their options are qn2-draw's.
void addDrawingCommandEntries(CLI::App& app);

// Replaces this process by qn2-draw from the folder of the running executable, with the same
// arguments (no shell between). Answers only when that fails, with the exit code to give.
int runDrawingCommand(int argc, char** argv);
