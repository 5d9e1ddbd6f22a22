#pragma once

#include "core/appflow/RetrievalWindows.h"

#include <functional>
#include <string>

class QWidget;
class ProgramWindow;
class RetrieveWindow;

// The retrieval and programming windows of the main window, made on first use and kept.
// Closing either shows the intro box; a test stored whole is passed on for Analyze.
class RecorderWindows final : public RetrievalWindows {
public:
    RecorderWindows(QWidget* mainWindow, std::function<void()> showIntroBox,
                    std::function<void(const std::string& setFile)> testStored);
    ~RecorderWindows() override;

    void setupForRetrieval() override;
    void setupForProgramQn2() override;
    void unloadProgramWindow() override;

    RetrieveWindow* retrieveWindow() const { return retrieve_; }
    ProgramWindow* programWindow() const { return program_; }

private:
    QWidget* mainWindow_;
    std::function<void()> showIntroBox_;
    std::function<void(const std::string&)> testStored_;
    RetrieveWindow* retrieve_ = nullptr;
    ProgramWindow* program_ = nullptr;
};
