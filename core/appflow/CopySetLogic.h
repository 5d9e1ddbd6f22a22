#pragma once

#include <functional>
#include <string>

// The copy-set dialog " save Data Set As ..." without its window: the source set, the proposed
// name, the free-space text, the name box's keys and the checks of "&save Data". Messages go
// through the user interaction in force; the copying itself is DataSetCopy's.
class CopySetLogic {
public:
    enum class SaveResult {
        Nothing, // empty name
        Refused, // a file of the target exists: "Please choose another file" shown
        Copied,
        Failed, // the copy reported its failure
    };

    // Prepares for the set file setName (its full path).
    void setFileBoxForCopy(const std::string& setName);

    const std::string& sourceBase() const { return sourceBase_; }
    bool sourceCompressed() const { return sourceCompressed_; }
    // "Compressed" or "Uncompressed".
    std::string compressedCaption() const;
    // The source's file name up to its first period + "_copy".
    std::string proposedName() const;
    // The source's file name + ".*" and two blanks.
    std::string setNameCaption() const;

    // folder + ": " + free whole megabytes "#0" + " MB free"; "unknown" when the query fails.
    static std::string freeSpaceText(const std::string& folder);
    // Letters A-Z and a-z, digits, backspace (8), "-", "_", "&" and "+".
    static bool nameKeyAllowed(int key);
    // A clicked file's name up to its first ".".
    static std::string nameFromFile(const std::string& fileName);
    // Enter in the name box: the empty-name message when it is empty; true when shown.
    static bool enterInEmptyName(const std::string& name);

    // "&save Data": checks the target, then runs closeAllSets, lets events run and copies with
    // the intro box shown at the end.
    SaveResult save(const std::string& folder, const std::string& name, bool compress,
                    const std::function<void()>& closeAllSets,
                    const std::function<void()>& showIntroBox) const;

private:
    std::string sourceBase_;
    bool sourceCompressed_ = false;
};
