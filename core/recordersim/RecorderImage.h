#pragma once

#include "core/recordersim/SimulatorSetup.h"
#include "core/testdata/Qn2ModelParams.h"
#include "core/testdata/Qn2RecorderValues.h"

#include <cstdint>
#include <vector>

// A simulated recorder's content after one test: its settings pages and ring memory, made by
// the physical test-data model.
namespace RecorderImage {

struct Image {
    RecorderSimulator::Pages pages{};
    std::vector<std::uint16_t> ring;
    Qn2RecorderValues values;
};

// The test-data model's parameters for the setup's shot (trigger position drawn when -1).
Qn2ModelParams modelParams(const RecorderSimulator::Setup& setup);
// Records the shot of the setup. Throws NumberedError 5 ("Test Data Model") for parameters the
// model or the page encodings cannot take.
Image record(const RecorderSimulator::Setup& setup);
// The settings pages holding the recorder's values (pages without settings erased, 0xFF).
RecorderSimulator::Pages encodePages(const Qn2RecorderValues& values);
// What the pages say about the recorder and its recording settings (shot left at defaults).
RecorderSimulator::Setup setupOfPages(const RecorderSimulator::Pages& pages);
// The detonation's arrival at the probe used when the shot leaves it open: just after the
// trigger, or, with every sample before the trigger, early enough to lie wholly in the record.
double automaticArrivalMs(const RecorderSimulator::Setup& setup);

} // namespace RecorderImage
