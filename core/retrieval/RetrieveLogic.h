#pragma once

#include "core/retrieval/RetrieveEnvironment.h"

#include <string>
#include <vector>

class RecorderControl;
class RetrieveView;

// The retrieval window RetrieveWindow without its window: the folder and drive it stores in,
// the proposed name and its checks, the key filters, the free-space warnings, the unit
// resistance and comment, and "Retrieve &Data", which has the control store the recorder's
// test. Messages go through userInteraction().
class RetrieveLogic {
public:
    static constexpr const char* Caption = "  Enter a New File Name";
    static constexpr const char* StartDirectoryKey = "Quenlo II Analysis Start Directory";

    // control is not owned and must outlive the logic.
    explicit RetrieveLogic(RecorderControl& control, RetrieveEnvironment environment = {});

    // Not owned; nullptr for none.
    void setView(RetrieveView* view) { view_ = view; }

    // Loading: the folder goes to the configured start directory, else the default data folder.
    void load();
    // Each showing: a fresh name, a fresh time-and-date string and the comment made of it.
    void setUp();
    // Prepares the file box and proposes a new name (also after every stored test).
    void setFileBoxForContinuousVod();
    // The month's counter name, or the time-based name when that one is in use ("PlmTest"
    // when the counter cannot be read or written).
    void proposeFileName();
    // Shows the chosen folder's free space and warns when it is low.
    void showFreeSpace();

    // The drive list's choice; reverts to the saved drive when it has less than 1 MB free.
    void changeDrive(const std::string& drive);
    // The folder list's choice: the file list follows it.
    void setFolder(const std::string& folder);
    // A click in the file list: the name box takes the file's name up to its first ".".
    void fileClicked(const std::string& fileName);
    // Text typed or pasted into the name box. Characters the box does not take are removed,
    // with a message when there were any (a typed key is filtered before it gets here).
    void nameEdited(const std::string& text);
    // Enter in the name box.
    void nameEnterPressed();
    // Text typed or pasted into the unit-resistance box, filtered likewise.
    void unitResEdited(const std::string& text);
    void setMetres(bool metres);
    void setComment(const std::string& comment) { comment_ = comment; }
    // "OK" of the new-directory panel: creates folder/name and moves there. False (its
    // message shown) when the folder could not be made.
    bool createDirectory(const std::string& name);
    // "Set As Default Start Directory".
    void setStartDirectory();
    // "&cancel".
    void cancel();
    // "Retrieve &Data".
    void retrieveData();

    const std::string& folder() const { return folder_; }
    const std::string& drive() const { return drive_; }
    std::vector<std::string> drives() const;
    const std::string& freeSpaceCaption() const { return freeSpaceCaption_; }
    const std::vector<std::string>& setFiles() const { return setFiles_; }
    const std::string& name() const { return name_; }
    const std::string& unitRes() const { return unitRes_; }
    bool metres() const { return metres_; }
    // "ohms/m" or "ohms/ft".
    std::string unitLabel() const { return metres_ ? "ohms/m" : "ohms/ft"; }
    const std::string& comment() const { return comment_; }
    const std::string& timeDate() const { return timeDate_; }
    bool retrieveEnabled() const { return !name_.empty() && !storing_; }
    bool storing() const { return storing_; }
    // The set file of the last test stored whole, or empty.
    const std::string& lastStoredSet() const { return lastStored_; }

private:
    void changed();
    void showDownloading(bool shown);
    long freeMegabytesOf(const std::string& folder) const;
    void showFreeSpaceOf(const std::string& folder, const std::string& drive);
    // The checks that must pass before the reminder: false after a refusal (message shown).
    bool folderUsable();
    bool commentStorable();
    void storeTest(const std::string& root);

    RecorderControl& control_;
    RetrieveEnvironment env_;
    RetrieveView* view_ = nullptr;

    bool loading_ = false;
    std::string folder_;
    std::string drive_;
    std::string savedDrive_;
    std::string freeSpaceCaption_;
    std::vector<std::string> setFiles_;
    std::string name_;
    std::string unitRes_;
    bool metres_ = true;
    std::string comment_;
    std::string timeDate_;
    bool storing_ = false;
    std::string lastStored_;
};
