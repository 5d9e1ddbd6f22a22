/*
 * Runs the simulated recorder on plain files in a folder. connect prepares a session: it builds a
 * default folder when pages.bin is absent, or records a new test when recorder.ini is armed.
 * writePage accepts only page 6 with a correct check byte, stores it and arms the folder, so the
 * next connect records with the new settings. readPage and readMemory serve the stored pages and
 * ring memory; the memory comes in 100 steps, with the pause and break-off point read from
 * recorder.ini. Folder-building helpers throw NumberedError, while the device operations answer
 * Result codes.
 */
#include "core/recordersim/RecorderSimulator.h"

#include "core/base/ErrorSource.h"
#include "core/base/FileSystem.h"
#include "core/base/IniFile.h"
#include "core/base/NumberedError.h"
#include "core/base/SettingsValues.h"
#include "core/rawdata/RawFileWriter.h"
#include "core/recorderformat/HardwareByte.h"
#include "core/recordersim/RecorderImage.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace RecorderSimulator {

namespace {

const char* const kShot = "Shot";
const char* const kSim = "Simulator";
constexpr long kPagesBytes = SettingsPageCodec::NrPages * SettingsPageCodec::PageBytes;
constexpr long kMemoryBytes = RingWords * 2;

std::string file(const std::string& folder, const char* name) {
    return (fs::path(folder) / name).string();
}

std::string description(const std::string& folder) {
    return file(folder, DescriptionFile);
}

// The classic locale keeps the decimal separator '.' whatever the process locale is. Precision 10
// gives ten significant digits, so 1/3 is written as 0.3333333333.
std::string number(double v) {
    std::ostringstream os;
    os.imbue(std::locale::classic());
    os.precision(10);
    os << v;
    return os.str();
}

// The default is used both when the key is absent and when parseDoubleCheckFound finds no number
// in the value.
double readDouble(const std::string& ini, const char* section, const char* key, double def) {
    const auto v = IniFile::readValue(ini, section, key);
    if (!v) {
        return def;
    }
    double d = 0;
    bool found = false;
    SettingsValues::parseDoubleCheckFound(*v, d, found);
    return found ? d : def;
}

void writeOrThrow(const std::string& ini, const char* section, const char* key,
                  const std::string& value) {
    if (!IniFile::writeValue(ini, section, key, value)) {
        throw NumberedError(ErrorNumber::SimulatorFolderNotWritten, ErrorSource::RecorderSimulator,
                            "Cannot write " + ini);
    }
}

// Writes the shot and the simulator options. Armed is set to F, so the next connect serves this
// folder's test unchanged. ArrivalMs is written as auto when it is NaN.
void writeDescription(const std::string& folder, const Setup& s) {
    const std::string ini = description(folder);
    writeOrThrow(ini, kShot, "VOD", number(s.shot.vodMetresPerSecond));
    writeOrThrow(ini, kShot, "ProbeLength", number(s.shot.probeLengthMetres));
    writeOrThrow(ini, kShot, "UnitResistance", number(s.shot.unitResistanceOhmsPerMetre));
    writeOrThrow(ini, kShot, "BoosterLength", number(s.shot.boosterLengthMetres));
    writeOrThrow(ini, kShot, "BoosterVOD", number(s.shot.boosterVodMetresPerSecond));
    writeOrThrow(ini, kShot, "ArrivalMs",
                 std::isnan(s.shot.arrivalMs) ? "auto" : number(s.shot.arrivalMs));
    writeOrThrow(ini, kShot, "Noise", number(s.shot.noiseLsb));
    writeOrThrow(ini, kShot, "Seed", std::to_string(s.shot.seed));
    writeOrThrow(ini, kSim, "FailDownloadAtPercent", std::to_string(s.failDownloadAtPercent));
    writeOrThrow(ini, kSim, "TransferMilliseconds", std::to_string(s.transferMilliseconds));
    writeOrThrow(ini, kSim, "Armed", "F");
}

// Any key that is absent or unreadable keeps the Shot default, so a hand-edited recorder.ini needs
// only the figures it changes.
Shot readShot(const std::string& folder) {
    const std::string ini = description(folder);
    Shot s;
    s.vodMetresPerSecond = readDouble(ini, kShot, "VOD", s.vodMetresPerSecond);
    s.probeLengthMetres = readDouble(ini, kShot, "ProbeLength", s.probeLengthMetres);
    s.unitResistanceOhmsPerMetre =
        readDouble(ini, kShot, "UnitResistance", s.unitResistanceOhmsPerMetre);
    s.boosterLengthMetres = readDouble(ini, kShot, "BoosterLength", s.boosterLengthMetres);
    s.boosterVodMetresPerSecond = readDouble(ini, kShot, "BoosterVOD", s.boosterVodMetresPerSecond);
    s.arrivalMs = readDouble(ini, kShot, "ArrivalMs", s.arrivalMs);
    s.noiseLsb = readDouble(ini, kShot, "Noise", s.noiseLsb);
    s.seed = static_cast<std::uint32_t>(IniFile::readInt(ini, kShot, "Seed", s.seed));
    return s;
}

void writeImage(const std::string& folder, const RecorderImage::Image& image) {
    writePages(folder, image.pages);
    writeMemory(folder, image.ring);
}

} // namespace

