#include "core/testdata/Qn2VodModel.h"

#include "core/base/ErrorSource.h"
#include "core/base/NumberedError.h"
#include "core/base/SettingsValues.h"
#include "core/rawdata/RawDataOrder.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>

namespace {

[[noreturn]] void invalid(const std::string& what) {
    throw NumberedError(ErrorNumber::InvalidArgument, ErrorSource::TestDataModel, what);
}

void requireFinite(const char* name, double value) {
    if (!std::isfinite(value)) {
        invalid(std::string(name) + " must be a finite number");
    }
}

// Standard normal numbers that are the same on every platform and library: the engine's
// output is specified exactly, and the sum of twelve uniform numbers less six (mean 0,
// variance 1, tails cut at 6) needs no library function whose last bit may differ. Each
// 64-bit draw gives four 16-bit uniform numbers, fine enough for converter noise.
class NormalNoise {
public:
    NormalNoise(std::uint32_t seed, std::uint32_t stream) {
        std::seed_seq seq{seed, stream};
        engine_.seed(seq);
    }
    double next() {
        std::uint64_t sum = 0;
        for (int k = 0; k < 3; ++k) {
            const std::uint64_t bits = engine_();
            sum +=
                (bits & 0xFFFF) + ((bits >> 16) & 0xFFFF) + ((bits >> 32) & 0xFFFF) + (bits >> 48);
        }
        // Each uniform number is (field + 0.5) / 65536, centred in its interval.
        return (static_cast<double>(sum) + 6.0) / 65536.0 - 6.0;
    }

private:
    std::mt19937_64 engine_;
};

// Noise streams of one seed: calibration readings and record samples draw from separate
// streams, so changing the one does not shift the other.
constexpr std::uint32_t kCalibrationStream = 1;
constexpr std::uint32_t kSampleStream = 2;

long roundClamp(double value, long hi) {
    const double r = std::floor(value + 0.5);
    if (r < 0) {
        return 0;
    }
    if (r > static_cast<double>(hi)) {
        return hi;
    }
    return static_cast<long>(r);
}

// Every parameter the model cannot work with is refused (error 5).
void checkParams(const Qn2ModelParams& p) {
    const Qn2CircuitDesign& c = p.circuit;
    requireFinite("Unit resistance", p.unitResistance);
    if (p.unitResistance <= 0) {
        invalid("Unit resistance must be above 0");
    }
    if (!p.unitResistanceText.empty()) {
        // The table reads the text, so it must say the same as the number the model uses.
        double read = 0;
        bool found = false;
        SettingsValues::parseDoubleCheckFound(p.unitResistanceText, read, found);
        if (!found || read != p.unitResistance) {
            invalid("Unit resistance text \"" + p.unitResistanceText + "\" does not read as " +
                    std::to_string(p.unitResistance));
        }
    }
    requireFinite("Probe length", p.probeLength);
    if (p.probeLength <= 0) {
        invalid("Probe length must be above 0");
    }
    for (const ColumnSegment& s : p.column) {
        requireFinite("Segment length", s.length);
        requireFinite("Segment VOD", s.vod);
        if (s.length <= 0 || s.vod <= 0) {
            invalid("Every column segment needs a length and a VOD above 0");
        }
    }
    requireFinite("Start time", p.startTimeMs);
    requireFinite("Noise", p.noiseLsb);
    if (p.noiseLsb < 0 || p.noiseLsb > 100) {
        invalid("Noise must lie between 0 and 100 converter steps");
    }
    for (const Spike& s : p.spikes) {
        if (s.wordIndex < 0 || s.wordIndex >= Qn2VodModel::Words || s.sampleValue < 0 ||
            s.sampleValue > 4095) {
            invalid("A spike needs a word index 0..1048575 and a value 0..4095");
        }
    }
    for (const BackwardStep& s : p.backwardSteps) {
        requireFinite("Backward step time", s.timeMs);
        requireFinite("Backward step length", s.length);
        requireFinite("Backward step duration", s.durationMs);
        if (s.length < 0) {
            invalid("A backward step's length must not be negative");
        }
    }
    requireFinite("Supply voltage", c.supplyVoltsAtFullDac);
    if (c.supplyVoltsAtFullDac <= 0) {
        invalid("Supply voltage must be above 0");
    }
    if (c.startReadingTarget < 1 || c.startReadingTarget > 4095) {
        invalid("Start reading target must lie between 1 and 4095");
    }
    if (c.dac < 0 || c.dac > 4095) {
        invalid("DAC must lie between 1 and 4095, or be 0 to be chosen");
    }
}

// The recorder's values the parameters set directly.
Qn2RecorderValues recorderValues(const Qn2ModelParams& p) {
    const Qn2CircuitDesign& c = p.circuit;
    Qn2RecorderValues r;
    r.serialNumber = c.serialNumber;
    r.calibDay = c.calibDay;
    r.calibMonth = c.calibMonth;
    r.calibYear = c.calibYear;
    r.calibNr = c.calibNr;
    r.vf = c.vf;
    r.vtf = c.vtf;
    r.kvs = c.kvs;
    r.kvt = c.kvt;
    r.rp = c.rp;
    r.rsrf = c.rsrf;
    r.measurement = p.measurement;
    r.atrig = p.atrig;
    r.triggerFlags = p.triggerFlags;
    r.trigLevelRaw = p.trigLevelRaw;
    r.sampleSpeedHz = p.sampleSpeedHz;
    r.preTriggerPercent = p.preTriggerPercent;
    r.breakEdge = p.breakEdge;
    return r;
}

} // namespace

