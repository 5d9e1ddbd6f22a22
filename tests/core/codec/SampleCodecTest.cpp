#include "core/codec/SampleCodec.h"
#include "core/codec/CmpFormat.h"
#include "tests/core/codec/CmpSamples.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

Bytes words(std::size_t n, const std::function<std::uint16_t(std::size_t)>& f) {
    Bytes b;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint16_t v = f(i);
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    return b;
}

struct RoundTripCase {
    const char* name;
    std::function<Bytes()> make;
};

// Every kind of file a data folder may hold comes back byte for byte.
TEST(SampleCodec, EveryInputComesBackUnchanged) {
    const RoundTripCase cases[] = {
        {"empty", [] { return Bytes{}; }},
        {"one byte", [] { return Bytes{0x5A}; }},
        {"shorter than the settings block", [] { return randomBytes(575, 1); }},
        {"exactly the settings block", [] { return randomBytes(576, 2); }},
        {"settings block and an odd byte", [] { return randomBytes(577, 3); }},
        {"random bytes, odd length", [] { return randomBytes(2 * 65536 + 901, 4); }},
        {"words with the high bits set",
         [] {
             return words(70000,
                          [](std::size_t i) { return std::uint16_t(0xC123 + i % 7 * 0x1111); });
         }},
        {"all ones",
         [] { return words(70000, [](std::size_t) { return std::uint16_t(0xFFFF); }); }},
        {"samples jumping over the whole range",
         [] {
             return words(70000, [](std::size_t i) { return std::uint16_t(i % 2 ? 4095 : 0); });
         }},
        {"a settings block with bit 14, then samples",
         [] {
             return words(100000, [](std::size_t i) {
                 return std::uint16_t(i < 288 ? 0x4000 | (i * 37 % 4096) : 2000 + i % 3);
             });
         }},
        {"one high word inside samples",
         [] {
             return words(200000,
                          [](std::size_t i) { return std::uint16_t(i == 150000 ? 0x8000 : 1234); });
         }},
        {"model test, noise 0.5", [] { return modelRawFile(0.5); }},
        {"model test, odd byte appended",
         [] {
             Bytes b = modelRawFile(1.0, 3);
             b.push_back(7);
             return b;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes raw = c.make();
        const Bytes packed = SampleCodec::compress(raw.data(), raw.size());
        Bytes back{1, 2, 3};
        ASSERT_EQ(SampleCodec::expand(packed.data(), packed.size(), back), CmpError::None);
        EXPECT_EQ(back, raw);
        // Nothing grows by more than the header and the chunk headers.
        EXPECT_LE(packed.size(),
                  raw.size() + CmpFormat::HeaderSize + 5 * (3 + raw.size() / 131072));
    }
}

// A file written by the first release of the codec (kept in the tree, never rewritten) still
// expands to its raw bytes: every predictor, escapes, zstd chunks and stored bytes.
TEST(SampleCodec, FilesOfTheFirstCodecStillExpand) {
    const Bytes packed = readFile(QN2_CMP_FIXTURES "/every_coding_path_v1.cmp");
    ASSERT_EQ(packed.size(), 23372u);
    Bytes back;
    ASSERT_EQ(SampleCodec::expand(packed.data(), packed.size(), back), CmpError::None);
    EXPECT_EQ(back, everyCodingPathFile());
}

// The zstd contexts are kept from one file to the next: what a file compresses to must not
// depend on what was compressed before it (a fresh thread starts with fresh contexts).
TEST(SampleCodec, CompressionDoesNotDependOnTheFilesBefore) {
    const Bytes files[] = {randomBytes(5000, 3), modelRawFile(0.7), randomBytes(300, 4),
                           everyCodingPathFile(), randomBytes(70000, 5)};
    std::vector<Bytes> fresh;
    for (const Bytes& f : files) {
        std::thread([&] { fresh.push_back(SampleCodec::compress(f.data(), f.size())); }).join();
    }
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < std::size(files); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(SampleCodec::compress(files[i].data(), files[i].size()), fresh[i]);
            Bytes back;
            ASSERT_EQ(SampleCodec::expand(fresh[i].data(), fresh[i].size(), back), CmpError::None);
            EXPECT_EQ(back, files[i]);
        }
    }
}