std::string folder() {
    const char* env = std::getenv("QUENLO2_SIMULATOR");
    if (env != nullptr && *env != '\0') {
        return env;
    }
    std::string base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // XDG_DATA_HOME counts only when it is an absolute path. Without HOME, the base becomes
    // /.local/share.
    if (xdg != nullptr && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home != nullptr ? home : "") + "/.local/share";
    }
    return base + "/quenlo2-simulator";
}

namespace {

// True when the pages file holds all len bytes at offset; they are then in out.
bool readPagesBytes(const std::string& folder, long offset, long len, std::uint8_t* out) {
    // A pages.bin shorter than offset+len gives a count below len and reads as missing.
    return fileSystem().readAt(file(folder, PagesFile), offset, out,
                               static_cast<std::size_t>(len)) == len;
}

} // namespace

bool readPages(const std::string& folder, Pages& pages) {
    return readPagesBytes(folder, 0, kPagesBytes, pages.data()->data());
}

void writePages(const std::string& folder, const Pages& pages) {
    if (!RawFileWriter::writeBytes(file(folder, PagesFile), pages.data(), kPagesBytes)) {
        throw NumberedError(ErrorNumber::SimulatorFolderNotWritten, ErrorSource::RecorderSimulator,
                            "Cannot write " + file(folder, PagesFile));
    }
}

void writeMemory(const std::string& folder, const std::vector<std::uint16_t>& ring) {
    if (static_cast<long>(ring.size()) != RingWords ||
        !RawFileWriter::writeWords(file(folder, MemoryFile), ring.data(), ring.size())) {
        throw NumberedError(ErrorNumber::SimulatorFolderNotWritten, ErrorSource::RecorderSimulator,
                            "Cannot write " + file(folder, MemoryFile));
    }
}

void makeFolder(const std::string& folder, const Setup& setup) {
    // The test is recorded before the folder is touched, so parameters the model rejects throw
    // without creating or changing any file.
    const RecorderImage::Image image = RecorderImage::record(setup);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) {
        throw NumberedError(ErrorNumber::SimulatorFolderNotWritten, ErrorSource::RecorderSimulator,
                            "Cannot create the folder " + folder);
    }
    // The description first: a folder holding pages is taken as complete.
    writeDescription(folder, setup);
    writeImage(folder, image);
}

void recordNextTest(const std::string& folder) {
    Pages pages{};
    if (!readPages(folder, pages)) {
        throw NumberedError(ErrorNumber::SimulatorPagesMissing, ErrorSource::RecorderSimulator,
                            "Settings pages missing in " + folder);
    }
    // The settings come from the stored pages, so a page-6 write since the last test takes effect
    // here. The shot comes from recorder.ini.
    Setup setup = RecorderImage::setupOfPages(pages);
    setup.shot = readShot(folder);
    setup.measurement += 1;
    setup.atrig = -1;
    // A new shot: the same physics, fresh noise and trigger position.
    setup.shot.seed = setup.shot.seed * 1103515245u + static_cast<std::uint32_t>(setup.measurement);
    writeImage(folder, RecorderImage::record(setup));
    // The folder is disarmed only after the new test is written. A throw before this leaves it
    // armed, so the next connect tries again.
    writeOrThrow(description(folder), kSim, "Armed", "F");
}

void setFailDownloadAtPercent(const std::string& folder, int percent) {
    writeOrThrow(description(folder), kSim, "FailDownloadAtPercent",
                 std::to_string(percent < 0 ? -1 : percent));
}

bool connect(const std::string& folder) {
    // An empty folder name or the NoRecorder value means no recorder is connected.
    if (folder.empty() || folder == NoRecorder) {
        return false;
    }
    std::error_code ec;
    try {
        // A missing pages.bin makes a default folder. An existing folder is re-recorded only when
        // armed; otherwise its current test is served as it is.
        if (!fs::exists(file(folder, PagesFile), ec)) {
            makeFolder(folder, Setup{});
        } else if (SettingsValues::iniSettingTrue(description(folder), kSim, "Armed")) {
            recordNextTest(folder);
        }
    } catch (const NumberedError&) {
        // A folder that cannot be made is a recorder that does not answer; one whose test
        // cannot be recorded keeps the test it holds.
        return fs::exists(file(folder, PagesFile), ec);
    }
    return true;
}