Qn2VodModel::Qn2VodModel(Qn2ModelParams params) : params_(std::move(params)) {
    const Qn2ModelParams& p = params_;
    const Qn2CircuitDesign& c = p.circuit;

    checkParams(p);
    recorder_ = recorderValues(p);
    Qn2RecorderValues& r = recorder_;
    r.validate(); // ranges of what is set so far, speed and share included

    // Scaled exactly as the distance table reads them, so that the inverse below is exact.
    vf_ = r.vf * 0.000001;
    rp_ = r.rp * 0.001;
    rsrf_ = r.rsrf * 0.001;
    kvs_ = r.kvs * 0.000001;
    const double kvt = r.kvt * 0.000001;
    const double offset = r.vtfAsRead() * 0.000001;
    if (kvs_ <= 0 || kvt <= 0) {
        invalid("The calibration gains KVS and KVT must be above 0");
    }
    if (rsrf_ <= rp_) {
        invalid("The reference resistance RSRF must be above RP");
    }
    const double ru = p.unitResistance;
    const double r0 = ru * p.probeLength;

    // The supply is set so that the whole probe reads near the target; a probe of too little
    // resistance for the supply's range gets the full supply and a smaller share of the range.
    long dac = c.dac;
    if (dac == 0) {
        const double target = c.startReadingTarget * 5.0 / 4095 / kvs_ - vf_;
        const double vtNeeded = target * (r0 + rsrf_) / (r0 + rp_);
        dac = std::clamp(std::lround(vtNeeded / c.supplyVoltsAtFullDac * 4095), 1L, 4095L);
    }
    r.dac = dac;
    const double supply = c.supplyVoltsAtFullDac * dac / 4095;

    NormalNoise noise(p.seed, kCalibrationStream);
    const double sigma14 = p.noiseLsb * 4; // the same analogue noise on the 14-bit readings
    const double vtMean = 16383 * (kvt * supply + offset) / 5;
    if (vtMean < 0 || vtMean > 16383) {
        invalid("The supply reading lies outside the converter's range: lower the DAC or KVT");
    }
    double sumVT = 0;
    for (long& v : r.vt) {
        v = roundClamp(vtMean + sigma14 * noise.next(), 16383);
        sumVT += v;
    }
    vt_ = ((5.0 / 16383) * (sumVT / 16) - offset) / kvt;

    const double x0 = vt_ * r0 / (r0 + rsrf_);
    const double vs0 = x0 + rp_ * (vt_ - x0) / rsrf_;
    const double mean = 16383 * kvs_ * (vs0 + vf_) / 5;
    if (mean < 1 || mean > 16382) {
        invalid("The start reading lies outside the converter's range: lower the DAC, the "
                "start reading target or the probe's resistance");
    }
    for (long& v : r.vs) {
        v = roundClamp(mean + sigma14 * noise.next(), 16383);
    }

    scale_ = rsrf_ / ru;
    const auto applyStartReadings = [&] {
        double sumVS = 0;
        for (long v : r.vs) {
            sumVS += v;
        }
        const double vs0Read = (sumVS / 16) * 5 / 16383 / kvs_ - vf_;
        vx0_ = (rsrf_ * vs0Read - rp_ * vt_) / (rsrf_ - rp_);
        start_ = vx0_ / (vt_ - vx0_);
        return sumVS;
    };
    double sumVS = applyStartReadings();
    // Rounding and noise may leave the measured probe a hair shorter than the real one; the
    // readings are nudged up until the table can show the whole probe.
    for (std::size_t k = 0; largestTableDistance() < p.probeLength; ++k) {
        long& v = r.vs[k % 16];
        if (v >= 16383 || k > 16 * 64) {
            invalid("The start reading cannot hold the whole probe");
        }
        ++v;
        sumVS = applyStartReadings();
    }
    if (!(vx0_ > 0 && vx0_ < vt_)) {
        invalid("The start probe voltage must lie between 0 and the supply voltage");
    }
    r.init = std::lround(sumVS / 16 * 5000 / 16383);
    r.validate();
}

