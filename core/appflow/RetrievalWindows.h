#pragma once

// The retrieval and programming windows as the main window opens them (RecorderWindows, or
// another implementation installed in the main window).
class RetrievalWindows {
public:
    virtual ~RetrievalWindows() = default;
    // Shows the retrieval window.
    virtual void SetupForRetrieval() = 0;
    // Shows the programming window; throws when no recorder answers.
    virtual void SetupForProgramQN2() = 0;
    // Unloads the programming window after a failed set-up.
    virtual void UnloadProgramWindow() = 0;
};
