/*
 * Converts between real line breaks and the "[nl]" marker, and shows messages and opens documents
 * through userInteraction(). Texts keep "[nl]" in place of breaks: lineBreaksToNl makes it, and
 * nlToLineBreaks turns it back into CR LF just before a message box shows the text.
 */
#include "core/base/Messages.h"

#include "core/base/Paths.h"
#include "core/base/Services.h"
#include "core/base/UserInteraction.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace Messages {

// A CR followed by LF counts as one break: "a\r\nb" gives "a[nl]b", while "a\r\rb" gives
// "a[nl][nl]b".
std::string lineBreaksToNl(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += "[nl]";
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i; // CR LF is one break
            }
        } else if (text[i] == '\n') {
            out += "[nl]"; // typed here, a break is a lone line feed
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string nlToLineBreaks(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // Only the exact lower-case marker matches, so "[NL]" stays as it is; "x[nl]" gives "x"
        // followed by CR LF.
        if (text.compare(i, 4, "[nl]") == 0) {
            out += "\r\n";
            i += 4;
        } else {
            out += text[i++];
        }
    }
    return out;
}

void showMessage(const std::string& text) {
    showTitledMessage("  Message", text);
}

void showTitledMessage(const std::string& title, const std::string& text) {
    userInteraction().showMessage(title, nlToLineBreaks(text));
}

void openDocument(const std::string& path) {
    const std::string name = Paths::fileNameOnly(path);
    std::string target = Paths::programFolder() + name;
    if (name.find(' ') != std::string::npos) {
        std::string underscored = name;
        std::replace(underscored.begin(), underscored.end(), ' ', '_');
        target = Paths::programFolder() + underscored;
        if (!Paths::fileExists(target)) {
            // The blanks are replaced across the whole path, folder names included, and the
            // renamed file stays in its own folder; a failed rename is ignored here and shows only
            // through the check that follows.
            std::string movedTo = path;
            std::replace(movedTo.begin(), movedTo.end(), ' ', '_');
            std::error_code ec;
            fs::rename(path, movedTo, ec);
        }
        if (!Paths::fileExists(target)) {
            showMessage("Error - cannot find file " + target);
        }
    }
    // The original path is tried whenever the target cannot be opened, including after the error
    // message for a missing target.
    if (!userInteraction().openDocument(target)) {
        userInteraction().openDocument(path);
    }
}

} // namespace Messages
