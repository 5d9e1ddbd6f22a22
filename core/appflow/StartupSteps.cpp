/*
 * Start-up steps of the windowed program that need no window. They reduce a command line or an
 * argument list to one set-file path and decide whether that file may be opened. They also build
 * the drivers folder and warn about a period in the installation path. Opening goes through
 * OpenSetSteps, expansion first and then openSet, and any standard exception becomes a "Could not
 * open" message.
 */
#include "core/appflow/StartupSteps.h"
#include "core/base/Paths.h"

#include "core/appflow/OpenSetSteps.h"
#include "core/base/Messages.h"
#include "core/base/SettingsValues.h"

#include <algorithm>
#include <cctype>
#include <exception>

namespace StartupSteps {

const char* const PeriodWarning =
    "There is a period (.) in the installation directory path.[nl]"
    "This will interfere with the normal operation of the software.[nl]"
    "Please rename or move the installation directory in Windows Explorer.";

std::string commandLinePath(const std::string& commandLine) {
    std::string path = commandLine;
    path.erase(std::remove(path.begin(), path.end(), '"'), path.end());
    // A quoted "a.q" loses both quotes and leaves three characters, which count as no path.
    return path.size() > 5 ? path : std::string();
}

std::string argumentsPath(const std::vector<std::string>& arguments, std::string& problem) {
    problem.clear();
    // The count in the message covers every argument, so an unquoted path of two words reports 2.
    if (arguments.size() > 1) {
        problem = "Only one set file can be opened from the command line; " +
                  std::to_string(arguments.size()) +
                  " arguments were given.[nl]Put a path that holds blanks in quotes.";
        return {};
    }
    return arguments.empty() ? std::string() : arguments.front();
}

bool commandLineFileOpens(const std::string& path) {
    try {
        // A missing file is reported like any other file that cannot be opened.
        if (!Paths::fileExists(path)) {
            Messages::showMessage("Could not open " + path);
            return false;
        }
        std::string collector, errors;
        bool collectorFound = false, errorsFound = false;
        SettingsValues::getIniStrCheckFound(path, "settings", "DataCollector", collector,
                                            collectorFound);
        SettingsValues::getIniStrCheckFound(path, "settings", "Errors", errors, errorsFound);
        // The error flag is compared upper-cased, so t and T both count.
        std::string upper = errors;
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        const bool hadErrors = errorsFound && upper == "T";
        // This message is shown even when the collector is also wrong. A wrong or missing
        // collector with no errors refuses without any message.
        if (hadErrors) {
            Messages::showMessage("The file " + path +
                                  "\r\n had errors while downloading and could not be opened.");
        }
        // The recorder's own data sets say "QuenloVOD"; "Pellam" sets are converted as well.
        const bool converted = collector == "QuenloVOD" || collector == "Pellam";
        // All three conditions must hold, and a missing DataCollector key refuses whatever was
        // read.
        return collectorFound && converted && !hadErrors;
    } catch (const std::exception&) {
        Messages::showMessage("Could not open " + path);
        return false;
    }
}

std::string driversFolder(const std::string& installFolder) {
    std::string folder = installFolder + "/drivers";
    std::string::size_type at;
    // Each pass removes one slash of a run, and passes repeat until none is left: "a///b" becomes
    // "a//b" and then "a/b".
    while ((at = folder.find("//")) != std::string::npos) {
        folder.erase(at, 1);
    }
    return folder;
}

bool warnAboutPeriod(const std::string& installFolder) {
    if (installFolder.find('.') == std::string::npos) {
        return false;
    }
    Messages::showMessage(PeriodWarning);
    return true;
}

bool openCommandLineFile(const std::string& path) {
    try {
        // The library expander is used; a failed expansion has shown its own message, so this
        // returns false with nothing more shown.
        if (!OpenSetSteps::expandForOpening(path, OpenSetSteps::libraryExpander())) {
            return false;
        }
        return OpenSetSteps::openSet(path);
    } catch (const std::exception&) {
        Messages::showMessage("Could not open " + path);
        return false;
    }
}

} // namespace StartupSteps
