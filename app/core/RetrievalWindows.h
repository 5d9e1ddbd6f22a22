#pragma once

// The retrieval and programming windows as the main window opens them. Their owner installs an
// implementation in the main window; until then Retrieve and Program say that they are not
// available yet.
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
