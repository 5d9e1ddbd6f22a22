/*
 * Builds a simulated recorder's content after one test. modelParams turns a setup's shot and
 * recording settings into the test-data model's parameters, record runs the model, and encodePages
 * lays the model's values onto the 33 settings pages. setupOfPages reads the recording settings
 * back from such pages. The layout and encodings come from SettingsPageCodec and HardwareByte.
 */
#include "core/recordersim/RecorderImage.h"

#include "core/recorderformat/HardwareByte.h"
#include "core/recorderformat/SettingsPageCodec.h"
#include "core/testdata/Qn2VodModel.h"

#include <cmath>

namespace RecorderImage {

using namespace SettingsPageCodec;

namespace {

// Identity figures of the simulated unit (hardware revision, firmware, year of manufacture).
constexpr long kIdentity1 = 2;
constexpr long kIdentity2 = 7;
constexpr long kIdentity3 = 2019;

// Integer hash. When setup.atrig is negative, modelParams uses it to draw the trigger position
// from the seed.
std::uint32_t mix(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

} // namespace

Qn2ModelParams modelParams(const RecorderSimulator::Setup& setup) {
    const RecorderSimulator::Shot& shot = setup.shot;
    Qn2ModelParams p;
    p.unitResistance = shot.unitResistanceOhmsPerMetre;
    p.metres = true;
    p.probeLength = shot.probeLengthMetres;
    p.column.clear();
    // The booster is clamped to 0..probe length. A 3 m booster on a 2 m probe becomes 2 m, and the
    // column then holds only that one segment. Without a booster, the column holds one segment at
    // the main VOD.
    const double booster = std::min(std::max(shot.boosterLengthMetres, 0.0), p.probeLength);
    if (booster > 0) {
        p.column.push_back({booster, shot.boosterVodMetresPerSecond});
    }
    if (p.probeLength - booster > 0) {
        p.column.push_back({p.probeLength - booster, shot.vodMetresPerSecond});
    }
    p.startTimeMs = std::isnan(shot.arrivalMs) ? automaticArrivalMs(setup) : shot.arrivalMs;
    p.sampleSpeedHz = setup.sampleSpeedHz;
    p.preTriggerPercent = static_cast<int>(setup.preTriggerPercent);
    p.atrig = setup.atrig >= 0 ? setup.atrig
                               : static_cast<long>(mix(shot.seed + 0x9E3779B9u) %
                                                   static_cast<std::uint32_t>(Qn2VodModel::Words));
    p.noiseLsb = shot.noiseLsb;
    p.seed = shot.seed;
    p.measurement = setup.measurement;
    p.triggerFlags = setup.triggerFlags;
    p.trigLevelRaw = setup.triggerLevelRaw;
    p.breakEdge = setup.breakEdge;
    p.circuit.serialNumber = setup.serialNumber;
    return p;
}

double automaticArrivalMs(const RecorderSimulator::Setup& setup) {
    if (setup.preTriggerPercent < 100) {
        return 0.05;
    }
    // Everything lies before the trigger: the probe is consumed and the reading settles well
    // inside the record.
    const double booster = std::max(setup.shot.boosterLengthMetres, 0.0);
    const double rest = std::max(setup.shot.probeLengthMetres - booster, 0.0);
    // Example: 9 m at 6000 m/s takes 1.5 ms, and a 1 m booster at 3000 m/s adds 0.333 ms. With the
    // 2 ms margin, the arrival is -3.833 ms, before the trigger.
    double burnMs = rest / setup.shot.vodMetresPerSecond * 1000.0;
    if (booster > 0) {
        burnMs += booster / setup.shot.boosterVodMetresPerSecond * 1000.0;
    }
    return -(burnMs + 2.0);
}

RecorderSimulator::Pages encodePages(const Qn2RecorderValues& v) {
    // Every page starts erased (0xFF). Pages 2, 4, 6, 7 and 8 are then zeroed and filled; the rest
    // stay erased.
    RecorderSimulator::Pages pages{};
    for (auto& p : pages) {
        p.fill(0xFF); // erased
    }

    auto& last = pages[2];
    last.fill(0);
    putLong24(&last[0], v.measurement);
    putLong24(&last[4], v.atrig);
    putWord(&last[8], v.dac);
    last[27] = static_cast<std::uint8_t>(v.triggerFlags);

    auto& table = pages[4];
    for (int n = 0; n < 16; ++n) {
        putWord(&table[2 * n], v.vt[static_cast<std::size_t>(n)]);
        putWord(&table[32 + 2 * n], v.vs[static_cast<std::size_t>(n)]);
    }

    auto& rec = pages[RecordingPage];
    rec.fill(0);
    rec[HardwareByte::Offset] = static_cast<std::uint8_t>(v.hardwareSettingsByte());
    rec[31] = static_cast<std::uint8_t>(v.trigLevelRaw);
    // The check byte is computed last, over bytes 0..62, so that bytes 30 and 31 are already set.
    // Computing it earlier would leave a check byte that does not match the page.
    rec[CheckByteOffset] = checkByte(rec.data());

    auto& cal = pages[7];
    cal.fill(0);
    // putBcd keeps only the lowest digits that fit. A year of 2024 fits two bytes, but 123456 in
    // two bytes is stored as 3456.
    putBcd(&cal[0], 2, v.calibYear);
    putBcd(&cal[2], 1, v.calibDay);
    putBcd(&cal[3], 1, v.calibMonth);
    putBcd(&cal[4], 1, v.calibNr);
    putBcd(&cal[5], 2, v.init);
    putBcd(&cal[16], 3, v.rsrf);
    putSignedBcd(&cal[19], 2, v.vf);
    putBcd(&cal[22], 4, v.kvs);
    putBcd(&cal[26], 2, v.rp);
    putBcd(&cal[28], 3, v.kvt);
    putSignedBcd(&cal[31], 3, v.vtf);

    auto& id = pages[8];
    id.fill(0);
    putBcd(&id[0], 1, kIdentity1);
    putBcd(&id[1], 1, kIdentity2);
    putBcd(&id[2], 2, kIdentity3);
    putBcd(&id[16], 3, v.serialNumber);
    return pages;
}

RecorderSimulator::Setup setupOfPages(const RecorderSimulator::Pages& pages) {
    RecorderSimulator::Setup s;
    const auto& last = pages[2];
    // Only fields the settings pages carry are read back. The trigger position, the shot and the
    // other Setup fields keep their defaults.
    s.measurement = long24(last[0], last[1], last[2]);
    s.triggerFlags = last[27];
    const std::uint8_t hw = pages[RecordingPage][HardwareByte::Offset];
    s.sampleSpeedHz = HardwareByte::sampleSpeedHz(HardwareByte::speedCode(hw));
    s.preTriggerPercent = HardwareByte::preTrigPercent(HardwareByte::preTrigCode(hw));
    s.breakEdge = HardwareByte::isBreak(hw);
    s.triggerLevelRaw = pages[RecordingPage][31];
    const auto& id = pages[8];
    s.serialNumber = bcd3(id[16], id[17], id[18]);
    return s;
}

Image record(const RecorderSimulator::Setup& setup) {
    const Qn2VodModel model(modelParams(setup));
    Image image;
    image.values = model.recorder();
    image.values.validate();
    image.pages = encodePages(image.values);
    image.ring = model.ringWords();
    // The converter leaves its two lowest bits undefined; the download must ignore them.
    std::uint32_t x = model.params().seed * 2654435761u + 1u;
    for (auto& w : image.ring) {
        x = x * 1664525u + 1013904223u;
        w = static_cast<std::uint16_t>((w & 0x3FFCu) | (x >> 30));
    }
    return image;
}

} // namespace RecorderImage
