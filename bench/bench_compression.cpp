// The codec of compressed data files against xz (preset 9 extreme, as `xz -9e`) and zstd
// (level 19 and level 3) on the same raw data files: the demo data sets and model tests with
// 0.5 to 3 steps of converter noise. Counters: bytes = compressed size, ratio = raw / compressed.
// Targets for a 2 MiB raw file: at least 5 % smaller than xz -9e, compression under 100 ms,
// expansion under 10 ms.
#include "core/codec/SampleCodec.h"
#include "core/testdata/Qn2TestData.h"

#include <benchmark/benchmark.h>
#include <lzma.h>
#include <zstd.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// state.range(0) indexes cases(), so a case's place in that list is its benchmark argument.
struct Case {
    const char* name;
    Qn2ModelParams params;
};

// Without other arguments the column has the two segments shown and no spikes. Spikes, when asked
// for, come from the same seed as the noise.
Qn2ModelParams params(double noise,
                      std::vector<ColumnSegment> column = {{0.5, 5200.0}, {5.5, 6100.0}},
                      int spikes = 0, std::uint32_t seed = 1) {
    Qn2ModelParams p;
    p.noiseLsb = noise;
    p.column = std::move(column);
    p.seed = seed;
    if (spikes > 0) {
        p.spikes = Qn2TestData::randomSpikes(spikes, seed);
    }
    return p;
}

Qn2ModelParams feet() {
    Qn2ModelParams p = params(0.7, {{20, 21000}});
    p.metres = false;
    p.probeLength = 20;
    p.unitResistance = 3.3;
    return p;
}

const std::vector<Case>& cases() {
    // Built once. The order of the entries fixes each case's index, and so the label of its
    // results.
    static const std::vector<Case> all{
        {"Demo_Emulsion_6100", params(0.7)},
        {"Demo_ANFO_3800", params(1.5, {{6, 3800}})},
        {"Demo_Feet_21000", feet()},
        {"Demo_Spikes_7000", params(0.7, {{6, 7000}}, 40, 7)},
        {"noise_0.5", params(0.5)},
        {"noise_1", params(1.0)},
        {"noise_2", params(2.0)},
        {"noise_3", params(3.0)},
    };
    return all;
}

const Bytes& raw(int index) {
    // Each case's data is generated once per process and shared by every benchmark. References
    // into a std::map stay valid as more entries are added.
    static std::map<int, Bytes> made;
    auto it = made.find(index);
    if (it == made.end()) {
        const auto data =
            Qn2TestData::makeTestData(cases()[static_cast<std::size_t>(index)].params);
        Bytes b;
        // Each 16-bit sample becomes two bytes, low byte first, so n samples give 2n bytes.
        for (std::uint16_t v : data.samples) {
            b.push_back(static_cast<std::uint8_t>(v));
            b.push_back(static_cast<std::uint8_t>(v >> 8));
        }
        it = made.emplace(index, std::move(b)).first;
    }
    return it->second;
}

void report(benchmark::State& state, const Bytes& in, std::size_t packed) {
    state.counters["bytes"] = static_cast<double>(packed);
    // For example, 2,097,152 raw bytes packed into 400,000 give a ratio of about 5.24.
    state.counters["ratio"] = static_cast<double>(in.size()) / static_cast<double>(packed);
    // Throughput counts raw bytes for compression and expansion alike.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
    state.SetLabel(cases()[static_cast<std::size_t>(state.range(0))].name);
}

Bytes xz(const Bytes& in) {
    // The buffer is sized to the worst-case bound, so encoding cannot run out of room. It is cut
    // to pos afterwards.
    Bytes out(lzma_stream_buffer_bound(in.size()));
    std::size_t pos = 0;
    if (lzma_easy_buffer_encode(9 | LZMA_PRESET_EXTREME, LZMA_CHECK_CRC64, nullptr, in.data(),
                                in.size(), out.data(), &pos, out.size()) != LZMA_OK) {
        throw std::runtime_error("xz failed");
    }
    out.resize(pos);
    return out;
}

