#pragma once

#include <functional>
#include <string>
#include <vector>

// The open-set dialog without its window: the folders it starts in, the set files it lists,
// what it shows of a chosen set, and the checks of "&Open". Messages go through the user
// interaction in force.
namespace OpenSetSteps {

// Expands the compressed data file into the raw data file; answers what was wrong, empty when
// it succeeded.
using Expander =
    std::function<std::string(const std::string& compressedFile, const std::string& rawFile)>;

struct Selection {
    std::string name;       // the set file's name with its extension
    std::string comment;    // "FileComment", line breaks restored; empty when absent
    std::string serialNr;   // "Serial Number"; empty when absent
    bool fileError = false; // "Errors" is "T" in any letter case
};

// The default data folder.
std::string homeFolder();
// The configured "Quenlo II Analysis Start Directory" when it names a folder, else the default
// data folder.
std::string startFolder();
// Stores folder as the start folder.
void setStartDirectory(const std::string& folder);

// Names of the set files ("*.qn2", letter case ignored) in folder, sorted without regard to
// letter case; empty when the
// folder cannot be read.
std::vector<std::string> setFilesIn(const std::string& folder);
Selection select(const std::string& folder, const std::string& name);

// The name box takes letters A-Z and a-z, digits and backspace (8).
bool nameKeyAllowed(int key);

// The checks of "&Open" in their order. Answers the set file to open, or empty after a refusal
// (its message shown). Without an expander a compressed data file cannot be expanded.
std::string checkOpen(const std::string& folder, const std::string& name, const Expander& expand);

// The expansion library's expander.
Expander libraryExpander();

// The expansion step of opening a set whose raw data are compressed and not yet expanded: where
// the set's folder can be written, expand beside the set and write "CmpToRawDone" = "T"; where
// it cannot (a read-only medium), expand into memory, held until OpenSet has opened the set.
// False after showing "Error - could not uncompress file " with the cause on the line below.
bool expandForOpening(const std::string& setFile, const Expander& expand);

// Opens the set as the next data set (not silently), then lets go of raw data held in memory
// for it (the opened set keeps its own copy). Answers whether it opened.
bool openSet(const std::string& setFile);

} // namespace OpenSetSteps
