#pragma once

#include <string>

// What the retrieval window shows of RetrieveLogic, and the steps only the window can take.
// Every method does nothing unless overridden.
class RetrieveView {
public:
    virtual ~RetrieveView() = default;

    // Folder, drive, files, name, comment, unit resistance or the enabled commands changed:
    // the window reads them again from the logic.
    virtual void stateChanged() {}
    // The "Downloading" panel with the control.
    virtual void showDownloading(bool /*shown*/) {}
    // True while a test is being stored: the window's commands are blocked.
    virtual void setBusy(bool /*busy*/) {}
    virtual void focusName() {}
    virtual void focusComment() {}
    // Hide the window and show the intro box.
    virtual void closeToIntro() {}
    // A test was stored whole as this set file.
    virtual void testStored(const std::string& /*setFile*/) {}
};
