#include "core/rawdata/RawFileSettings.h"

#include "core/base/ErrorSource.h"
#include "core/base/MemoryFiles.h"
#include "core/base/NumberedError.h"

#include <algorithm>
#include <cstring>

#include <fstream>

bool RawFileSettings::initDataFileName(const std::string& rawFilePath) {
    fileName_ = rawFilePath;
    blockRead_ = false;
    block_.fill(0);
    if (MemoryFiles::inside(rawFilePath)) {
        const std::string* f = MemoryFiles::find(rawFilePath);
        if (!f) {
            return false;
        }
        std::memcpy(block_.data(), f->data(), std::min<std::size_t>(f->size(), BlockBytes));
        blockRead_ = true;
        return true;
    }
    std::ifstream in(rawFilePath, std::ios::binary);
    if (!in) {
        return false;
    }
    // A file shorter than the block leaves the rest of it 0: such a file carries no settings,
    // and refusing it would refuse its samples too.
    in.read(reinterpret_cast<char*>(block_.data()), BlockBytes);
    if (in.bad()) {
        block_.fill(0);
        return false;
    }
    blockRead_ = true;
    return true;
}

long RawFileSettings::nthSetting(int setting) const {
    if (setting < 1 || setting > 9) {
        throw NumberedError(ErrorNumber::SubscriptOutOfRange, ErrorSource::RawFileSettings,
                            "Setting number out of range: " + std::to_string(setting));
    }
    long value = 0;
    const int first = 32 * (setting - 1);
    for (int j = 0; j <= 30; ++j) {
        const int word = first + j;
        // Bit 14 of a little-endian word is bit 6 of its high byte.
        if (block_[2 * word + 1] & 0x40) {
            value += 1L << j;
        }
    }
    return value;
}

void RawFileSettings::plmUnitResPerMetre(bool& found, double& ohmsPerMetre) const {
    found = nthSetting(1) != 0;
    if (found) {
        ohmsPerMetre = static_cast<double>(nthSetting(2)) / 100.0;
    }
}
