// Arbitrary bytes as a compressed data file, expanded in memory: the expansion must refuse
// them or give data whose own compression expands back to them. The same bytes as a raw data
// file must survive compression and expansion unchanged (the codec is lossless for any input).
#include "core/codec/SampleCodec.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> raw;
    if (SampleCodec::expand(data, size, raw) == CmpError::None) {
        const std::vector<std::uint8_t> again = SampleCodec::compress(raw.data(), raw.size());
        std::vector<std::uint8_t> back;
        if (SampleCodec::expand(again.data(), again.size(), back) != CmpError::None ||
            back != raw) {
            std::abort();
        }
    }
    const std::vector<std::uint8_t> packed = SampleCodec::compress(data, size);
    std::vector<std::uint8_t> back;
    if (SampleCodec::expand(packed.data(), packed.size(), back) != CmpError::None ||
        back != std::vector<std::uint8_t>(data, data + size)) {
        std::abort();
    }
    return 0;
}
