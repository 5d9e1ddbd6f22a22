/*
 * Downloads a test from the shared USB connection into a ring buffer, reorders it into file order
 * and writes it out. DownloadToArray zero-fills raw_, reads with progress_ forwarding each percent
 * to SetPercentDownload, records the outcome and fills ordered_. lRingWordsReceived and
 * WriteArrayToFile then work from that result. CloseCable and the progress callback report to
 * handlers the owner sets.
 */
#include "recorderlink/clsQN2cable.h"

#include "rawdata/RawDataOrder.h"
#include "recorderlink/RawFileWriter.h"
#include "recorderlink/USBforQN2.h"

#include <algorithm>

// raw_ and ordered_ are sized by RingWords, which ringToFile also assumes.
static_assert(clsQN2cable::RingWords == RawDataOrder::RingWords);

clsQN2cable::clsQN2cable()
    : raw_(static_cast<std::size_t>(RingWords)), ordered_(static_cast<std::size_t>(RingWords)),
      progress_([this](long pct) { SetPercentDownload(pct); }) {}

clsQN2cable::~clsQN2cable() {
    try {
        CloseCable();
    } catch (...) {
        // A handler failing while its owner goes away changes nothing here.
    }
}

void clsQN2cable::CloseCable() {
    // Closing an already closed connection reports nothing.
    if (!USBforQN2::bIsOpen()) {
        return;
    }
    USBforQN2::Close();
    downloadOK_ = false;
    if (onOpenClosed_) {
        onOpenClosed_(false);
    }
}

bool clsQN2cable::bCableOpen() const {
    return USBforQN2::bIsOpen();
}

void clsQN2cable::DownloadToArray(long vlATrig, long vlPreTriggerPts) {
    // Cleared first, so words never received stay zero in both buffers.
    std::fill(raw_.begin(), raw_.end(), std::int16_t{0});
    percentDone_ = 0;
    bool ok = false;
    long result = 0;
    USBforQN2::ReadTest(raw_.data(), progress_, ok, result);
    downloadOK_ = ok;
    downloadResult_ = result;
    // Signed and unsigned views of one word may alias.
    RawDataOrder::ringToFile(reinterpret_cast<const std::uint16_t*>(raw_.data()), vlATrig,
                             vlPreTriggerPts, ordered_.data());
}

long clsQN2cable::lRingWordsReceived() const {
    if (downloadOK_) {
        return RingWords;
    }
    const long percent = std::clamp(percentDone_, 0L, 100L);
    // Estimated from the last percent, multiplying first to keep precision: at 40 % this gives
    // RingWords * 40 / 100.
    return RingWords * percent / 100;
}

void clsQN2cable::WriteArrayToFile(const std::string& vsFileWithPath, bool& rbFileWritten) {
    rbFileWritten = RawFileWriter::bWriteWords(vsFileWithPath, ordered_.data(), ordered_.size());
}

void clsQN2cable::SetPercentDownload(long vlPctDone) {
    percentDone_ = vlPctDone;
    if (onPercentDone_) {
        onPercentDone_(vlPctDone);
    }
}

void clsQN2cable::setCableOpenClosedChangeHandler(std::function<void(bool)> handler) {
    onOpenClosed_ = std::move(handler);
}

void clsQN2cable::setPercentDoneHandler(std::function<void(long)> handler) {
    onPercentDone_ = std::move(handler);
}
