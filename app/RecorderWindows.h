#pragma once

#include "app/core/RetrievalWindows.h"

#include <functional>
#include <string>

class QWidget;
class frmQN2Program;
class frmQN2Retrieve;

// The retrieval and programming windows of the main window, made on first use and kept.
// Closing either shows the intro box; a test stored whole is passed on for Analyze.
class RecorderWindows final : public RetrievalWindows {
public:
    RecorderWindows(QWidget* mainWindow, std::function<void()> showIntroBox,
                    std::function<void(const std::string& setFile)> testStored);
    ~RecorderWindows() override;

    void SetupForRetrieval() override;
    void SetupForProgramQN2() override;
    void UnloadProgramWindow() override;

    frmQN2Retrieve* retrieveWindow() const { return retrieve_; }
    frmQN2Program* programWindow() const { return program_; }

private:
    QWidget* mainWindow_;
    std::function<void()> showIntroBox_;
    std::function<void(const std::string&)> testStored_;
    frmQN2Retrieve* retrieve_ = nullptr;
    frmQN2Program* program_ = nullptr;
};
