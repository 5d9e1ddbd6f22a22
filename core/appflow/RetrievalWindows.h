#pragma once

// The retrieval and programming windows as the main window opens them (RecorderWindows, or
// another implementation installed in the main window).
class RetrievalWindows {
public:
    virtual ~RetrievalWindows() = default;
    // Shows the retrieval window.
    virtual void setupForRetrieval() = 0;
    // Shows the programming window; throws when no recorder answers.
    virtual void setupForProgramQn2() = 0;
    // Unloads the programming window after a failed set-up.
    virtual void unloadProgramWindow() = 0;
};
