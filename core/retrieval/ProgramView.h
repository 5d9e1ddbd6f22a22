#pragma once

// What the programming window shows of ProgramLogic. Every method does nothing unless
// overridden.
class ProgramView {
public:
    virtual ~ProgramView() = default;

    // File name, comment, unit resistance or unit label changed.
    virtual void stateChanged() {}
    virtual void focusComment() {}
    // Unload the window and show the intro box.
    virtual void closeToIntro() {}
};
