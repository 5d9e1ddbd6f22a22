#pragma once

#include <string>
#include <utility>
#include <vector>

// The files of a copy, built in a hidden staging folder inside the target folder and moved to
// their final names only when every one of them is whole, the set file last. A copy that
// fails leaves nothing under the final names. A copy that is killed leaves only the hidden
// staging folder (".qn2-copy-XXXXXX.d" beside its lock file ".qn2-copy-XXXXXX"), which matches
// no set's name; the next copy into that folder removes it, and when the kill came while the
// files were being moved, takes back the ones already moved.
class StagedCopy {
public:
    // Makes the staging folder in folder; see ok() and cause().
    explicit StagedCopy(const std::string& folder);
    // Removes the staging folder with every file not moved to its final name.
    ~StagedCopy();
    StagedCopy(const StagedCopy&) = delete;
    StagedCopy& operator=(const StagedCopy&) = delete;

    bool ok() const { return !stagingFolder_.empty(); }
    // Why the staging folder could not be made.
    const std::string& cause() const { return cause_; }

    // The staged path for the file that is to become folder + "/" + finalName; stagedName is
    // its name inside the staging folder (the extension tells the compression program which
    // way to convert). The same final name always answers the same path.
    std::string stage(const std::string& finalName, const std::string& stagedName);
    // The staged path of finalName, or empty when it was not staged.
    std::string stagedPathOf(const std::string& finalName) const;
    // Takes finalName out of the copy, removing its staged file.
    void unstage(const std::string& finalName);

    // Moves every staged file to its final name, lastName last, never replacing a file: all of
    // them or, with the reason in cause, none.
    bool commit(const std::string& lastName, std::string& cause);

    // Removes what copies killed while they wrote into folder left behind.
    static void removeAbandoned(const std::string& folder);

private:
    std::string folder_;
    std::string lockFile_;
    std::string stagingFolder_;
    int lockFd_ = -1;
    std::string cause_;
    std::vector<std::pair<std::string, std::string>> staged_; // final name, staged name
};
