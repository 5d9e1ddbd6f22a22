#pragma once

#include <string>

class RecorderControl;
class ProgramView;

// The programming window ProgramWindow without its window: the test bench around the control
// (file name, comment, unit resistance, "Test" and "download") and the events that close it.
// Messages go through userInteraction().
class ProgramLogic {
public:
    static constexpr const char* Caption = "Program QN2";
    // The time-and-date text the test bench stores.
    static constexpr const char* TimeDate = "Date";

    // control is not owned and must outlive the logic. fileName: the file name box's first
    // text, a data set path without extension.
    ProgramLogic(RecorderControl& control, std::string fileName);

    void setView(ProgramView* view) { view_ = view; }

    // Shows the recorder's setup in the control; throws (NumberedError 8193) without a
    // recorder.
    void setupForProgramQn2();
    // "Test": the calibration listing, when a recorder answers.
    void test();
    // "download": stores the recorder's test under the file name, when a recorder answers.
    void download();
    // programExit, programStoreSettings or the window closed.
    void controlClosed();

    void setFileName(const std::string& text) { fileName_ = text; }
    void setComment(const std::string& text) { comment_ = text; }
    // Filtered as the retrieval window's box: digits, "." and ",".
    void unitResEdited(const std::string& text);
    void setMetres(bool metres);

    const std::string& fileName() const { return fileName_; }
    const std::string& comment() const { return comment_; }
    const std::string& unitRes() const { return unitRes_; }
    bool metres() const { return metres_; }
    std::string unitLabel() const { return metres_ ? "ohms/m" : "ohms/ft"; }

private:
    void changed();
    // Passes the user's values to the control; false (message shown) when that fails.
    bool passUserValues();

    RecorderControl& control_;
    ProgramView* view_ = nullptr;
    std::string fileName_;
    std::string comment_ = "comment";
    std::string unitRes_;
    bool metres_ = true;
};
