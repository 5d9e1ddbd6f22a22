/*
 * Holds the retrieval window's state and rules apart from any widget: folder, drive, the set files
 * listed there, name, unit resistance, unit choice, comment and time-and-date text. Each change
 * ends with changed(), which tells the optional RetrieveView. Machine queries go through the
 * environment completed at construction, while RetrieveRules decides names, captions and warnings.
 * retrieveData runs its checks in order, each able to stop it, then shows a reminder and pauses
 * before storeTest has the control write the set. After the store the file box is refreshed and a
 * new name proposed.
 */
#include "core/retrieval/RetrieveLogic.h"

#include "core/base/Messages.h"
#include "core/base/NumberedError.h"
#include "core/base/Services.h"
#include "core/base/UserFolders.h"
#include "core/base/UserInteraction.h"
#include "core/retrieval/RecorderControl.h"
#include "core/retrieval/RetrieveRules.h"
#include "core/retrieval/RetrieveView.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

const char* const kNameCharacters =
    "A file name holds only the letters A-Z and a-z, digits and \"_\".";
const char* const kUnitResCharacters = "The unit resistance holds only digits, \".\" and \",\".";

std::tm localTime(std::time_t when) {
    std::tm t{};
    // localtime_r writes into this local struct rather than into shared static storage.
    localtime_r(&when, &t);
    return t;
}

std::string withoutTrailingSlash(std::string path) {
    // Removes every trailing slash but keeps a lone "/": "/data//" becomes "/data", and "/" stays
    // "/".
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

bool isDirectory(const std::string& path) {
    std::error_code ec;
    // An empty path is never treated as a directory, and an error during the check counts as not a
    // directory.
    return !path.empty() && fs::is_directory(path, ec);
}

// The set files of a folder, "*.qn2" in any letter case, sorted.
std::vector<std::string> setFilesIn(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // An unreadable folder gives an empty list instead of throwing.
    if (ec) {
        return out;
    }
    for (const fs::directory_entry& entry : it) {
        std::string name = entry.path().filename().string();
        std::string ext = entry.path().extension().string();
        // Only the extension is lowercased for the comparison, so "A.QN2" is listed under its own
        // spelling.
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        std::error_code typeError;
        // An entry whose type cannot be read counts as not a directory and is listed.
        if (ext == ".qn2" && !entry.is_directory(typeError)) {
            out.push_back(std::move(name));
        }
    }
    // std::sort compares bytes, so "Z.qn2" comes before "a.qn2".
    std::sort(out.begin(), out.end());
    return out;
}

void message(const std::string& text) {
    Messages::showMessage(text);
}

} // namespace

RetrieveLogic::RetrieveLogic(RecorderControl& control, RetrieveEnvironment environment)
    : control_(control), env_(environment.completed()) {}

void RetrieveLogic::changed() {
    if (view_ != nullptr) {
        view_->stateChanged();
    }
}

void RetrieveLogic::showDownloading(bool shown) {
    if (view_ != nullptr) {
        view_->showDownloading(shown);
    }
}

