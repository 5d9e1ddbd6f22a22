/*
 * Shared helpers for the qn2 commands: runCommand turns exceptions into messages on standard error
 * and exit codes, parseAndRun turns parse failures and --help into exit codes, and
 * warnIfNotFullyDownloaded checks a set file's settings for a broken download.
 */
#include "core/commandline/CommandSupport.h"

#include "core/base/NumberedError.h"
#include "core/base/SettingsValues.h"

#include <exception>
#include <iostream>

void printError(const std::string& text) {
    std::cerr << "qn2: " << text << '\n';
}

// Drops every carriage return, not only those before a line feed.
std::string withLineFeeds(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c != '\r') {
            out += c;
        }
    }
    return out;
}

int runCommand(const std::function<int()>& body) {
    try {
        return body();
    } catch (const CommandError& e) {
        printError(e.text);
        return e.code;
    } catch (const NumberedError& e) {
        // Like any other std::exception, this falls through to the Failed code below; only a
        // CommandError picks its own code.
        printError(e.description() + " (error " + std::to_string(e.number()) + ", " + e.source() +
                   ")");
    } catch (const std::exception& e) {
        printError(e.what());
    }
    return ExitCode::Failed;
}

int parseAndRun(CLI::App& app, int argc, char** argv, const int& rc) {
    app.require_subcommand(1);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports --help as a ParseError with exit code 0; app.exit prints the help and
        // answers that code.
        if (e.get_exit_code() == 0) {
            return app.exit(e); // --help
        }
        printError(std::string(e.what()) + " (run with --help for more information)");
        return ExitCode::BadUsage;
    }
    // rc is read only after parsing, because the chosen subcommand's callback sets it during
    // app.parse.
    return rc;
}

void warnIfNotFullyDownloaded(const std::string& setFile) {
    std::string errors;
    bool found = false;
    SettingsValues::getIniStrCheckFound(setFile, "settings", "Errors", errors, found);
    if (found && (errors == "T" || errors == "t")) {
        // A set that names its samples never received leaves them out (said at its opening).
        std::string missing;
        // found is reused here and now tells whether PtsNotReceived exists.
        SettingsValues::getIniStrCheckFound(setFile, "settings", "PtsNotReceived", missing, found);
        printError(
            "warning: the test in " + setFile + " was not fully downloaded (\"Errors\" = T); " +
            (found && !missing.empty() ? "the samples never received are left out"
                                       : "part of its recording is missing and reads as zeros"));
    }
}
