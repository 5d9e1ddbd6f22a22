// qn2 copy: the copy-set dialog's "&save Data" on the command line, and the expansion step
// that every command runs before it opens a compressed data set.
#include "core/commandline/CommandSupport.h"
#include "core/compression/DataSetCopy.h"
#include "core/base/Paths.h"
#include "core/base/UnattendedInteraction.h"
#include "core/base/Messages.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

namespace {

// Reports go to the terminal as they come: the final report on standard output, warnings
// and the progress line on standard error.
class CopyInteraction final : public UnattendedInteraction {
public:
    // Text is trimmed of spaces at both ends before printing. A title of exactly "  Warning", with
    // two leading spaces, sends it to standard error through printError; any other title sends it
    // to standard output. Text made only of spaces becomes empty: find_first_not_of gives npos, so
    // the first erase clears everything, and npos + 1 wraps to 0 for a harmless second erase.
    void showMessage(const std::string& title, const std::string& text) override {
        std::string trimmed = text;
        trimmed.erase(0, trimmed.find_first_not_of(' '));
        trimmed.erase(trimmed.find_last_not_of(' ') + 1);
        if (title == "  Warning") {
            printError(withLineFeeds(trimmed));
        } else {
            std::cout << withLineFeeds(trimmed) << "\n";
        }
    }
};

// The name box's keys: letters, digits, "-", "_", "&" and "+".
bool validName(const std::string& name) {
    // An empty name is refused. Each character is widened to unsigned char before isalnum, because
    // a negative char value is not a valid argument to it.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) != 0 || c == '-' || c == '_' || c == '&' || c == '+';
    });
}

struct CopyOptions {
    std::string set;
    std::string folder;
    std::string name;
    bool compress = false;
};

// The checks run from cheapest to costliest. The name is checked alone first, giving BadUsage;
// then the set file and the target folder; then clashes at the target, each giving Failed. Nothing
// is copied until all of them pass.
int copySet(const CopyOptions& o) {
    if (!validName(o.name)) {
        throw CommandError{ExitCode::BadUsage,
                           "--name takes letters, digits, \"-\", \"_\", \"&\" and \"+\" only: " +
                               o.name};
    }
    if (!Paths::fileExists(o.set)) {
        throw CommandError{ExitCode::Failed, "File not found. " + o.set};
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(o.folder, ec)) {
        throw CommandError{ExitCode::Failed, "the folder " + o.folder + " does not exist"};
    }
    const std::string sourceBase = DataSetCopy::sourceBaseOfSet(o.set);
    // The source counts as compressed when a ".cmp" file sits beside its base name, and that
    // decides how copyDataSetFiles reads it.
    const bool sourceCompressed = Paths::fileExists(sourceBase + ".cmp");
    const std::string targetBase = Paths::noTrailingBackslash(o.folder) + "/" + o.name;
    // Any of the three extensions already present under the new base blocks the copy, so no
    // existing file is overwritten.
    if (DataSetCopy::anyTargetFileExists(targetBase, ".qn2", ".raw", ".cmp")) {
        throw CommandError{ExitCode::Failed, "Please choose another file"};
    }
    if (const std::string existing = DataSetCopy::fileOfNameAt(o.folder, o.name);
        !existing.empty()) {
        throw CommandError{ExitCode::Failed,
                           "Please choose another file\n" + existing + " exists already"};
    }
    CopyInteraction ui;
    // The copy's success flag maps straight to the exit code: true gives Ok, false gives Failed.
    return DataSetCopy::copyDataSetFiles(o.compress, sourceCompressed, sourceBase, o.name,
                                            o.folder)
               ? ExitCode::Ok
               : ExitCode::Failed;
}

} // namespace

void addCopyCommands(CLI::App& app, int& rc) {
    auto o = std::make_shared<CopyOptions>();
    CLI::App* copy = app.add_subcommand("copy", "copy a data set with all its graphs under a new "
                                                "name, optionally with its data file compressed");
    copy->add_option("SET", o->set, "the set file (.qn2)")->required();
    copy->add_option("--to", o->folder, "the target folder")->required();
    copy->add_option("--name", o->name, "the new name, without extension")->required();
    copy->add_flag("--compress", o->compress, "store the data file compressed (.cmp)");
    // The options live in a shared_ptr that the callback holds, so they outlive this function
    // until CLI11 parses and runs. The rc reference must outlive the parse as well.
    copy->callback([o, &rc] { rc = runCommand([o] { return copySet(*o); }); });
}
