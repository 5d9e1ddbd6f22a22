#pragma once

#include <array>
#include <cstdint>
#include <string>

// The settings block that raw files of older recorders carry in their first 288 words: 9
// settings of 32 words, one value bit (bit 14) per word. QN2 files carry none (all read 0).
class RawFileSettings {
public:
    static constexpr int BlockBytes = 576;

    // Reads the file's first 576 bytes into the block; the bytes of a shorter file are read and
    // the rest of the block is 0. Answers false, and leaves no block, when the file cannot be
    // opened or read. Never throws.
    bool initDataFileName(const std::string& rawFilePath);
    // Setting s (1..9) as a non-negative 31-bit value; 0 when no block was read. Throws
    // NumberedError for s outside 1..9.
    long nthSetting(int setting) const;
    // found = setting 1 is not 0 (a Pellam file of download version 3 or later); then
    // ohmsPerMetre = setting 2 / 100, otherwise it is left unchanged.
    void plmUnitResPerMetre(bool& found, double& ohmsPerMetre) const;

    const std::string& fileName() const { return fileName_; }
    bool blockRead() const { return blockRead_; }

private:
    std::string fileName_;
    bool blockRead_ = false;
    std::array<std::uint8_t, BlockBytes> block_{};
};
