#include "core/compression/CompressionProgram.h"

#include "core/base/FileLock.h"
#include "core/base/IniFile.h"
#include "core/base/Messages.h"
#include "core/base/Paths.h"
#include "core/base/Services.h"
#include "core/base/Text.h"
#include "core/base/UserFolders.h"
#include "core/base/UserInteraction.h"
#include "core/codec/CmpFormat.h"
#include "core/codec/SampleCodec.h"
#include "core/compression/ChildProcess.h"
#include "core/compression/RegularFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace CompressionProgram {

const char* const TooDeepText =
    "There were too many subdirectories in the data file name to allow compression.\r\n"
    "The data file has been stored in an uncompressed format.\r\n"
    "To compress the data, try using the 'data' subdirectory of Pellam.";

namespace {

enum class Run { Converted, Failed, NotStarted };

Conversion outcome(Run run, const std::string& cause) {
    return {run == Run::Converted, cause, run == Run::NotStarted};
}

const char* const Section = "Compression";

bool fileSizeIsZero(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec) && fs::file_size(path, ec) == 0 && !ec;
}

// The compression program's own words for why it failed: one of the codec's reasons when it
// gave one, else its last line.
std::string programReason(const std::string& output) {
    for (int e = 1; e <= static_cast<int>(CmpError::BadArguments); ++e) {
        const char* text = cmpErrorText(static_cast<CmpError>(e));
        if (output.find(text) != std::string::npos) {
            return text;
        }
    }
    std::string line = output;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    line = line.substr(line.find_last_of('\n') + 1);
    return line;
}

// Empty when target holds exactly the data of source: a compressed target expands to the
// source's bytes, an expanded one equals the source's expansion.
std::string verifyConversion(const std::string& source, const std::string& target) {
    const bool compressing = Text::endsWithIgnoringCase(target, ".cmp");
    const std::uint64_t cmpLimit = CmpFormat::MaxRawSize + (CmpFormat::MaxRawSize >> 10);
    std::vector<std::uint8_t> raw;
    std::vector<std::uint8_t> packed;
    std::string problem =
        RegularFiles::read(compressing ? source : target, CmpFormat::MaxRawSize, raw);
    if (problem.empty()) {
        problem = RegularFiles::read(compressing ? target : source, cmpLimit, packed);
    }
    if (!problem.empty()) {
        return problem;
    }
    std::vector<std::uint8_t> expanded;
    if (const CmpError e = SampleCodec::expand(packed.data(), packed.size(), expanded);
        e != CmpError::None) {
        return (compressing ? "the compressed file made from " + source : source) +
               " cannot be expanded: " + cmpErrorText(e);
    }
    if (expanded != raw) {
        return compressing ? "the compressed file made from " + source + " does not hold its data"
                           : "the raw data file made from " + source + " does not hold its data";
    }
    return {};
}

