/*
 * Opens a raw data file of interleaved two-byte channel words and serves samples from one word
 * pointer. The file is either read whole into a buffer or mapped. initMapFileAndRead must succeed
 * before any read; it first releases any earlier file, and a failed open leaves the reader empty.
 * Channel 1's position is derived lazily from the set file's keys and shared by the per-sample
 * reads. setupGetInteger fixes one channel and its valid sample range for the after-setup reads
 * and the bulk copy. Every read checks the sample number against a range computed from the word
 * count, the channel count and the offset.
 */
#include "core/rawdata/RawSampleReader.h"

#include "core/base/ErrorSource.h"
#include "core/base/FileSystem.h"
#include "core/base/HugePages.h"
#include "core/base/NumberedError.h"
#include "core/rawdata/RawFileSettings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "raw data files hold little-endian words, read here without conversion");

namespace {

// Largest channel count initMapFileAndRead accepts; a count outside 1..kMaxChannels makes the open
// fail with MapFileOpen.
constexpr int kMaxChannels = 32767;

} // namespace

RawSampleReader::~RawSampleReader() {
    release();
}

bool RawSampleReader::initMapFileAndRead(const SetFile& parentSetFile,
                                         const std::string& rawFilePath, int channels,
                                         RawFileSettings& rawFileSettings, bool twoByteSamples) {
    if (!twoByteSamples) {
        throw NumberedError(ErrorNumber::SamplesNotTwoBytes, ErrorSource::MapFile,
                            "File: " + rawFilePath);
    }
    // Drops any earlier file before the new one is opened, so a failure anywhere below cannot
    // leave a mix of old and new state.
    release();
    bool opened = false;
    try {
        if (channels >= 1 && channels <= kMaxChannels) {
            setFile_ = parentSetFile;
            channels_ = channels;
            // The settings block is read only when the words were read or mapped, because && stops
            // at the first false.
            opened = readOrMap(rawFilePath) && rawFileSettings.initDataFileName(rawFilePath);
        }
    } catch (const std::exception&) {
        // std::bad_alloc from the sample array among others: reported as a failed open.
        opened = false;
    }
    if (!opened) {
        release();
        throw NumberedError(ErrorNumber::MapFileOpen, ErrorSource::MapFile,
                            "Error opening file: " + rawFilePath);
    }
    path_ = rawFilePath;
    offsetsReady_ = false;
    // Default setup before any setupGetInteger: channel 1 at word offset 0, ignoring the set file.
    // offsetsReady_ stays false, so the per-sample reads still compute the real channel-1 offset
    // on first use.
    setSetup(1, 0);
    return true;
}

namespace {

// A whole recording's words start on a huge page boundary, so that all of them can be on huge
// pages.
std::uint16_t* allocateWords(std::size_t words) {
    constexpr std::size_t huge = std::size_t(2) << 20;
    const std::size_t bytes = words * 2;
    void* p = nullptr;
    // Only buffers of at least one huge page (2 MiB) get the aligned path. aligned_alloc needs a
    // size that is a multiple of the alignment; for example, 3 MiB is rounded up to 4 MiB.
    if (bytes >= huge) {
        p = std::aligned_alloc(huge, (bytes + huge - 1) & ~(huge - 1));
        if (p) {
            adviseHugePages(p, bytes);
        }
    }
    // Smaller buffers, or a failed aligned allocation, fall back to plain malloc.
    if (!p) {
        p = std::malloc(bytes);
    }
    if (!p) {
        throw std::bad_alloc();
    }
    return static_cast<std::uint16_t*>(p);
}

} // namespace

void RawSampleReader::FreeWords::operator()(std::uint16_t* p) const {
    std::free(p);
}