double Qn2VodModel::largestTableDistance() const {
    // The table floors the probe voltage at 1 microvolt.
    return scale_ * (start_ - 0.000001 / (vt_ - 0.000001));
}

double Qn2VodModel::timeOfWordMs(long wordIndex) const {
    return RawDataOrder::timeOfFileWordMs(wordIndex, recorder_.preTriggerPts(),
                                          static_cast<double>(recorder_.sampleSpeedHz));
}

double Qn2VodModel::frontDistanceAt(double timeMs) const {
    double remaining = (timeMs - params_.startTimeMs) / 1000; // seconds since the start
    if (remaining <= 0) {
        return 0;
    }
    double position = 0;
    for (const ColumnSegment& s : params_.column) {
        const double duration = s.length / s.vod;
        if (remaining < duration) {
            position += s.vod * remaining;
            remaining = 0;
            break;
        }
        position += s.length;
        remaining -= duration;
    }
    return std::min(position, params_.probeLength);
}

double Qn2VodModel::distanceAt(double timeMs) const {
    double d = frontDistanceAt(timeMs);
    for (const BackwardStep& s : params_.backwardSteps) {
        if (timeMs >= s.timeMs && (s.durationMs <= 0 || timeMs < s.timeMs + s.durationMs)) {
            d -= s.length;
        }
    }
    return std::max(d, 0.0);
}

double Qn2VodModel::exactSampleValue(double distance) const {
    // The table's distance solved for the 12-bit reading, step by step backwards.
    const double q = start_ - distance / scale_; // x / (Vt - x)
    const double x = q * vt_ / (1 + q);
    const double vs = (x * (rsrf_ - rp_) + rp_ * vt_) / rsrf_;
    return (vs + vf_) * kvs_ * 4095 / 5;
}

std::vector<SegmentTruth> Qn2VodModel::segments() const {
    std::vector<SegmentTruth> out;
    double distance = 0;
    double timeMs = params_.startTimeMs;
    for (const ColumnSegment& s : params_.column) {
        if (distance >= params_.probeLength) {
            break;
        }
        SegmentTruth t;
        t.startDistance = distance;
        t.endDistance = std::min(distance + s.length, params_.probeLength);
        t.startTimeMs = timeMs;
        t.endTimeMs = timeMs + (t.endDistance - t.startDistance) / s.vod * 1000;
        t.vod = s.vod;
        out.push_back(t);
        distance += s.length;
        timeMs += s.length / s.vod * 1000;
    }
    return out;
}

std::vector<std::uint16_t> Qn2VodModel::samples() const {
    std::vector<std::uint16_t> out(static_cast<std::size_t>(Words));
    NormalNoise noise(params_.seed, kSampleStream);
    const double sigma = params_.noiseLsb;
    double lastDistance = -1;
    double lastValue = 0;
    for (long i = 0; i < Words; ++i) {
        const double d = distanceAt(timeOfWordMs(i));
        if (d != lastDistance) { // most of a record lies before the start or after the end
            lastDistance = d;
            lastValue = exactSampleValue(d);
        }
        double v = lastValue;
        if (sigma > 0) {
            v += sigma * noise.next();
        }
        out[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(roundClamp(v, 4095));
    }
    for (const Spike& s : params_.spikes) {
        out[static_cast<std::size_t>(s.wordIndex)] = static_cast<std::uint16_t>(s.sampleValue);
    }
    return out;
}

std::vector<std::uint16_t> Qn2VodModel::ringWords() const {
    const std::vector<std::uint16_t> fileWords = samples();
    std::vector<std::uint16_t> ring(static_cast<std::size_t>(Words));
    for (long i = 0; i < Words; ++i) {
        const long at =
            RawDataOrder::ringIndexOfFileWord(recorder_.atrig, recorder_.preTriggerPts(), i);
        ring[static_cast<std::size_t>(at)] =
            static_cast<std::uint16_t>(fileWords[static_cast<std::size_t>(i)] << 2);
    }
    return ring;
}
