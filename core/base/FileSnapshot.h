#pragma once

#include <string>

// The bytes of a file (or that it was missing) at one moment, to put the file back as it was
// when a change of several files fails half-way: an edit that could not be completed then
// leaves the data set as it found it.
class FileSnapshot {
public:
    // Reads the file whole; a missing file is remembered as missing. Throws NumberedError 75
    // when the file exists but cannot be read.
    explicit FileSnapshot(const std::string& path);

    const std::string& path() const { return path_; }
    bool existed() const { return existed_; }
    // Puts the file back: the old bytes through a temporary file and a rename (the file's mode
    // kept), or the file removed when it was missing. Answers whether that worked.
    bool restore() const;
    // True when the file now holds other bytes than it did (or exists when it did not).
    bool changed() const;

private:
    std::string path_;
    bool existed_ = false;
    std::string bytes_;
};
