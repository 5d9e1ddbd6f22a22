/*
 * Drives an external compression program through section "Compression" of the configuration file.
 * The code writes source, target and pessimistic Done/Error flags there, spawns the program with
 * the configuration path as its only argument, then polls for "Done" while window events run. It
 * also copies every file of a data set (all files named by the base plus an extension) under a new
 * name, turning ".raw" into ".cmp" or the reverse through that same runProgram. CopyDataSetFiles
 * refuses to start when any target exists, records each file as it begins it so a failure can
 * remove them, and finally writes the compression flags into the new ".qn2" file. The program path
 * and the wait limit are module-level state that the setters change.
 */
#include "compression/Compress_Vista.h"

#include "settings/File_Utils.h"
#include "settings/GeneralUtils.h"
#include "settings/IniFile.h"
#include "settings/UserInteraction.h"
#include "settings/ZandorIni_Utils.h"
#include "settings/iniFunctions.h"
#include "settings/mlUtils.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

// Passed to posix_spawn so the program inherits this process's environment.
extern char** environ;

namespace fs = std::filesystem;

namespace Compress_Vista {

namespace {

const char* const Section = "Compression";
const char* const TooDeepText =
    "There were too many subdirectories in the data file name to allow compression.\r\n"
    "The data file has been stored in an uncompressed format.\r\n"
    "To compress the data, try using the 'data' subdirectory of Pellam.";
const char* const NotSavedText =
    "     Error - Data not saved.  [nl]Disk may be full or unavailable";

// When non-empty, this path takes priority over the search in sCompressionProgram.
std::string programOverride;
// The deadline for one run in runProgram, counted from the spawn.
int waitLimitMs = 60000;

// NotStarted keeps a missing or unspawnable program apart from a run that failed, so
// CopyDataSetFiles can fall back to a plain copy.
enum class Run { Converted, Failed, NotStarted };

bool sameTextIgnoringCase(const std::string& a, const char* b) {
    const std::string e(b);
    // The sizes are compared first, which keeps the three-iterator std::equal inside e.
    return a.size() == e.size() && std::equal(a.begin(), a.end(), e.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

bool fileSizeIsZero(const std::string& path) {
    std::error_code ec;
    // A missing path, a non-regular file or a size error all give false. On error, file_size
    // returns uintmax_t(-1), which is not 0.
    return fs::is_regular_file(path, ec) && fs::file_size(path, ec) == 0 && !ec;
}

// Reaps the child; stops it first when it is still running.
void stopAndReap(pid_t pid) {
    int status = 0;
    // WNOHANG returns 0 only while the child still runs, and only then is it killed and waited
    // for. Otherwise it is already reaped, or waitpid failed, and nothing more is done.
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

// One run of the compression program over source -> target.
Run runProgram(const std::string& source, const std::string& target) {
    std::error_code existsEc;
    // symlink_status counts even a dangling link as existing. madeTarget is true only when nothing
    // at all was at target.
    const bool madeTarget = !fs::exists(fs::symlink_status(target, existsEc));
    // The placeholder makes target exist, so sShortPathName below returns it rather than an empty
    // string.
    MakeFileIfMissing(target);
    userInteraction().processEvents();
    // Only an empty file this run made is taken away again; anything else is left alone.
    const auto dropPlaceholder = [&] {
        if (madeTarget && fileSizeIsZero(target)) {
            std::error_code ec;
            fs::remove(target, ec);
        }
    };

    const std::string config = ZandorIni_Utils::sConfigFileName();
    // sShortPathName is empty for a missing path, so a missing source fails the run here.
    const std::string src = sShortPathName(source);
    const std::string tgt = sShortPathName(target);
    // "Error" starts as failure, so that a program that never writes it cannot report success;
    // a configuration file that cannot be written stops the run before it starts.
    const bool written = IniFile::writeValue(config, Section, "Done", "False") &&
                         IniFile::writeValue(config, Section, "Error", "True") &&
                         IniFile::writeValue(config, Section, "source", src) &&
                         IniFile::writeValue(config, Section, "target", tgt);
    if (!written || src.empty() || tgt.empty()) {
        dropPlaceholder();
        return Run::Failed;
    }

    const std::string program = sCompressionProgram();
    if (program.empty() || ::access(program.c_str(), X_OK) != 0) {
        dropPlaceholder();
        return Run::NotStarted;
    }
    // posix_spawn needs writable char* arguments, so the strings are copied into local buffers.
    std::string arg0 = program;
    std::string arg1 = config;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        dropPlaceholder();
        return Run::NotStarted;
    }

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitLimitMs);
    bool done = false;
    // Polls every 10 ms. The loop ends when "Done" is seen, when the child exits (pid is then
    // cleared because it is already reaped), or at the deadline.
    for (;;) {
        userInteraction().processEvents();
        if (ZandorIni_Utils::bConfigSettingTrue(Section, "Done")) {
            done = true;
            break;
        }
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            // Gone: what it wrote before leaving is all there will be.
            done = ZandorIni_Utils::bConfigSettingTrue(Section, "Done");
            pid = 0;
            break;
        }
        if (Clock::now() >= deadline) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A nonzero pid means the child has not been reaped: "Done" appeared while it ran, or the wait
    // timed out.
    if (pid != 0) {
        if (done) {
            // It writes "Done" last and leaves; give it a moment before stopping it.
            const auto grace = Clock::now() + std::chrono::seconds(5);
            int status = 0;
            while (::waitpid(pid, &status, WNOHANG) == 0 && Clock::now() < grace) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        stopAndReap(pid);
    }
    // Success needs "Done", and "Error" no longer true. Example: a program that sets Done but
    // leaves Error at its preset "True" fails.
    const bool ok = done && !ZandorIni_Utils::bConfigSettingTrue(Section, "Error");
    if (!ok) {
        dropPlaceholder();
    }
    return ok ? Run::Converted : Run::Failed;
}

// Lists the regular files in the base's folder whose names are the stem itself or the stem
// followed by '.'. For stem "set1", "set1.raw" and "set1.a.b" match but "set10.raw" does not. A
// directory error simply ends the listing. Sorting gives one order for both TargetFilesOfCopy and
// CopyDataSetFiles.
std::vector<std::string> sourceFiles(const std::string& sourceBase) {
    std::string folder;
    std::string stem;
    File_Utils::SplitFolderAndName(sourceBase, folder, stem);
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code typeEc;
        if (it->is_regular_file(typeEc) && name.compare(0, stem.size(), stem) == 0 &&
            (name.size() == stem.size() || name[stem.size()] == '.')) {
            found.push_back(name);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

enum class Step { Copy, Compress, Expand, Skip };

// Extensions are compared without case, so ".RAW" with compressNow gives Compress.
Step stepFor(const std::string& ext, bool compressNow, bool expandNow) {
    if (compressNow && sameTextIgnoringCase(ext, ".raw")) {
        return Step::Compress;
    }
    if (expandNow && sameTextIgnoringCase(ext, ".cmp")) {
        return Step::Expand;
    }
    // The expansion makes the copy's raw data file; an expanded source's own one is not copied
    // over it.
    if (expandNow && sameTextIgnoringCase(ext, ".raw")) {
        return Step::Skip;
    }
    return Step::Copy;
}

std::string targetExtension(Step step, const std::string& ext) {
    // Copy keeps the source's extension unchanged.
    return step == Step::Compress ? ".cmp" : step == Step::Expand ? ".raw" : ext;
}

} // namespace

bool bAnyTargetFileExists(const std::string& base, const std::string& ext1, const std::string& ext2,
                          const std::string& ext3) {
    return mlUtils::bFileExists(base + ext1) || mlUtils::bFileExists(base + ext2) ||
           mlUtils::bFileExists(base + ext3);
}

std::string sShortPathName(const std::string& path) {
    std::error_code ec;
    // Empty both for an empty path and for a missing file.
    return !path.empty() && fs::exists(path, ec) ? path : std::string();
}

void MakeFileIfMissing(const std::string& path) {
    // Append mode creates a missing file without truncating an existing one.
    std::ofstream(path, std::ios::binary | std::ios::app).close();
}

bool bCompressByProgram(const std::string& source, const std::string& target) {
    // A conversion in place is refused before any file is touched.
    if (source == target) {
        return false;
    }
    switch (runProgram(source, target)) {
    case Run::Converted:
        return true;
    case Run::NotStarted:
        // Only NotStarted shows a message; Failed returns false silently.
        GeneralUtils::ShowTitledMessage("  Message", TooDeepText);
        return false;
    case Run::Failed:
        break;
    }
    return false;
}

bool bExpandByProgram(const std::string& source, const std::string& target) {
    if (source == target) {
        return false;
    }
    return runProgram(source, target) == Run::Converted;
}

std::vector<std::string> TargetFilesOfCopy(bool compress, bool sourceCompressed,
                                           const std::string& sourceBase,
                                           const std::string& newName,
                                           const std::string& targetFolder) {
    const std::string targetBase = mlUtils::sNoTrailingBackslash(targetFolder) + "/" + newName;
    // At most one of these holds. When compress already matches the source's state, both are false
    // and every file is copied as it is.
    const bool compressNow = compress && !sourceCompressed;
    const bool expandNow = sourceCompressed && !compress;
    std::vector<std::string> targets;
    for (const std::string& name : sourceFiles(sourceBase)) {
        const std::string ext = File_Utils::sExtensionFromFirstDot(name);
        const Step step = stepFor(ext, compressNow, expandNow);
        if (step != Step::Skip) {
            targets.push_back(targetBase + targetExtension(step, ext));
        }
    }
    return targets;
}

bool CopyDataSetFiles(bool compress, bool sourceCompressed, const std::string& sourceBase,
                      const std::string& newName, const std::string& targetFolder,
                      const std::function<void()>& showIntroBox) {
    UserInteraction& ui = userInteraction();
    const std::string targetBase = mlUtils::sNoTrailingBackslash(targetFolder) + "/" + newName;
    const std::string targetSet = targetBase + ".qn2";
    const bool compressNow = compress && !sourceCompressed;
    const bool expandNow = sourceCompressed && !compress;
    std::vector<std::string> written;

    // Removes what this copy wrote, clears the progress line, warns, runs the intro box and
    // returns false.
    const auto fail = [&] {
        // Only files this copy made are taken away: a half copy must not pass for a data set.
        for (const std::string& f : written) {
            std::error_code ec;
            fs::remove(f, ec);
        }
        ui.setBottomMessage("");
        GeneralUtils::ShowTitledMessage("  Warning", NotSavedText);
        if (showIntroBox) {
            showIntroBox();
        }
        return false;
    };

    // Never overwrite: every file the copy may write must be new, the data file in both forms
    // included (an uncompressed copy is the fallback of a compression).
    std::vector<std::string> targets =
        TargetFilesOfCopy(compress, sourceCompressed, sourceBase, newName, targetFolder);
    // The ".qn2" file is checked too, because the flags are written into it at the end.
    targets.push_back(targetSet);
    targets.push_back(targetBase + ".raw");
    targets.push_back(targetBase + ".cmp");
    if (std::any_of(targets.begin(), targets.end(), [](const std::string& f) {
            std::error_code ec;
            return fs::exists(fs::symlink_status(f, ec));
        })) {
        return fail();
    }

    bool compressedOk = false;
    bool storedUncompressed = false;
    bool expandedOk = false;
    try {
        int count = 0;
        // The same sorted listing that TargetFilesOfCopy used, so the checked targets match the
        // ones written.
        for (const std::string& name : sourceFiles(sourceBase)) {
            ++count;
            ui.setBottomMessage("Copying file " + std::to_string(count));
            const std::string ext = File_Utils::sExtensionFromFirstDot(name);
            // Each source is rebuilt as the base plus the name's extension, taken from its first
            // dot.
            const std::string source = sourceBase + ext;
            const Step step = stepFor(ext, compressNow, expandNow);
            const std::string target = targetBase + targetExtension(step, ext);
            switch (step) {
            case Step::Skip:
                break;
            case Step::Compress: {
                ui.setBottomMessage("Copying files - Compressing data file");
                ui.processEvents();
                // Recorded before the run, because runProgram removes only an empty placeholder; a
                // partly written target is left for fail to remove.
                written.push_back(target);
                const Run run = runProgram(source, target);
                compressedOk = run == Run::Converted;
                if (run == Run::NotStarted) {
                    // As the message says: the data file goes along uncompressed.
                    GeneralUtils::ShowTitledMessage("  Message", TooDeepText);
                    const std::string raw = targetBase + ext;
                    written.push_back(raw);
                    // copy_options::none makes copy_file throw when the file exists or the copy
                    // fails; the catch below then calls fail.
                    fs::copy_file(source, raw, fs::copy_options::none);
                    storedUncompressed = true;
                }
                break;
            }
            case Step::Expand:
                written.push_back(target);
                // bExpandByProgram treats NotStarted as plain failure and shows no message.
                expandedOk = bExpandByProgram(source, target);
                break;
            case Step::Copy:
                written.push_back(target);
                fs::copy_file(source, target, fs::copy_options::none);
                break;
            }
            ui.processEvents();
        }
        // If no ".raw" file was listed, compressedOk stays false and the copy fails.
        if (compressNow) {
            if (storedUncompressed) {
                if (!IniFile::writeValue(targetSet, "settings", "RawFileCompressed", "F")) {
                    return fail();
                }
            } else if (!compressedOk ||
                       !IniFile::writeValue(targetSet, "settings", "RawFileCompressed", "T") ||
                       // The copy has only the compressed file: its first opening must expand it.
                       !IniFile::writeValue(targetSet, "settings", "CmpToRawDone", "F")) {
                return fail();
            }
        }
        // Likewise, a source without a ".cmp" file leaves expandedOk false.
        if (expandNow && (!expandedOk ||
                          !IniFile::writeValue(targetSet, "settings", "RawFileCompressed", "F"))) {
            return fail();
        }
    } catch (const std::exception&) {
        return fail();
    }
    ui.setBottomMessage("");
    // Pads the text with 32 spaces before it and 34 after.
    mlUtils::ShowMessage(std::string(32, ' ') + "Copying Finished" + std::string(34, ' '));
    if (showIntroBox) {
        showIntroBox();
    }
    return true;
}

std::string sCompressionProgram() {
    if (!programOverride.empty()) {
        return programOverride;
    }
    // A variable that is set but empty is ignored.
    if (const char* env = std::getenv("QN2_EXPANDV"); env != nullptr && *env != '\0') {
        return env;
    }
    const std::string here = mlUtils::sProgramFolder() + "expandv";
    if (::access(here.c_str(), X_OK) == 0) {
        return here;
    }
    // The qn2 tool lives one folder below the windowed program in a build tree.
    const std::string parent =
        fs::path(mlUtils::sProgramFolder()).parent_path().parent_path().string() + "/expandv";
    // When neither path is executable, the program-folder path is still returned; runProgram's
    // access check then reports NotStarted.
    return ::access(parent.c_str(), X_OK) == 0 ? parent : here;
}

void SetCompressionProgram(const std::string& path) {
    programOverride = path;
}

// The value is not checked. With zero or less, the deadline has already passed at the first check,
// so runProgram polls only once.
void SetProgramWaitLimit(int milliseconds) {
    waitLimitMs = milliseconds;
}

} // namespace Compress_Vista
