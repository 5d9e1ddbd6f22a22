#pragma once

#include "core/registry/GraphShell.h"

#include <memory>
#include <string>

// The program's windows when there is no screen: graphs get headless windows and everything
// else does nothing (the command-line tools, and tests that need no record of the calls). A
// program that draws without a screen keeps the rest and makes its own windows.
class HeadlessShell : public GraphShell {
public:
    // plotFileToLoad: the plot file a new window loads, read when it loads (must outlive the
    // shell's windows).
    explicit HeadlessShell(const std::string& plotFileToLoad) : plotFileToLoad_(plotFileToLoad) {}

    std::unique_ptr<GraphWindowInterface> createGraphWindow() override;
    void showToolPalette(bool) override {}
    void pressTool(const std::string&) override {}
    void arrangeIcons() override {}
    void showIntroBox() override {}
    void showOpenSetDialog() override {}
    void openPointsBox() override {}
    void closePointsBox() override {}
    void openAxisDialog(double, double, double, double) override {}
    void closeAxisDialog() override {}
    void clearPickedPoints() override {}
    void setPickedPointsGraph(long, long) override {}

private:
    const std::string& plotFileToLoad_;
};
