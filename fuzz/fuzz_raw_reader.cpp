// Arbitrary bytes as a raw data file, opened through the settings block and the sample reader
// with a small set file whose channel count and offset keys come from the input's first bytes.
// Every sample inside the reported bounds must answer its word's low 14 bits through each
// accessor; every read outside must raise error 9, never touch memory outside the data. An
// error costs a throw, so each input asks two of the reads outside (chosen by its first and
// sixth bytes) and every read inside.
#include "core/base/MemoryFiles.h"
#include "core/base/NumberedError.h"
#include "core/base/SetFile.h"
#include "core/rawdata/RawDataOrder.h"
#include "core/rawdata/RawFileSettings.h"
#include "core/rawdata/RawSampleReader.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr std::size_t kHeader = 6;

void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

template <typename F> void expectError9(F f) {
    try {
        f();
    } catch (const NumberedError& e) {
        check(e.number() == 9 && e.source() == "Map File");
        return;
    }
    std::abort();
}

// The reads outside the data have fixed places: per channel (at most 5) 8 places times 3
// accessors, then 2 bulk copies; then 3 for the reader as a whole.
constexpr long kPlacesPerChannel = 8 * 3 + 2;
constexpr long kProbePlaces = 5 * kPlacesPerChannel + 3;

// The two places whose reads outside this input asks.
struct Probes {
    long first;
    long second;
    bool asks(long place) const { return place == first || place == second; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The files live in memory: the readers run without the disk.
    static MemoryFiles& files = MemoryFiles::installMounted("/qn2-fuzz-memory/");
    static const std::string stem = "/qn2-fuzz-memory/raw";
    static const std::string rawPath = stem + ".raw";
    static const std::string setPath = stem + ".qn2";
    if (size < kHeader) {
        return 0;
    }
    const int channels = 1 + data[0] % 5;
    const auto signedByte = [&](std::size_t i) {
        return static_cast<int>(static_cast<std::int8_t>(data[i]));
    };
    {
        std::ostringstream set;
        set << "[settings]\r\nNrChannels=" << channels << "\r\n";
        const std::uint8_t present = data[5];
        if (present & 1) {
            set << "OFL=" << (data[1] % 2) << "\r\n";
        }
        if (present & 2) {
            set << "CableCV=" << signedByte(2) << "\r\n";
        }
        if (present & 4) {
            set << "NumPtsDownloaded=" << signedByte(3) * 4099 << "\r\n";
        }
        if (present & 8) {
            set << "ASTOP Channel=" << signedByte(4) << "\r\n";
        }
        files.open(setPath) = set.str();
    }
    const std::uint8_t* raw = data + kHeader;
    const std::size_t rawSize = size - kHeader;
    files.open(rawPath).assign(reinterpret_cast<const char*>(raw), rawSize);

    RawFileSettings rfs;
    check(rfs.initDataFileName(rawPath));
    for (int s = 1; s <= 9; ++s) {
        const long v = rfs.nthSetting(s);
        check(v >= 0 && v <= 2147483647L);
    }
    bool found = false;
    double ohms = -1;
    rfs.plmUnitResPerMetre(found, ohms);
    check(found == (rfs.nthSetting(1) != 0));

    // Byte 0 gives the channel count modulo 5 and byte 5's low four bits the keys present: the
    // rest of them choose the places.
    const long pick = static_cast<long>(data[0] / 5) * 16 + (data[5] >> 4);
    const Probes probes{pick % kProbePlaces, (pick + kProbePlaces / 2) % kProbePlaces};

    SetFile set;
    set.setUp(setPath);
    RawSampleReader reader;
    try {
        reader.initMapFileAndRead(set, rawPath, channels, rfs, true);
    } catch (const NumberedError& e) {
        check(e.number() == 3152 && rawSize < 4);
        expectError9([&] { reader.getNthIntAfterSetup(1); });
        return 0;
    }
    const long words = static_cast<long>(rawSize / 2);
    check(reader.wordCount() == words && reader.inMemory());
    check(reader.samplesPerChannel() == words / channels);
    const auto word = [&](long i) {
        const long j = i == 0 ? 1 : i; // word 0 answers word 1 in memory
        return static_cast<std::uint16_t>((raw[2 * j] | raw[2 * j + 1] << 8) & 0x3FFF);
    };

    const long offsetWords = reader.channel1Offset() / 2;
    std::vector<std::uint16_t> bulk;
    for (int m = 1; m <= channels; ++m) {
        const long readable = reader.readableSamples(m);
        check(readable >= 0 && readable <= words);
        reader.setupGetInteger(m);
        bulk.assign(static_cast<std::size_t>(readable), 0);
        reader.copyChannelSamples(1, readable, bulk.data());
        for (long n = 1; n <= readable; ++n) {
            const std::uint16_t expected = word((n - 1) * channels + offsetWords + (m - 1));
            check(reader.getNthIntMthChannelPlm(n, m) == expected);
            check(reader.getNthIntAfterSetup(n) == expected);
            check(bulk[static_cast<std::size_t>(n - 1)] == expected);
        }
        // Around the bounds and far past them, readable or not as the layout says.
        long place = (m - 1) * kPlacesPerChannel;
        for (const long n :
             {readable + 1, readable + 2, 0L, -1L, LONG_MIN, LONG_MAX, words + 1, words + 200}) {
            const long long index =
                (n < 1 || n > words + 200) ? -1 : (n - 1LL) * channels + offsetWords + (m - 1);
            std::uint16_t one = 0;
            if (index >= 0 && index < words) {
                check(reader.getNthIntMthChannelPlm(n, m) == word(static_cast<long>(index)));
                check(reader.getNthIntAfterSetup(n) == word(static_cast<long>(index)));
                reader.copyChannelSamples(n, 1, &one);
                check(one == word(static_cast<long>(index)));
            } else {
                if (probes.asks(place)) {
                    expectError9([&] { reader.getNthIntMthChannelPlm(n, m); });
                }
                if (probes.asks(place + 1)) {
                    expectError9([&] { reader.getNthIntAfterSetup(n); });
                }
                if (probes.asks(place + 2)) {
                    expectError9([&] { reader.copyChannelSamples(n, 1, &one); });
                }
            }
            place += 3;
        }
        std::uint16_t two[2] = {};
        if (readable >= 1 && probes.asks(place)) {
            expectError9([&] { reader.copyChannelSamples(readable, 2, two); });
        }
        if (probes.asks(place + 1)) {
            expectError9([&] { reader.copyChannelSamples(1, -1, two); });
        }
    }
    const long last = 5 * kPlacesPerChannel;
    if (probes.asks(last)) {
        expectError9([&] { reader.getNthIntMthChannelPlm(1, 0); });
    }
    if (probes.asks(last + 1)) {
        expectError9([&] { reader.getNthIntMthChannelPlm(1, channels + 1); });
    }
    if (probes.asks(last + 2)) {
        expectError9([&] { reader.setupGetInteger(channels + 1); });
    }
    check(!reader.unMapFile());

    // The ring position of any file word stays inside the ring.
    if (rawSize >= 12) {
        long v[3];
        for (int i = 0; i < 3; ++i) {
            std::uint32_t u = 0;
            for (int b = 0; b < 4; ++b) {
                u = u << 8 | raw[4 * i + b];
            }
            v[i] = static_cast<long>(static_cast<std::int32_t>(u));
        }
        const long k = RawDataOrder::ringIndexOfFileWord(v[0], v[1], v[2]);
        check(k >= 0 && k < RawDataOrder::RingWords);
    }
    return 0;
}