// The predictor and the residual coder do what a general-purpose compressor cannot: a test at
// a converter noise of one step takes a little over two bits a sample.
TEST(SampleCodec, RecordingsShrinkToTheirNoise) {
    const struct {
        double noise;
        double maxBitsPerSample;
    } cases[] = {{0.5, 1.5}, {1.0, 2.3}, {3.0, 3.9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.noise);
        const Bytes raw = modelRawFile(c.noise);
        const Bytes packed = SampleCodec::compress(raw.data(), raw.size());
        EXPECT_LT(8.0 * double(packed.size()) / double(raw.size() / 2), c.maxBitsPerSample);
    }
}

// A damaged or forged file is refused with its reason, and nothing comes out of it.
TEST(SampleCodec, BadFilesAreRefusedWithTheirReason) {
    const Bytes raw = modelRawFile(0.7);
    const Bytes good = SampleCodec::compress(raw.data(), raw.size());
    const auto with = [&](const std::function<void(Bytes&)>& change) {
        Bytes b = good;
        change(b);
        return b;
    };
    const struct {
        const char* name;
        Bytes file;
        CmpError expected;
    } cases[] = {
        {"empty", {}, CmpError::NotCompressed},
        {"random bytes", randomBytes(5000, 9), CmpError::NotCompressed},
        {"a raw data file", raw, CmpError::NotCompressed},
        {"header only, cut", Bytes(good.begin(), good.begin() + 20), CmpError::Truncated},
        {"cut after the header", Bytes(good.begin(), good.begin() + 32), CmpError::Truncated},
        {"cut in the middle", Bytes(good.begin(), good.begin() + long(good.size() / 2)),
         CmpError::Truncated},
        {"last byte missing", Bytes(good.begin(), good.end() - 1), CmpError::Truncated},
        {"a byte too many", with([](Bytes& b) { b.push_back(0); }), CmpError::Corrupt},
        {"claims 4 GiB", with([](Bytes& b) {
             b[16] = 0;
             b[17] = 0;
             b[18] = 0;
             b[19] = 0;
             b[20] = 1;
         }),
         CmpError::TooLarge},
        {"claims one byte less", with([](Bytes& b) { --b[16]; }), CmpError::Truncated},
        {"newer version", with([](Bytes& b) { b[8] = 2; }), CmpError::UnsupportedVersion},
        {"checksum changed", with([](Bytes& b) { b[12] ^= 0x01; }), CmpError::ChecksumMismatch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out{1};
        const CmpError e = SampleCodec::expand(c.file.data(), c.file.size(), out);
        EXPECT_EQ(e, c.expected) << cmpErrorText(e);
        EXPECT_TRUE(out.empty());
    }
}

// Whatever byte of a small file is damaged, the expansion either refuses it or gives exactly
// the file that was compressed: never different data.
TEST(SampleCodec, NoDamagedByteGivesWrongData) {
    Bytes raw = randomBytes(600, 5);
    const Bytes samples =
        words(3000, [](std::size_t i) { return std::uint16_t(1800 + (i * 7919 % 5)); });
    raw.insert(raw.end(), samples.begin(), samples.end());
    const Bytes good = SampleCodec::compress(raw.data(), raw.size());
    for (std::size_t i = 0; i < good.size(); ++i) {
        for (std::uint8_t flip : {0x01, 0x80}) {
            Bytes bad = good;
            bad[i] ^= flip;
            Bytes out;
            if (SampleCodec::expand(bad.data(), bad.size(), out) == CmpError::None) {
                ASSERT_EQ(out, raw) << "byte " << i;
            }
        }
    }
}

} // namespace