Bytes zstd(const Bytes& in, int level) {
    Bytes out(ZSTD_compressBound(in.size()));
    // The return value is the compressed size and is used to shrink the buffer.
    out.resize(ZSTD_compress(out.data(), out.size(), in.data(), in.size(), level));
    return out;
}

void BM_Codec_Compress(benchmark::State& state) {
    const Bytes& in = raw(static_cast<int>(state.range(0)));
    std::size_t n = 0;
    for (auto _ : state) {
        n = SampleCodec::compress(in.data(), in.size()).size();
    }
    report(state, in, n);
}

void BM_Codec_Expand(benchmark::State& state) {
    const Bytes& in = raw(static_cast<int>(state.range(0)));
    // Compressed once, outside the timed loop, so only expansion is measured.
    const Bytes packed = SampleCodec::compress(in.data(), in.size());
    for (auto _ : state) {
        // A new buffer each time, as the expansion of a file takes one.
        Bytes out;
        // Output of the wrong length counts as a failure too.
        if (SampleCodec::expand(packed.data(), packed.size(), out) != CmpError::None ||
            out.size() != in.size()) {
            state.SkipWithError("expansion failed");
            break;
        }
    }
    report(state, in, packed.size());
}

void BM_Xz9e_Compress(benchmark::State& state) {
    const Bytes& in = raw(static_cast<int>(state.range(0)));
    std::size_t n = 0;
    for (auto _ : state) {
        n = xz(in).size();
    }
    report(state, in, n);
}

void BM_Xz9e_Expand(benchmark::State& state) {
    const Bytes& in = raw(static_cast<int>(state.range(0)));
    const Bytes packed = xz(in);
    // Unlike the codec case, xz and zstd decode into one buffer allocated before the loop.
    Bytes out(in.size());
    for (auto _ : state) {
        // No memory limit for the decoder, and flags 0.
        std::uint64_t limit = UINT64_MAX;
        std::size_t inPos = 0;
        std::size_t outPos = 0;
        if (lzma_stream_buffer_decode(&limit, 0, nullptr, packed.data(), &inPos, packed.size(),
                                      out.data(), &outPos, out.size()) != LZMA_OK) {
            state.SkipWithError("xz expansion failed");
            break;
        }
        // Keeps the decoded output from being optimized away.
        benchmark::DoNotOptimize(out.data());
    }
    report(state, in, packed.size());
}

void BM_Zstd19_Compress(benchmark::State& state) {
    const Bytes& in = raw(static_cast<int>(state.range(0)));
    std::size_t n = 0;
    for (auto _ : state) {
        n = zstd(in, 19).size();
    }
    report(state, in, n);
}

void BM_Zstd3_Compress(benchmark::State& state) {
    const Bytes& in = raw(static_cast<int>(state.range(0)));
    std::size_t n = 0;
    for (auto _ : state) {
        n = zstd(in, 3).size();
    }
    report(state, in, n);
}

void BM_Zstd19_Expand(benchmark::State& state) {
    const Bytes& in = raw(static_cast<int>(state.range(0)));
    const Bytes packed = zstd(in, 19);
    Bytes out(in.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            ZSTD_decompress(out.data(), out.size(), packed.data(), packed.size()));
    }
    report(state, in, packed.size());
}

void allCases(benchmark::internal::Benchmark* b) {
    // One run per case, with its index as the argument; times are shown in milliseconds.
    for (int i = 0; i < static_cast<int>(cases().size()); ++i) {
        b->Arg(i);
    }
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_Codec_Compress)->Apply(allCases);
BENCHMARK(BM_Codec_Expand)->Apply(allCases);
// xz compression runs a single iteration per case.
BENCHMARK(BM_Xz9e_Compress)->Apply(allCases)->Iterations(1);
BENCHMARK(BM_Xz9e_Expand)->Apply(allCases);
// zstd level 19 compression also runs a single iteration per case.
BENCHMARK(BM_Zstd19_Compress)->Apply(allCases)->Iterations(1);
BENCHMARK(BM_Zstd19_Expand)->Apply(allCases);
BENCHMARK(BM_Zstd3_Compress)->Apply(allCases);