long readPage(const std::string& folder, long page, std::uint8_t* buffer64) {
    if (page < 0 || page >= SettingsPageCodec::NrPages) {
        return BadPage;
    }
    Page p{};
    // Page n starts at byte n*64, so page 6 occupies bytes 384..447. The page is read into a local
    // buffer, so buffer64 stays untouched when the read fails.
    if (!readPagesBytes(folder, page * SettingsPageCodec::PageBytes, SettingsPageCodec::PageBytes,
                        p.data())) {
        return PageMissing;
    }
    std::copy(p.begin(), p.end(), buffer64);
    return Ok;
}

long writePage(const std::string& folder, long page, const std::uint8_t* buffer64) {
    if (page < 0 || page >= SettingsPageCodec::NrPages) {
        return BadPage;
    }
    if (page != SettingsPageCodec::RecordingPage) {
        return PageReadOnly;
    }
    // The check byte is recomputed over bytes 0..62 of the caller's buffer. A mismatch refuses the
    // write before the folder is read.
    if (buffer64[SettingsPageCodec::CheckByteOffset] != SettingsPageCodec::checkByte(buffer64)) {
        return WriteRefused;
    }
    // All 33 pages are read and written back whole, with only page 6 replaced.
    Pages pages{};
    if (!readPages(folder, pages)) {
        return PageMissing;
    }
    std::copy(buffer64, buffer64 + SettingsPageCodec::PageBytes, pages[page].begin());
    try {
        writePages(folder, pages);
        // Arming follows the stored pages, so the next connect records a test with the new page-6
        // settings.
        writeOrThrow(description(folder), kSim, "Armed", "T");
    } catch (const NumberedError&) {
        return FolderNotWritten;
    }
    return Ok;
}

long readMemory(const std::string& folder, std::int16_t* ring,
                const std::function<void(int)>& progress) {
    const std::string ini = description(folder);
    // The options are read on every call, so setFailDownloadAtPercent takes effect at the next
    // download.
    const long failAt = IniFile::readInt(ini, kSim, "FailDownloadAtPercent", -1);
    const long transferMs = IniFile::readInt(ini, kSim, "TransferMilliseconds", 0);
    std::ifstream in(file(folder, MemoryFile), std::ios::binary);
    std::error_code ec;
    // memory.bin must hold exactly RingWords*2 = 2,097,152 bytes. A missing file or any other size
    // gives MemoryMissing before any progress is reported.
    if (!in || static_cast<long>(fs::file_size(file(folder, MemoryFile), ec)) != kMemoryBytes) {
        return MemoryMissing;
    }
    const auto report = [&progress](int pct) {
        if (progress) {
            progress(pct);
        }
    };
    // The pause is transferMs*10 microseconds per step, so the 100 steps take about transferMs in
    // total. For example, 500 gives 5 ms steps and about half a second overall.
    const auto pause = std::chrono::microseconds(transferMs > 0 ? transferMs * 10 : 0);
    report(0);
    // With failAt 0 the transfer breaks off after the 0 report, with nothing read. With failAt 37
    // it breaks off after report(37), with the first 37 % of ring filled.
    if (failAt == 0) {
        return TransferFailed;
    }
    long done = 0;
    for (int pct = 1; pct <= 100; ++pct) {
        // Each step's end is computed from the start, so rounding does not pile up. Step 1 ends at
        // word 10485 and step 100 at 1048576, so the last step takes whatever remains.
        const long upTo = RingWords * pct / 100;
        in.read(reinterpret_cast<char*>(ring + done), (upTo - done) * 2);
        if (in.gcount() != (upTo - done) * 2) {
            return MemoryMissing;
        }
#if !(defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
        // memory.bin is little-endian, so on other hosts each word read is byte-swapped in place.
        for (long i = done; i < upTo; ++i) {
            const auto w = static_cast<std::uint16_t>(ring[i]);
            ring[i] = static_cast<std::int16_t>((w >> 8) | (w << 8));
        }
#endif
        done = upTo;
        if (pause.count() > 0) {
            std::this_thread::sleep_for(pause);
        }
        report(pct);
        if (pct == failAt) {
            return TransferFailed;
        }
    }
    return Ok;
}

} // namespace RecorderSimulator
