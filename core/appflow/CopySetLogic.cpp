#include "core/appflow/CopySetLogic.h"

#include "core/base/Messages.h"
#include "core/base/NumberFormat.h"
#include "core/base/Paths.h"
#include "core/base/Services.h"
#include "core/base/UserInteraction.h"
#include "core/compression/DataSetCopy.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

void CopySetLogic::setFileBoxForCopy(const std::string& setName) {
    // The set's whole name: a set named t.1.qn2 is copied with its files t.1.*, not t.*.
    sourceBase_ = DataSetCopy::sourceBaseOfSet(setName);
    sourceCompressed_ = Paths::fileExists(sourceBase_ + ".cmp");
}

std::string CopySetLogic::compressedCaption() const {
    return sourceCompressed_ ? "Compressed" : "Uncompressed";
}

std::string CopySetLogic::proposedName() const {
    // Up to the first period, as the name box takes no period.
    return Paths::baseBeforeFirstDot(Paths::fileNameOnly(sourceBase_)) + "_copy";
}

std::string CopySetLogic::setNameCaption() const {
    return Paths::fileNameOnly(sourceBase_) + ".*  ";
}

std::string CopySetLogic::freeSpaceText(const std::string& folder) {
    std::error_code ec;
    const fs::space_info space = fs::space(folder, ec);
    if (ec || space.available == static_cast<std::uintmax_t>(-1)) {
        return "unknown";
    }
    const double mb = static_cast<double>(space.available / (1024 * 1024));
    return Paths::noTrailingBackslash(folder) + ": " + formatNumber(mb, "#0") + " MB free";
}

bool CopySetLogic::nameKeyAllowed(int key) {
    return (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z') || (key >= '0' && key <= '9') ||
           key == 8 || key == '-' || key == '_' || key == '&' || key == '+';
}

std::string CopySetLogic::nameFromFile(const std::string& fileName) {
    return fileName.substr(0, fileName.find('.'));
}

bool CopySetLogic::enterInEmptyName(const std::string& name) {
    if (!name.empty()) {
        return false;
    }
    Messages::showTitledMessage("Empty file name", "File name must have more than one character.");
    return true;
}

CopySetLogic::SaveResult CopySetLogic::save(const std::string& folder, const std::string& name,
                                            bool compress,
                                            const std::function<void()>& closeAllSets,
                                            const std::function<void()>& showIntroBox) const {
    if (name.empty()) {
        return SaveResult::Nothing;
    }
    // The key filter keeps other characters out of the box, but not pasted text: a blank or a
    // "/" must not reach the file names.
    if (!std::all_of(name.begin(), name.end(),
                     [](unsigned char c) { return c != 8 && nameKeyAllowed(c); })) {
        Messages::showTitledMessage("  Message", "Please choose another file");
        return SaveResult::Refused;
    }
    const std::string targetBase = Paths::noTrailingBackslash(folder) + "/" + name;
    // Besides the set and data files, any file of the name: a point file left there by an
    // earlier copy would be adopted by this one.
    if (DataSetCopy::anyTargetFileExists(targetBase, ".qn2", ".raw", ".cmp") ||
        !DataSetCopy::fileOfNameAt(folder, name).empty()) {
        Messages::showTitledMessage("  Message", "Please choose another file");
        return SaveResult::Refused;
    }
    if (closeAllSets) {
        closeAllSets();
    }
    userInteraction().processEvents();
    return DataSetCopy::copyDataSetFiles(compress, sourceCompressed_, sourceBase_, name, folder,
                                         showIntroBox)
               ? SaveResult::Copied
               : SaveResult::Failed;
}
