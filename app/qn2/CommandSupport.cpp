/*
 * Gives the qn2 commands shared output handling. runCommand runs a command body and turns the
 * exceptions it knows into a message on standard error and an exit code.
 */
#include "app/qn2/CommandSupport.h"

#include "settings/NumberedError.h"

#include <exception>
#include <iostream>

void printError(const std::string& text) {
    std::cerr << "qn2: " << text << '\n';
}

// Drops every carriage return, so CRLF text becomes LF text.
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
        printError(e.description() + " (error " + std::to_string(e.number()) + ", " + e.source() +
                   ")");
    } catch (const std::exception& e) {
        printError(e.what());
    }
    return ExitCode::Failed;
}
