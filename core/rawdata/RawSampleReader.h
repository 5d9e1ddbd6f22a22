#pragma once

#include "core/base/SetFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class RawFileSettings;

// Random access to the samples of one raw data file: sample n (from 1) of channel m (from 1) of
// a file whose channels are interleaved one word per channel per instant. A file of up to
// 16 MiB is read into memory whole; a larger one is mapped read-only. A sample's value is its
// word with the low 14 bits kept, which drops the settings bits of older recorders' files.
//
// Reads never leave the file's data: a sample outside it throws NumberedError 9 ("Map File").
class RawSampleReader {
public:
    // Files of up to this many words (16 MiB) are read into memory; larger ones are mapped.
    static constexpr long MaxInMemoryWords = 8388608;

    RawSampleReader() = default;
    ~RawSampleReader();
    RawSampleReader(const RawSampleReader&) = delete;
    RawSampleReader& operator=(const RawSampleReader&) = delete;

    // Opens rawFilePath with `channels` interleaved channels (1..32767) and reads the file's
    // settings block into rawFileSettings. The set file is kept (as a copy of its path) for the
    // keys "OFL", "CableCV", "NumPtsDownloaded" and "ASTOP Channel", read at the first sample
    // read. A file read into memory answers the value of word 1 for word 0.
    // Answers true; throws NumberedError 3151 ("File: " + path) when twoByteSamples is false,
    // and 3152 ("Error opening file: " + path) when the file is missing, not a regular file,
    // shorter than two words, of 2^31 words or more, cannot be read or mapped, or the channel
    // count is out of range. A failed open leaves the reader empty. An odd last byte is ignored.
    bool initMapFileAndRead(const SetFile& parentSetFile, const std::string& rawFilePath,
                            int channels, RawFileSettings& rawFileSettings,
                            bool twoByteSamples);

    // Sample n of channel m. Computes the channel-1 offset on first use. Throws NumberedError 9
    // when m is not a channel of the file or the sample lies outside the data.
    std::uint16_t getNthIntMthChannelPlm(long n, int m);

    // Fixes channel m for getNthIntAfterSetup and copyChannelSamples, recomputing the
    // channel-1 offset. Before the first call channel 1 is fixed with a channel-1 offset of 0.
    // Throws NumberedError 9 when m is not a channel of the file.
    void setupGetInteger(int m);

    // Sample n of the channel fixed by setupGetInteger. Throws NumberedError 9 outside the data.
    std::uint16_t getNthIntAfterSetup(long n) const {
        if (static_cast<std::uint64_t>(n) - setupFirstN_ >= setupCount_) {
            throwOutsideAfterSetup(n);
        }
        return static_cast<std::uint16_t>(
            words_[static_cast<std::size_t>((n - 1) * channels_ + setupWordOffset_)] & 0x3FFF);
    }

    // Samples firstN .. firstN + count - 1 of the channel fixed by setupGetInteger into
    // out[0 .. count-1]. Throws NumberedError 9, writing nothing, when any of them lies outside
    // the data or count is negative.
    void copyChannelSamples(long firstN, long count, std::uint16_t* out) const;

    // Where samples firstN .. firstN + count - 1 (count > 0) of the channel fixed by
    // setupGetInteger lie: the raw word of firstN, the next ones stride words apart, their low 14
    // bits the samples. Valid until the file is unmapped. Throws as copyChannelSamples does.
    const std::uint16_t* channelWords(long firstN, long count, std::size_t& stride) const;

    // Releases the mapping of a mapped file; the reader is empty afterwards. Answers false, and
    // changes nothing, when nothing is mapped (a file in memory or no file).
    bool unMapFile();

    // File length in bytes / 2 (0 when nothing is open).
    long wordCount() const { return wordCount_; }
    // Bytes per instant: 2 * channels.
    long frameSize() const { return 2L * channels_; }
    int channels() const { return channels_; }
    // Samples per channel the file holds: word count / channels. The last samples of a channel
    // may still lie outside the data when the channel-1 offset is not 0 (see readableSamples).
    long samplesPerChannel() const { return channels_ > 0 ? wordCount_ / channels_ : 0; }
    // How many samples 1..k of channel m lie inside the data (0 when sample 1 does not).
    // Computes the channel-1 offset on first use, like getNthIntMthChannelPlm.
    long readableSamples(int m);
    // Byte position of channel 1's first sample; computes it on first use.
    long channel1Offset();
    bool inMemory() const { return inMemory_; }
    bool mapped() const { return mapped_; }

private:
    struct Range {
        std::uint64_t firstN = 1;
        std::uint64_t count = 0;
    };
    Range rangeForWordOffset(long long wordOffset) const;
    long long computeChannel1OffsetBytes() const;
    void ensureOffsets();
    void checkChannel(int m) const;
    bool readOrMap(const std::string& path);
    void release();
    void setSetup(int m, long long wordOffset);
    [[noreturn]] void throwOutside(long n, int m) const;
    [[noreturn]] void throwOutsideAfterSetup(long n) const;

    SetFile setFile_;
    std::string path_;
    int channels_ = 0;
    long wordCount_ = 0;
    bool inMemory_ = false;
    bool mapped_ = false;
    // The file's words, read without first filling the buffer (a 2 MiB fill costs more than
    // the read on a virtual machine).
    struct FreeWords {
        void operator()(std::uint16_t* p) const;
    };
    std::unique_ptr<std::uint16_t[], FreeWords> memory_;
    void* mapAddress_ = nullptr;
    std::size_t mapSize_ = 0;
    std::string mapName_;
    const std::uint16_t* words_ = nullptr;

    bool offsetsReady_ = false;
    long long channel1OffsetBytes_ = 0;

    int setupChannel_ = 1;
    long long setupWordOffset_ = 0;
    std::uint64_t setupFirstN_ = 1;
    std::uint64_t setupCount_ = 0;
};
