#pragma once

#include <functional>
#include <string>

// The copy-set dialog " Save Data Set As ..." without its window: the source set, the proposed
// name, the free-space text, the name box's keys and the checks of "&Save Data". Messages go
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
    void SetFileBoxForCopy(const std::string& setName);

    const std::string& sourceBase() const { return sourceBase_; }
    bool sourceCompressed() const { return sourceCompressed_; }
    // "Compressed" or "Uncompressed".
    std::string sCompressedCaption() const;
    // The source's file name up to its first period + "_copy".
    std::string sProposedName() const;
    // The source's file name + ".*" and two blanks.
    std::string sSetNameCaption() const;

    // folder + ": " + free whole megabytes "#0" + " MB free"; "unknown" when the query fails.
    static std::string sFreeSpaceText(const std::string& folder);
    // Letters A-Z and a-z, digits, backspace (8), "-", "_", "&" and "+".
    static bool bNameKeyAllowed(int key);
    // A clicked file's name up to its first ".".
    static std::string sNameFromFile(const std::string& fileName);
    // Enter in the name box: the empty-name message when it is empty; true when shown.
    static bool bEnterInEmptyName(const std::string& name);

    // "&Save Data": checks the target, then runs closeAllSets, lets events run and copies with
    // the intro box shown at the end.
    SaveResult Save(const std::string& folder, const std::string& name, bool compress,
                    const std::function<void()>& closeAllSets,
                    const std::function<void()>& showIntroBox) const;

private:
    std::string sourceBase_;
    bool sourceCompressed_ = false;
};
