#include "core/compression/DataSetCopy.h"

#include "core/base/Text.h"
#include "core/compression/CompressionProgram.h"

#include "core/base/FileLock.h"
#include "core/base/IniFile.h"
#include "core/base/Messages.h"
#include "core/base/Paths.h"
#include "core/base/Services.h"
#include "core/base/UserFolders.h"
#include "core/base/UserInteraction.h"
#include "core/codec/CmpFormat.h"
#include "core/codec/SampleCodec.h"
#include "core/compression/ChildProcess.h"
#include "core/compression/ExpansionLibrary.h"
#include "core/compression/RegularFiles.h"
#include "core/compression/StagedCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

namespace fs = std::filesystem;

namespace DataSetCopy {

namespace {

const char* const NotSavedText =
    "     Error - Data not saved.  [nl]Disk may be full or unavailable";
const char* const SetExtensions[] = {".qn2", ".plr", ".tvp", ".tv2", ".grd"};
// Room that the staging folder and the compression program's temporary name add to a path.
constexpr std::size_t StagingPathBytes = 64;

enum class Step { Copy, Compress, Expand, Skip };

Step stepFor(const std::string& ext, bool compressNow, bool expandNow) {
    if (compressNow && Text::equalsIgnoringCase(ext, ".raw")) {
        return Step::Compress;
    }
    if (expandNow && Text::equalsIgnoringCase(ext, ".cmp")) {
        return Step::Expand;
    }
    // The expansion makes the copy's raw data file; an expanded source's own one is not copied
    // over it.
    if (expandNow && Text::equalsIgnoringCase(ext, ".raw")) {
        return Step::Skip;
    }
    return Step::Copy;
}

std::string targetExtension(Step step, const std::string& ext) {
    return step == Step::Compress ? ".cmp" : step == Step::Expand ? ".raw" : ext;
}

// A point file's part after the first-period base: ".r07", ".s12", ".t00", ".ml03", ".mv03".
bool isPointFileExtension(const std::string& ext) {
    const auto digits = [&](std::size_t from) {
        return ext.size() == from + 2 && std::isdigit(static_cast<unsigned char>(ext[from])) &&
               std::isdigit(static_cast<unsigned char>(ext[from + 1]));
    };
    if (ext.size() < 2 || ext[0] != '.') {
        return false;
    }
    if (ext[1] == 'r' || ext[1] == 's' || ext[1] == 't') {
        return digits(2);
    }
    return (Text::startsWith(ext, ".ml") || Text::startsWith(ext, ".mv")) && digits(3);
}

// One file of the source set: its path, the part of its name that follows the set's name (the
// copy's file is the new name followed by it) and, for what is not a regular file, why.
struct SourceFile {
    std::string path;
    std::string ext;
    std::string problem;
};

// The set's files, in name order: every file named the set's name or its name + ".*", and its
// point files, which are named from the name up to its first period. Files of another set
// whose name extends this one's ("t.1.qn2" beside "t.qn2") are that set's, not this one's.
std::vector<SourceFile> sourceFiles(const std::string& sourceBase) {
    std::string folder;
    std::string stem;
    Paths::splitFolderAndName(sourceBase, folder, stem);
    const std::string firstStem = stem.substr(0, stem.find('.'));
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> otherSets;
    for (const std::string& name : names) {
        for (const char* ext : SetExtensions) {
            if (Text::endsWithIgnoringCase(name, ext) && Text::startsWith(name, stem + ".")) {
                const std::string base = name.substr(0, name.size() - std::strlen(ext));
                if (base != stem) {
                    otherSets.push_back(base);
                }
            }
        }
    }
    std::vector<SourceFile> found;
    for (const std::string& name : names) {
        std::string ext;
        if (name == stem || Text::startsWith(name, stem + ".")) {
            ext = name.substr(stem.size());
        } else if (firstStem != stem && Text::startsWith(name, firstStem + ".") &&
                   isPointFileExtension(name.substr(firstStem.size()))) {
            ext = name.substr(firstStem.size());
        } else {
            continue;
        }
        if (std::any_of(otherSets.begin(), otherSets.end(), [&](const std::string& other) {
                return name == other || Text::startsWith(name, other + ".");
            })) {
            continue;
        }
        const std::string path = folder + name;
        std::error_code typeEc;
        if (fs::is_directory(path, typeEc)) {
            continue;
        }
        found.push_back({path, ext, RegularFiles::problemOf(path)});
    }
    return found;
}

std::string setFileOfBase(const std::string& sourceBase) {
    for (const char* ext : SetExtensions) {
        if (Paths::fileExists(sourceBase + ext)) {
            return sourceBase + ext;
        }
    }
    return sourceBase + ".qn2";
}

// Why the copy's files cannot have their names in folder, or empty: every name within the file
// system's limit, every path short enough to open, and a compressed data file's path within
// what its expansion accepts.
std::string pathProblem(const std::string& folder, const std::string& newName,
                        const std::vector<std::string>& exts, bool compressedCopy) {
    char resolved[PATH_MAX];
    const std::size_t maxPath = PATH_MAX - 1;
    if (::realpath(folder.c_str(), resolved) == nullptr) {
        return errno == ENAMETOOLONG ? "the path of the folder " + folder + " is longer than the " +
                                           std::to_string(maxPath) + " bytes a path may have"
               : errno == ENOENT || errno == ENOTDIR
                   ? "the folder " + folder + " does not exist"
                   : "the folder " + folder + " cannot be used (" + std::strerror(errno) + ")";
    }
    const std::string canonical = resolved;
    struct stat st {};
    if (::stat(canonical.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return "the folder " + folder + " does not exist";
    }
    const long nameLimit = ::pathconf(canonical.c_str(), _PC_NAME_MAX);
    const std::size_t maxName = nameLimit > 0 ? static_cast<std::size_t>(nameLimit) : NAME_MAX;
    if (canonical.size() + 1 + StagingPathBytes > maxPath) {
        return "the path of the folder " + canonical + " is too long to copy into (" +
               std::to_string(canonical.size()) + " bytes)";
    }
    for (const std::string& ext : exts) {
        const std::string name = newName + ext;
        const std::string path = canonical + "/" + name;
        if (name.size() > maxName) {
            return "the file name " + name + " is longer than the " + std::to_string(maxName) +
                   " bytes a name may have";
        }
        if (path.size() > maxPath) {
            return "the path " + path + " is longer than the " + std::to_string(maxPath) +
                   " bytes a path may have";
        }
        if (compressedCopy && Text::equalsIgnoringCase(ext, ".cmp") &&
            path.size() > ExpansionLibrary::MaxPathBytes) {
            return "the path " + path + " is longer than the " +
                   std::to_string(ExpansionLibrary::MaxPathBytes) +
                   " bytes with which a compressed data file can be opened";
        }
    }
    return {};
}

// The source's data file, checked before anything is written: present, a regular file, and
// for a compressed one, expanding to whole, checksummed data.
std::string dataFileProblem(const std::vector<SourceFile>& files, const std::string& sourceBase,
                            bool sourceCompressed) {
    const char* const ext = sourceCompressed ? ".cmp" : ".raw";
    const auto it = std::find_if(files.begin(), files.end(), [&](const SourceFile& f) {
        return Text::equalsIgnoringCase(f.ext, ext);
    });
    if (it == files.end()) {
        const std::string path = sourceBase + ext;
        std::string problem = RegularFiles::problemOf(path);
        if (problem.empty() || problem == path + " does not exist") {
            problem = "the data file " + path + " does not exist";
        }
        return problem;
    }
    if (!it->problem.empty()) {
        return it->problem;
    }
    std::vector<std::uint8_t> bytes;
    const std::uint64_t limit = CmpFormat::MaxRawSize + (CmpFormat::MaxRawSize >> 10);
    if (std::string problem = RegularFiles::read(it->path, limit, bytes); !problem.empty()) {
        return problem;
    }
    if (sourceCompressed) {
        std::vector<std::uint8_t> raw;
        if (const CmpError e = SampleCodec::expand(bytes.data(), bytes.size(), raw);
            e != CmpError::None) {
            return "the compressed data file " + it->path +
                   " cannot be expanded: " + cmpErrorText(e);
        }
    }
    return {};
}

} // namespace

bool anyTargetFileExists(const std::string& base, const std::string& ext1, const std::string& ext2,
                         const std::string& ext3) {
    return Paths::fileExists(base + ext1) || Paths::fileExists(base + ext2) ||
           Paths::fileExists(base + ext3);
}

std::string sourceBaseOfSet(const std::string& setFile) {
    std::string folder;
    std::string name;
    Paths::splitFolderAndName(setFile, folder, name);
    const auto dot = name.find_last_of('.');
    return folder + (dot == std::string::npos ? name : name.substr(0, dot));
}

std::string fileOfNameAt(const std::string& folder, const std::string& name) {
    const std::string dir = folder.empty() ? "." : Paths::noTrailingBackslash(folder);
    StagedCopy::removeAbandoned(dir);
    std::error_code ec;
    std::vector<std::string> found;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (entry == name || Text::startsWith(entry, name + ".")) {
            found.push_back(dir + "/" + entry);
        }
    }
    std::sort(found.begin(), found.end());
    return found.empty() ? std::string() : found.front();
}

std::vector<std::string> targetFilesOfCopy(bool compress, bool sourceCompressed,
                                           const std::string& sourceBase,
                                           const std::string& newName,
                                           const std::string& targetFolder) {
    const std::string targetBase = Paths::noTrailingBackslash(targetFolder) + "/" + newName;
    const bool compressNow = compress && !sourceCompressed;
    const bool expandNow = sourceCompressed && !compress;
    std::vector<std::string> targets;
    for (const SourceFile& file : sourceFiles(sourceBase)) {
        const Step step = stepFor(file.ext, compressNow, expandNow);
        if (step != Step::Skip) {
            targets.push_back(targetBase + targetExtension(step, file.ext));
        }
    }
    return targets;
}

namespace {

// What staging the files did with the data file.
struct Conversions {
    bool compressedOk = false;
    bool storedUncompressed = false;
    bool expandedOk = false;
};

// Why the new name cannot name a copy in the folder; nothing when it can.
std::optional<std::string> targetProblem(const std::string& newName, const std::string& folder,
                                         const std::string& targetFolder) {
    if (newName.empty() || newName == "." || newName == ".." ||
        newName.find('/') != std::string::npos || newName.find('\0') != std::string::npos) {
        return "the name \"" + newName + "\" cannot name a file";
    }
    std::error_code dirEc;
    if (!fs::is_directory(folder.empty() ? "/" : folder, dirEc)) {
        return "the folder " + targetFolder + " does not exist";
    }
    // Never overwrite, and never adopt: a point or graph file of the new name left in the
    // folder would become part of the copy.
    if (const std::string existing = fileOfNameAt(folder, newName); !existing.empty()) {
        return existing + " exists already";
    }
    return std::nullopt;
}

// Stages every file of the copy under its new name, the data file compressed or expanded as
// asked; the cause (possibly empty) when a file cannot be staged.
std::optional<std::string> stageFiles(const std::vector<SourceFile>& files, StagedCopy& staged,
                                      const std::string& newName, bool compressNow, bool expandNow,
                                      Conversions& done) {
    UserInteraction& ui = userInteraction();
    int count = 0;
    for (const SourceFile& file : files) {
        ++count;
        ui.setBottomMessage("Copying file " + std::to_string(count));
        const Step step = stepFor(file.ext, compressNow, expandNow);
        const std::string finalName = newName + targetExtension(step, file.ext);
        switch (step) {
        case Step::Skip:
            break;
        case Step::Compress: {
            ui.setBottomMessage("Copying files - Compressing data file");
            ui.processEvents();
            const CompressionProgram::Conversion run = CompressionProgram::convertByProgram(
                file.path, staged.stage(finalName, "data.cmp"));
            done.compressedOk = run.ok;
            if (run.notStarted) {
                // As the message says: the data file goes along uncompressed.
                Messages::showTitledMessage("  Message", CompressionProgram::TooDeepText);
                staged.unstage(finalName);
                const std::string raw = staged.stage(newName + file.ext, "data.raw");
                if (const std::string problem = RegularFiles::copy(file.path, raw);
                    !problem.empty()) {
                    return problem;
                }
                done.storedUncompressed = true;
            } else if (!done.compressedOk) {
                return run.cause;
            }
            break;
        }
        case Step::Expand: {
            const CompressionProgram::Conversion run = CompressionProgram::convertByProgram(
                file.path, staged.stage(finalName, "data.raw"));
            done.expandedOk = run.ok;
            if (!done.expandedOk) {
                return run.cause;
            }
            break;
        }
        case Step::Copy: {
            const std::string target =
                staged.stage(finalName, "f" + std::to_string(count) + ".part");
            if (const std::string problem = RegularFiles::copy(file.path, target);
                !problem.empty()) {
                return problem;
            }
            break;
        }
        }
        ui.processEvents();
    }
    return std::nullopt;
}

// Says in the staged set file how its data file is stored now; the cause when it cannot.
std::optional<std::string> markDataFile(StagedCopy& staged, const std::string& folder,
                                        const std::string& targetSetName, bool compressNow,
                                        bool expandNow, const Conversions& done) {
    std::string stagedSet = staged.stagedPathOf(targetSetName);
    if (stagedSet.empty() && (compressNow || expandNow)) {
        stagedSet = staged.stage(targetSetName, "set.qn2");
    }
    const auto flag = [&](const char* key, const char* value) {
        return IniFile::writeValue(stagedSet, "settings", key, value);
    };
    const std::string setNotWritten = folder + "/" + targetSetName + " could not be written";
    if (compressNow) {
        if (done.storedUncompressed) {
            if (!flag("RawFileCompressed", "F")) {
                return setNotWritten;
            }
        } else if (!done.compressedOk || !flag("RawFileCompressed", "T") ||
                   // The copy has only the compressed file: its first opening must expand it.
                   !flag("CmpToRawDone", "F")) {
            return setNotWritten;
        }
    }
    if (expandNow && (!done.expandedOk || !flag("RawFileCompressed", "F"))) {
        return setNotWritten;
    }
    return std::nullopt;
}

} // namespace

bool copyDataSetFiles(bool compress, bool sourceCompressed, const std::string& sourceBase,
                      const std::string& newName, const std::string& targetFolder,
                      const std::function<void()>& showIntroBox) {
    UserInteraction& ui = userInteraction();
    const std::string folder = Paths::noTrailingBackslash(targetFolder);
    const std::string targetSetName = newName + ".qn2";
    const bool compressNow = compress && !sourceCompressed;
    const bool expandNow = sourceCompressed && !compress;
    std::optional<StagedCopy> staged;

    // By value: the cause may belong to the staged copy that is taken away first.
    const auto fail = [&](std::string cause) {
        // Nothing of a failed copy stays: its files were only ever in the staging folder.
        staged.reset();
        ui.setBottomMessage("");
        Messages::showTitledMessage("  Warning", std::string(NotSavedText) +
                                                     (cause.empty() ? "" : "[nl]" + cause));
        if (showIntroBox) {
            showIntroBox();
        }
        return false;
    };

    try {
        if (const auto problem = targetProblem(newName, folder, targetFolder)) {
            return fail(*problem);
        }
        // The source as it is between two edits: writers hold its lock exclusively.
        const FileLock sourceLock(setFileOfBase(sourceBase), FileLock::Mode::Shared);
        const std::vector<SourceFile> files = sourceFiles(sourceBase);
        std::vector<std::string> exts{".qn2", ".raw", ".cmp"};
        for (const SourceFile& file : files) {
            if (!file.problem.empty()) {
                return fail(file.problem);
            }
            exts.push_back(targetExtension(stepFor(file.ext, compressNow, expandNow), file.ext));
        }
        if (const std::string problem =
                pathProblem(folder, newName, exts, compressNow || (compress && sourceCompressed));
            !problem.empty()) {
            return fail(problem);
        }
        if (const std::string problem = dataFileProblem(files, sourceBase, sourceCompressed);
            !problem.empty()) {
            return fail(problem);
        }

        staged.emplace(folder);
        if (!staged->ok()) {
            return fail(staged->cause());
        }
        Conversions done;
        if (const auto problem =
                stageFiles(files, *staged, newName, compressNow, expandNow, done)) {
            return fail(*problem);
        }
        if (const auto problem =
                markDataFile(*staged, folder, targetSetName, compressNow, expandNow, done)) {
            return fail(*problem);
        }
        std::string cause;
        if (!staged->commit(targetSetName, cause)) {
            return fail(cause);
        }
        staged.reset();
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    ui.setBottomMessage("");
    Messages::showMessage(std::string(32, ' ') + "Copying Finished" + std::string(34, ' '));
    if (showIntroBox) {
        showIntroBox();
    }
    return true;
}

} // namespace DataSetCopy
