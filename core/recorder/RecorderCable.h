#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The cable to the recorder: closes the shared connection, downloads the recorder's whole
// sample memory with progress events, puts the samples into time order and writes them as a
// raw data file. Its two arrays (4 MiB together) are allocated once with the object, so a
// download allocates nothing.
class RecorderCable {
public:
    static constexpr long RingWords = 1048576;

    RecorderCable();
    // Closes the connection when open (raising CableOpenClosedChange with false).
    ~RecorderCable();
    RecorderCable(const RecorderCable&) = delete;
    RecorderCable& operator=(const RecorderCable&) = delete;

    // When open: closes the connection, clears the download-OK flag and raises
    // CableOpenClosedChange(false). Otherwise nothing.
    void closeCable();
    bool cableOpen() const;
    // Downloads the sample memory (progress reaches this cable's PercentDone) and orders it so
    // that the file begins preTriggerPts samples before the trigger position aTrig. The
    // ordering is done whatever the download's outcome; downloadOk tells the outcome. Words
    // the library never delivered are 0, never what an earlier download left.
    void downloadToArray(long aTrig, long preTriggerPts);
    // Writes the ordered samples as 1,048,576 little-endian 16-bit words. The file is written
    // under a temporary name in the same folder and renamed when complete, so a failure leaves
    // no partial file and any file of that name as it was. fileWritten tells the outcome.
    void writeArrayToFile(const std::string& fileWithPath, bool& fileWritten);
    // Stores the value and raises PercentDone with it.
    void setPercentDownload(long pctDone);

    // Events. A handler may be empty.
    void setCableOpenClosedChangeHandler(std::function<void(bool open)> handler);
    void setPercentDoneHandler(std::function<void(long percentDone)> handler);

    // True when the last download returned 0; cleared by closeCable.
    bool downloadOk() const { return downloadOK_; }
    // The device library's result of the last download (0 = success).
    long downloadResult() const { return downloadResult_; }
    // Starts at 0 with every download.
    long percentDone() const { return percentDone_; }
    // Ring words (from word 0, in memory order) that the last download delivered: all of them
    // when it succeeded, else as many as the last percentage it reported covers, as the library
    // fills its buffer in memory order.
    long ringWordsReceived() const;
    // The samples in time order, 0..4095, RingWords of them.
    const std::uint16_t* orderedSamples() const { return ordered_.data(); }

private:
    std::vector<std::int16_t> raw_;
    std::vector<std::uint16_t> ordered_;
    long percentDone_ = 0;
    bool downloadOK_ = false;
    long downloadResult_ = 0;
    std::function<void(bool)> onOpenClosed_;
    std::function<void(long)> onPercentDone_;
    std::function<void(long)> progress_; // forwards to setPercentDownload
};
