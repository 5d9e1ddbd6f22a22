/*
 * Wraps the shared device connection for one download. readTest fills raw_ while reporting
 * progress through progress_, then the ring is reordered into ordered_, which writeArrayToFile
 * saves. Open or closed changes and percentages reach the optional handlers.
 */
#include "core/recorder/RecorderCable.h"

#include "core/rawdata/RawDataOrder.h"
#include "core/rawdata/RawFileWriter.h"
#include "core/recorder/DeviceConnection.h"

#include <algorithm>
#include <exception>

static_assert(RecorderCable::RingWords == RawDataOrder::RingWords);

// progress_ captures this, which is one reason the cable cannot be copied.
RecorderCable::RecorderCable()
    : raw_(static_cast<std::size_t>(RingWords)), ordered_(static_cast<std::size_t>(RingWords)),
      progress_([this](long pct) { setPercentDownload(pct); }) {}

RecorderCable::~RecorderCable() {
    try {
        closeCable();
    } catch (const std::exception&) {
        // A handler failing while its owner goes away changes nothing here.
    }
}

void RecorderCable::closeCable() {
    if (!DeviceConnection::isOpen()) {
        return;
    }
    DeviceConnection::close();
    // A closed connection makes an earlier download's success flag stale.
    downloadOK_ = false;
    if (onOpenClosed_) {
        onOpenClosed_(false);
    }
}

bool RecorderCable::cableOpen() const {
    return DeviceConnection::isOpen();
}

void RecorderCable::downloadToArray(long aTrig, long preTriggerPts) {
    // Zeroing first means words the library never delivered read as 0.
    std::fill(raw_.begin(), raw_.end(), std::int16_t{0});
    percentDone_ = 0;
    bool ok = false;
    long result = 0;
    DeviceConnection::readTest(raw_.data(), progress_, ok, result);
    downloadOK_ = ok;
    downloadResult_ = result;
    // Signed and unsigned views of one word may alias.
    RawDataOrder::ringToFile(reinterpret_cast<const std::uint16_t*>(raw_.data()), aTrig,
                             preTriggerPts, ordered_.data());
}

long RecorderCable::ringWordsReceived() const {
    if (downloadOK_) {
        return RingWords;
    }
    // Example: a last report of 37 percent gives 1048576 * 37 / 100 = 387973 words.
    const long percent = std::clamp(percentDone_, 0L, 100L);
    return RingWords * percent / 100;
}

void RecorderCable::writeArrayToFile(const std::string& fileWithPath, bool& fileWritten) {
    fileWritten = RawFileWriter::writeWords(fileWithPath, ordered_.data(), ordered_.size());
}

void RecorderCable::setPercentDownload(long pctDone) {
    percentDone_ = pctDone;
    if (onPercentDone_) {
        onPercentDone_(pctDone);
    }
}

void RecorderCable::setCableOpenClosedChangeHandler(std::function<void(bool)> handler) {
    onOpenClosed_ = std::move(handler);
}

void RecorderCable::setPercentDoneHandler(std::function<void(long)> handler) {
    onPercentDone_ = std::move(handler);
}