std::vector<std::string> RetrieveLogic::drives() const {
    // Sorting and then removing adjacent duplicates leaves each mount point once.
    std::vector<std::string> out = env_.mounts();
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void RetrieveLogic::load() {
    // While loading_ is set, changeDrive updates only the drive and does not move the folder.
    loading_ = true;
    std::string start;
    try {
        // Only NumberedError is caught here. A missing setting, or a start path that is not a
        // directory, falls back to the data folder.
        start = UserFolders::getConfigSetting(StartDirectoryKey);
    } catch (const NumberedError&) {
        start.clear(); // no start directory configured
    }
    if (!isDirectory(start)) {
        start = UserFolders::dataFolder();
    }
    setFolder(start);
    loading_ = false;
}

void RetrieveLogic::setUp() {
    setFileBoxForContinuousVod();
    // timeDate_ is what storeTest later passes to setUserValues. The comment written by
    // setFileBoxForContinuousVod is replaced here with one naming this same time.
    timeDate_ = RetrieveRules::timeAndDate(localTime(env_.now()));
    comment_ = "Data retrieved from QuenloII at " + timeDate_;
    changed();
}

void RetrieveLogic::setFileBoxForContinuousVod() {
    // An unset or vanished folder goes back through load to the start directory.
    if (folder_.empty() || !isDirectory(folder_)) {
        load();
    } else {
        setFolder(folder_); // the file list shows what is there now
    }
    // savedDrive_ is the drive changeDrive falls back to when a new choice is refused.
    savedDrive_ = drive_;
    const std::tm t = localTime(env_.now());
    comment_ = "Data retrieved from Quenlo II at " + RetrieveRules::mediumTime(t) + " on " +
               RetrieveRules::dayMonthYear(t);
    proposeFileName();
    changed();
}

void RetrieveLogic::proposeFileName() {
    try {
        const std::tm t = localTime(env_.now());
        const std::string counted =
            UserFolders::nextDownloadNameFor(t.tm_year + 1900, t.tm_mon + 1);
        name_ = counted;
        // If the counted name is taken in the folder, a time-based name replaces it and the user
        // is told. Any exception from the counter or the check gives the fixed name PlmTest.
        if (RetrieveRules::nameInUse(withoutTrailingSlash(folder_), counted)) {
            name_ = RetrieveRules::timeBasedName(t);
            message("The file name " + counted +
                    " is in use.  A name based on the exact time is being used.");
        }
    } catch (const std::exception&) {
        name_ = "PlmTest";
    }
    changed();
}

long RetrieveLogic::freeMegabytesOf(const std::string& folder) const {
    return env_.freeMegabytes(folder);
}

void RetrieveLogic::showFreeSpaceOf(const std::string& folder, const std::string& drive) {
    const long mb = freeMegabytesOf(folder);
    // The caption is set and the view updated before any low-space warning is shown.
    freeSpaceCaption_ = RetrieveRules::freeSpaceCaption(mb);
    changed();
    const std::string warning = RetrieveRules::freeSpaceWarning(mb, drive);
    if (!warning.empty()) {
        message(warning);
    }
}

void RetrieveLogic::showFreeSpace() {
    showFreeSpaceOf(folder_, drive_);
}

void RetrieveLogic::changeDrive(const std::string& drive) {
    // Choosing the drive that is both current and saved does nothing.
    if (drive == drive_ && drive == savedDrive_) {
        return;
    }
    try {
        // Free space is read from the drive's own path, so the caption shows the new drive even if
        // the choice is then refused.
        showFreeSpaceOf(drive, drive);
        // Only a drive other than the saved one can be refused. An unknown figure (-1) is below 1,
        // so it is refused as well.
        if (drive != savedDrive_ && freeMegabytesOf(drive) < 1) {
            Messages::showTitledMessage("  Warning", "Drive not valid for saving data file.");
            drive_ = savedDrive_;
            changed();
            return;
        }
        drive_ = drive;
        // During load, load sets the folder itself, so only the drive changes here.
        if (!loading_) {
            setFolder(drive);
        }
    } catch (const std::exception&) {
        // On any exception the drive reverts to the one holding the current folder.
        drive_ = RetrieveRules::driveOfFolder(folder_, env_.mounts());
        changed();
    }
}

void RetrieveLogic::setFolder(const std::string& folder) {
    folder_ = withoutTrailingSlash(folder);
    // The drive is derived from the folder through the mount list, which keeps the two consistent.
    drive_ = RetrieveRules::driveOfFolder(folder_, env_.mounts());
    setFiles_ = setFilesIn(folder_);
    changed();
}

void RetrieveLogic::fileClicked(const std::string& fileName) {
    // Everything from the first '.' on is dropped before filtering, so "Test_1.qn2" gives
    // "Test_1". A name without a '.' is kept whole, because find returns npos.
    name_ = RetrieveRules::nameCharactersOnly(fileName.substr(0, fileName.find('.')));
    changed();
}

void RetrieveLogic::nameEdited(const std::string& text) {
    name_ = RetrieveRules::nameCharactersOnly(text);
    changed();
    // The message appears only when the filter removed something.
    if (name_ != text) {
        message(kNameCharacters);
    }
}

void RetrieveLogic::nameEnterPressed() {
    // This only warns. retrieveData itself returns without a message on an empty name.
    if (name_.empty()) {
        Messages::showTitledMessage("Empty file name",
                                    "File name must have more than one character.");
    }
}

void RetrieveLogic::unitResEdited(const std::string& text) {
    unitRes_ = RetrieveRules::unitResCharactersOnly(text);
    changed();
    if (unitRes_ != text) {
        message(kUnitResCharacters);
    }
}

void RetrieveLogic::setMetres(bool metres) {
    metres_ = metres;
    changed();
}

bool RetrieveLogic::createDirectory(const std::string& name) {
    std::error_code ec;
    // One new folder inside the current one, nothing elsewhere.
    const bool plain = !name.empty() && name != "." && name != ".." &&
                       name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
    const std::string path = folder_ + "/" + name;
    // create_directory returns false when the folder already exists, so an existing name is
    // reported as not created too.
    if (!plain || !fs::create_directory(path, ec) || ec) {
        Messages::showTitledMessage("  Message", "Error: Directory not created.");
        return false;
    }
    setFolder(path);
    return true;
}

void RetrieveLogic::setStartDirectory() {
    // Stores folder_ as it stands. load uses it only while it is still a directory.
    UserFolders::writeConfigSetting(StartDirectoryKey, folder_);
}

void RetrieveLogic::cancel() {
    if (view_ != nullptr) {
        view_->closeToIntro();
    }
}

bool RetrieveLogic::folderUsable() {
    // The checks run in order: existence, write access, then space. A vanished folder also empties
    // the file list.
    if (!isDirectory(folder_)) {
        message("The folder " + folder_ + " no longer exists.[nl]Please choose another folder.");
        setFiles_.clear();
        changed();
        return false;
    }
    if (!env_.folderWritable(folder_)) {
        message("The folder " + folder_ +
                " cannot be written to.[nl]Please choose another folder.");
        return false;
    }
    const long mb = freeMegabytesOf(folder_);
    // Unknown space (-1) passes. Only a known figure below MinMegabytesToStore refuses the folder.
    if (mb >= 0 && mb < RetrieveRules::MinMegabytesToStore) {
        message("There is not enough free space in " + folder_ + " to store a test (" +
                std::to_string(RetrieveRules::MinMegabytesToStore) +
                " megabytes are needed).[nl]Please choose another folder.");
        return false;
    }
    return true;
}

bool RetrieveLogic::commentStorable() {
    const std::vector<std::string> lost = RetrieveRules::unholdableCharacters(comment_);
    if (lost.empty()) {
        return true;
    }
    // Cancel keeps the comment and focuses it. OK replaces it with its holdable text.
    if (!userInteraction().askOkCancel(
            "  Message", Messages::nlToLineBreaks(RetrieveRules::unholdableQuestion(lost)))) {
        if (view_ != nullptr) {
            view_->focusComment();
        }
        return false;
    }
    comment_ = RetrieveRules::holdableText(comment_);
    changed();
    return true;
}

void RetrieveLogic::retrieveData() {
    // A call made while a store is under way is ignored.
    if (storing_) {
        return;
    }
    // Every unit-resistance message is shown, and any one of them stops the retrieval.
    for (const std::string& m : RetrieveRules::unitResistanceMessages(unitRes_)) {
        message(m);
    }
    if (!RetrieveRules::unitResistanceMessages(unitRes_).empty()) {
        return;
    }
    if (name_.empty()) {
        return;
    }
    if (!RetrieveRules::nameValid(name_)) {
        message(kNameCharacters);
        return;
    }
    if (!folderUsable()) {
        return;
    }
    const std::string free = RetrieveRules::freeName(folder_, name_);
    // An empty result stops with a message and moves focus to the name box. Otherwise the box
    // takes the returned name, which is the one stored.
    if (free.empty()) {
        message("Please choose another file name");
        if (view_ != nullptr) {
            view_->focusName();
        }
        return;
    }
    name_ = free;
    changed();
    if (!commentStorable()) {
        return;
    }
    // Cancelling the cable reminder closes the window, just as cancel does.
    if (!userInteraction().askOkCancel(
            "  Reminder", "Ensure that the Communications Cable is connected to the computer "
                          "and the Quenlo II.")) {
        cancel();
        return;
    }
    // The pause runs after the reminder is confirmed and before the control is called.
    env_.reminderPause();
    storeTest(folder_ + "/" + name_);
}

void RetrieveLogic::storeTest(const std::string& root) {
    // Busy sets storing_ and the view's busy state for the whole store. Its destructor clears both
    // on leaving the function, so retrieveData returns at once and retrieveEnabled is false during
    // the store.
    struct Busy {
        RetrieveLogic& logic;
        explicit Busy(RetrieveLogic& l) : logic(l) {
            logic.storing_ = true;
            if (logic.view_ != nullptr) {
                logic.view_->setBusy(true);
            }
        }
        ~Busy() {
            logic.storing_ = false;
            if (logic.view_ != nullptr) {
                logic.view_->setBusy(false);
            }
        }
    } busy(*this);
    try {
        showDownloading(true);
        // Lets pending window events, such as showing the downloading state, run before the
        // control is called.
        userInteraction().processEvents();
        control_.setFileNameRoot(root);
        control_.setUserValues(metres_, comment_, unitRes_, timeDate_);
        long code = 0;
        control_.storeTestToFile(code);
        if (code != 0) {
            const std::string cause = control_.storeFailureCause();
            message("Error - data not stored" + (cause.empty() ? "" : "[nl]" + cause));
        } else {
            // lastStored_ changes only on success, so after a failure it still names the previous
            // set.
            lastStored_ = root + ".qn2";
            message("Test fully downloaded");
            if (view_ != nullptr) {
                // The view is closed before testStored receives the set's path.
                view_->closeToIntro();
                view_->testStored(lastStored_);
            }
        }
        showDownloading(false);
        // After either outcome the file list is re-read and a new name proposed.
        setFileBoxForContinuousVod();
    } catch (const std::exception&) {
        // An exception from the control skips that refresh and leaves lastStored_ unchanged.
        showDownloading(false);
        message("Error - could not download data.");
    }
}