bool RawSampleReader::readOrMap(const std::string& path) {
    FileSystem& files = fileSystem();
    struct stat st {};
    if (!files.status(path, st) || !S_ISREG(st.st_mode)) {
        return false;
    }
    // Flooring the byte size to whole words ignores an odd last byte; the mapped branch still maps
    // every byte.
    const auto words = static_cast<std::uint64_t>(st.st_size) / 2;
    // Word 0 is replaced by word 1 below; the counts are 32-bit signed throughout.
    if (words < 2 || words > static_cast<std::uint64_t>(INT32_MAX)) {
        return false;
    }
    // Example: a file of exactly 8388608 words (16 MiB) is read into memory, and one of 8388609
    // words is mapped.
    if (words <= static_cast<std::uint64_t>(MaxInMemoryWords)) {
        const auto bytes = static_cast<std::size_t>(words) * 2;
        // The buffer is owned before the read, so a short read that returns false leaves it to the
        // caller's release to free.
        memory_.reset(allocateWords(static_cast<std::size_t>(words)));
        // A short read: the file shrank since it was measured.
        if (files.readAt(path, 0, memory_.get(), bytes) != static_cast<long long>(bytes)) {
            return false;
        }
        // Stored results were computed with this: the first word is the recorder's, not a
        // sample.
        memory_[0] = memory_[1];
        words_ = memory_.get();
        inMemory_ = true;
    } else {
        const auto size = static_cast<std::size_t>(st.st_size);
        // A mapped file keeps its word 0 as stored, unlike the in-memory copy.
        void* view = files.map(path, size);
        if (view == nullptr) {
            return false;
        }
        mapAddress_ = view;
        mapSize_ = size;
        mapName_ = path;
        words_ = static_cast<const std::uint16_t*>(view);
        mapped_ = true;
    }
    wordCount_ = static_cast<long>(words);
    return true;
}

void RawSampleReader::release() {
    // Unmapping comes first: unMapFile also clears words_ and the setup range.
    unMapFile();
    memory_.reset();
    inMemory_ = false;
    words_ = nullptr;
    wordCount_ = 0;
    channels_ = 0;
    path_.clear();
    offsetsReady_ = false;
    channel1OffsetBytes_ = 0;
    setupChannel_ = 1;
    setupWordOffset_ = 0;
    // These values match the default setup that initMapFileAndRead installs.
    setupFirstN_ = 1;
    setupCount_ = 0;
}

bool RawSampleReader::unMapFile() {
    // A file held in memory is not touched here; release frees it.
    if (!mapped_) {
        return false;
    }
    ::munmap(mapAddress_, mapSize_);
    mapAddress_ = nullptr;
    mapSize_ = 0;
    mapName_.clear();
    mapped_ = false;
    words_ = nullptr;
    wordCount_ = 0;
    setupFirstN_ = 1;
    setupCount_ = 0;
    return true;
}

long long RawSampleReader::computeChannel1OffsetBytes() const {
    // A single channel has nothing to skip, so its offset is always 0.
    if (channels_ <= 1) {
        return 0;
    }
    if (setFile_.mainLongWithDefault("OFL", 1) == 0) {
        // With OFL 0, the offset is CableCV words, doubled to bytes.
        return 2LL * setFile_.mainLongWithDefault("CableCV", 0);
    }
    // % keeps the dividend's sign, as the recorder's own software computed it.
    const long long downloaded = setFile_.mainLongWithDefault("NumPtsDownloaded", 0);
    const long long astop = setFile_.mainLongWithDefault("ASTOP Channel", 1);
    // Example: 4 channels, 10 points downloaded and ASTOP 2 give 2 * (2 + 4 - 2) = 8 bytes, so
    // channel 1 starts at word 4. With -10 downloaded, -10 % 4 is -2, giving 0.
    return 2LL * (downloaded % channels_ + channels_ - astop);
}

void RawSampleReader::ensureOffsets() {
    if (!offsetsReady_) {
        channel1OffsetBytes_ = computeChannel1OffsetBytes();
        offsetsReady_ = true;
    }
}

long RawSampleReader::channel1Offset() {
    ensureOffsets();
    return static_cast<long>(channel1OffsetBytes_);
}

void RawSampleReader::checkChannel(int m) const {
    if (m < 1 || m > channels_) {
        throw NumberedError(ErrorNumber::SubscriptOutOfRange, ErrorSource::MapFile,
                            "Channel " + std::to_string(m) + " is not a channel of the raw data (" +
                                std::to_string(channels_) + " channels)");
    }
}

RawSampleReader::Range RawSampleReader::rangeForWordOffset(long long wordOffset) const {
    // Samples n >= 1 whose word (n - 1) * channels + wordOffset lies in 0 .. wordCount - 1.
    Range r;
    if (channels_ < 1 || wordCount_ < 1) {
        return r;
    }
    const long long ch = channels_;
    // kMin is the first k whose word is at least 0: a ceiling division of -wordOffset by the
    // channel count.
    const long long kMin = wordOffset >= 0 ? 0 : (-wordOffset + ch - 1) / ch;
    const long long highest = wordCount_ - 1 - wordOffset;
    if (highest < 0) {
        return r;
    }
    // Example: 3 channels, 10 words and offset -5 give kMin 2 and kMax 4, so samples 3..5 lie in
    // words 1, 4 and 7.
    const long long kMax = highest / ch;
    if (kMax < kMin) {
        return r;
    }
    r.firstN = static_cast<std::uint64_t>(kMin) + 1;
    r.count = static_cast<std::uint64_t>(kMax - kMin) + 1;
    return r;
}

