#include "core/rawdata/RawFileSettings.h"

#include "core/base/ErrorSource.h"
#include "core/base/FileSystem.h"
#include "core/base/NumberedError.h"

#include <algorithm>
#include <cstring>

bool RawFileSettings::initDataFileName(const std::string& rawFilePath) {
    fileName_ = rawFilePath;
    blockRead_ = false;
    block_.fill(0);
    int error = 0;
    if (fileSystem().readAt(rawFilePath, 0, block_.data(), BlockBytes, &error) < 0) {
        return false;
    }
    // A file shorter than the block leaves the rest of it 0: such a file carries no settings,
    // and refusing it would refuse its samples too.
    if (error != 0) {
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
