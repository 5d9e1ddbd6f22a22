#include "core/recorder/RecorderCable.h"

#include "core/rawdata/RawDataOrder.h"
#include "core/rawdata/RawFileWriter.h"
#include "core/recorder/DeviceConnection.h"

#include <algorithm>

static_assert(RecorderCable::RingWords == RawDataOrder::RingWords);

RecorderCable::RecorderCable()
    : raw_(static_cast<std::size_t>(RingWords)), ordered_(static_cast<std::size_t>(RingWords)),
      progress_([this](long pct) { SetPercentDownload(pct); }) {}

RecorderCable::~RecorderCable() {
    try {
        CloseCable();
    } catch (...) {
        // A handler failing while its owner goes away changes nothing here.
    }
}

void RecorderCable::CloseCable() {
    if (!DeviceConnection::bIsOpen()) {
        return;
    }
    DeviceConnection::Close();
    downloadOK_ = false;
    if (onOpenClosed_) {
        onOpenClosed_(false);
    }
}

bool RecorderCable::bCableOpen() const {
    return DeviceConnection::bIsOpen();
}

void RecorderCable::DownloadToArray(long vlATrig, long vlPreTriggerPts) {
    std::fill(raw_.begin(), raw_.end(), std::int16_t{0});
    percentDone_ = 0;
    bool ok = false;
    long result = 0;
    DeviceConnection::ReadTest(raw_.data(), progress_, ok, result);
    downloadOK_ = ok;
    downloadResult_ = result;
    // Signed and unsigned views of one word may alias.
    RawDataOrder::ringToFile(reinterpret_cast<const std::uint16_t*>(raw_.data()), vlATrig,
                             vlPreTriggerPts, ordered_.data());
}

long RecorderCable::lRingWordsReceived() const {
    if (downloadOK_) {
        return RingWords;
    }
    const long percent = std::clamp(percentDone_, 0L, 100L);
    return RingWords * percent / 100;
}

void RecorderCable::WriteArrayToFile(const std::string& vsFileWithPath, bool& rbFileWritten) {
    rbFileWritten = RawFileWriter::bWriteWords(vsFileWithPath, ordered_.data(), ordered_.size());
}

void RecorderCable::SetPercentDownload(long vlPctDone) {
    percentDone_ = vlPctDone;
    if (onPercentDone_) {
        onPercentDone_(vlPctDone);
    }
}

void RecorderCable::setCableOpenClosedChangeHandler(std::function<void(bool)> handler) {
    onOpenClosed_ = std::move(handler);
}

void RecorderCable::setPercentDoneHandler(std::function<void(long)> handler) {
    onPercentDone_ = std::move(handler);
}