std::uint16_t RawSampleReader::getNthIntMthChannelPlm(long n, int m) {
    checkChannel(m);
    ensureOffsets();
    // Both offset formulas return twice a count, so the halving is exact.
    const long long wordOffset = channel1OffsetBytes_ / 2 + (m - 1);
    const Range r = rangeForWordOffset(wordOffset);
    // The unsigned subtraction wraps for any n below firstN, including 0 and negatives, so one
    // comparison rejects both sides of the range.
    if (static_cast<std::uint64_t>(n) - r.firstN >= r.count) {
        throwOutside(n, m);
    }
    return static_cast<std::uint16_t>(
        words_[static_cast<std::size_t>((n - 1) * channels_ + wordOffset)] & 0x3FFF);
}

long RawSampleReader::readableSamples(int m) {
    checkChannel(m);
    ensureOffsets();
    const Range r = rangeForWordOffset(channel1OffsetBytes_ / 2 + (m - 1));
    // A negative offset that puts sample 1 before word 0 counts as nothing readable.
    return r.firstN == 1 ? static_cast<long>(r.count) : 0;
}

void RawSampleReader::setupGetInteger(int m) {
    checkChannel(m);
    // Always recomputes the offset, then marks it ready so that later lazy reads reuse this value.
    channel1OffsetBytes_ = computeChannel1OffsetBytes();
    offsetsReady_ = true;
    setSetup(m, channel1OffsetBytes_ / 2 + (m - 1));
}

void RawSampleReader::setSetup(int m, long long wordOffset) {
    setupChannel_ = m;
    setupWordOffset_ = wordOffset;
    const Range r = rangeForWordOffset(wordOffset);
    setupFirstN_ = r.firstN;
    setupCount_ = r.count;
}

const std::uint16_t* RawSampleReader::channelWords(long firstN, long count,
                                                   std::size_t& stride) const {
    if (count <= 0) {
        throw NumberedError(ErrorNumber::SubscriptOutOfRange, ErrorSource::MapFile,
                            "Sample count " + std::to_string(count));
    }
    const std::uint64_t skip = static_cast<std::uint64_t>(firstN) - setupFirstN_;
    // Comparing count with the room left avoids adding skip and count. Example: range 1..100,
    // firstN 95 and count 10 throw naming sample 101.
    if (skip >= setupCount_ || static_cast<std::uint64_t>(count) > setupCount_ - skip) {
        // Name the first sample that is missing.
        throwOutsideAfterSetup(skip >= setupCount_ ? firstN
                                                   : static_cast<long>(setupFirstN_ + setupCount_));
    }
    // Consecutive samples of one channel lie one frame, that is channels words, apart.
    stride = static_cast<std::size_t>(channels_);
    return words_ + static_cast<std::size_t>((firstN - 1) * channels_ + setupWordOffset_);
}

void RawSampleReader::copyChannelSamples(long firstN, long count, std::uint16_t* out) const {
    if (count < 0) {
        throw NumberedError(ErrorNumber::SubscriptOutOfRange, ErrorSource::MapFile,
                            "Negative sample count " + std::to_string(count));
    }
    // Returning here is needed because channelWords throws on a zero count.
    if (count == 0) {
        return;
    }
    std::size_t stride = 1;
    const std::uint16_t* src = channelWords(firstN, count, stride);
    const auto n = static_cast<std::size_t>(count);
    // A single-channel file is contiguous, so this loop avoids the multiplication.
    if (stride == 1) {
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = static_cast<std::uint16_t>(src[i] & 0x3FFF);
        }
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = static_cast<std::uint16_t>(src[i * stride] & 0x3FFF);
        }
    }
}

void RawSampleReader::throwOutside(long n, int m) const {
    throw NumberedError(ErrorNumber::SubscriptOutOfRange, ErrorSource::MapFile,
                        "Sample " + std::to_string(n) + " of channel " + std::to_string(m) +
                            " lies outside the raw data (" + std::to_string(wordCount_) +
                            " words)");
}

void RawSampleReader::throwOutsideAfterSetup(long n) const {
    // The error names the channel fixed by the last setup.
    throwOutside(n, setupChannel_);
}