// Waits for the program to write "Done" or to end; answers whether "Done" was seen.
bool waitForDone(ChildProcess& child, bool& ended) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(services().compressionWaitMs);
    ended = false;
    for (;;) {
        userInteraction().processEvents();
        if (UserFolders::configSettingTrue(Section, "Done")) {
            break;
        }
        if (child.hasEnded()) {
            // Gone: what it wrote before leaving is all there will be.
            ended = true;
            return UserFolders::configSettingTrue(Section, "Done");
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // It writes "Done" last and leaves; give it a moment before stopping it.
    const auto grace = Clock::now() + std::chrono::seconds(5);
    while (!(ended = child.hasEnded()) && Clock::now() < grace) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// One run of the compression program over source -> target.
Conversion runProgram(const std::string& source, const std::string& target) {
    struct stat st {};
    const bool madeTarget = ::lstat(target.c_str(), &st) != 0 && errno == ENOENT;
    if (!madeTarget && !S_ISREG(st.st_mode)) {
        return outcome(Run::Failed, RegularFiles::problemOf(target));
    }
    makeFileIfMissing(target);
    userInteraction().processEvents();
    // Only a file this run made is taken away again; anything else is left alone.
    const auto failed = [&](Run run, const std::string& cause) {
        if (madeTarget) {
            std::error_code ec;
            if (fileSizeIsZero(target) || run == Run::Failed) {
                fs::remove(target, ec);
            }
        }
        return outcome(run, cause);
    };

    const std::string config = UserFolders::configFileName();
    const std::string src = shortPathName(source);
    const std::string tgt = shortPathName(target);
    if (src.empty()) {
        return failed(Run::Failed, RegularFiles::problemOf(source));
    }
    if (tgt.empty()) {
        return failed(Run::Failed, target + " cannot be written");
    }
    const std::string program = compressionProgram();
    if (program.empty() || ::access(program.c_str(), X_OK) != 0) {
        return failed(Run::NotStarted, "the compression program " + program + " was not found");
    }

    bool done = false;
    bool ended = false;
    bool error = true;
    std::string output;
    {
        // One conversion at a time through the exchange, across processes, until the program
        // has ended and its result has been read.
        const FileLock exchange(config);
        // "Error" starts as failure, so that a program that never writes it cannot report
        // success; a configuration file that cannot be written stops the run before it starts.
        const bool written = IniFile::writeValue(config, Section, "Done", "False") &&
                             IniFile::writeValue(config, Section, "Error", "True") &&
                             IniFile::writeValue(config, Section, "source", src) &&
                             IniFile::writeValue(config, Section, "target", tgt);
        if (!written) {
            return failed(Run::Failed,
                          "the program configuration file " + config + " cannot be written");
        }
        ChildProcess child;
        std::string why;
        if (!child.start(program, {config}, why)) {
            return failed(Run::NotStarted, "the compression program " + program + ": " + why);
        }
        done = waitForDone(child, ended);
        if (!ended) {
            child.stop();
        }
        error = UserFolders::configSettingTrue(Section, "Error");
        output = child.errorOutput();
    }
    if (!done) {
        const std::string reason = programReason(output);
        return failed(Run::Failed,
                      (ended ? "the compression program ended without finishing the conversion"
                             : "the compression program did not finish within " +
                                   std::to_string(services().compressionWaitMs / 1000) + " s") +
                          (reason.empty() ? "" : ": " + reason));
    }
    if (error) {
        const std::string reason = programReason(output);
        return failed(Run::Failed, "the compression program could not convert " + source +
                                       (reason.empty() ? "" : ": " + reason));
    }
    if (const std::string wrong = verifyConversion(source, target); !wrong.empty()) {
        return failed(Run::Failed, wrong);
    }
    return outcome(Run::Converted, {});
}

} // namespace

std::string shortPathName(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::exists(path, ec) ? path : std::string();
}

void makeFileIfMissing(const std::string& path) {
    // Never blocks: a FIFO without a reader fails to open at once.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd >= 0) {
        ::close(fd);
    }
}

Conversion convertByProgram(const std::string& source, const std::string& target) {
    if (source == target) {
        return {false, "the source and the target are the same file", false};
    }
    return runProgram(source, target);
}

bool compressByProgram(const std::string& source, const std::string& target) {
    if (source == target) {
        return false;
    }
    const Conversion run = runProgram(source, target);
    if (run.notStarted) {
        Messages::showTitledMessage("  Message", TooDeepText);
    }
    return run.ok;
}

bool expandByProgram(const std::string& source, const std::string& target) {
    return convertByProgram(source, target).ok;
}

std::string compressionProgram() {
    if (const std::string& chosen = services().compressionProgram; !chosen.empty()) {
        return chosen;
    }
    if (const char* env = std::getenv("QN2_EXPANDV"); env != nullptr && *env != '\0') {
        return env;
    }
    return Paths::programFolder() + "expandv";
}

} // namespace CompressionProgram
