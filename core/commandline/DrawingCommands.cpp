/*
 * Lets qn2 offer the drawing commands without linking them: each one is a help-only subcommand.
 * When one is named, runDrawingCommand replaces the process by qn2-draw from the same folder and
 * passes every argument after argv[0] unchanged.
 */
#include "core/commandline/DrawingCommands.h"

#include "core/commandline/CommandSupport.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <unistd.h>
#include <vector>

const DrawingCommand* findDrawingCommand(const std::string& name) {
    for (const DrawingCommand& c : kDrawingCommands) {
        if (name == c.name) {
            return &c;
        }
    }
    return nullptr;
}

void addDrawingCommandEntries(CLI::App& app) {
    for (const DrawingCommand& c : kDrawingCommands) {
        // Never parsed here: main hands these commands to qn2-draw before parsing.
        app.add_subcommand(c.name, c.summary)->prefix_command()->set_help_flag();
    }
}

int runDrawingCommand(int argc, char** argv) {
    std::error_code ec;
    // The link points to the real executable even when qn2 was started through a link or a PATH
    // search; argv[0] is used only when the link cannot be read.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::string draw =
        ((ec ? std::filesystem::path(argv[0]) : self).parent_path() / "qn2-draw").string();
    std::vector<char*> args;
    args.push_back(const_cast<char*>(draw.c_str()));
    for (int i = 1; i < argc; ++i) {
        args.push_back(argv[i]);
    }
    args.push_back(nullptr);
    // Output still in the buffer would be lost when execv replaces the process.
    std::cout.flush();
    ::execv(draw.c_str(), args.data());
    const int err = errno;
    printError(std::string(argv[1]) + " needs " + draw +
               ", which cannot be started: " + std::strerror(err));
    return ExitCode::Failed;
}
