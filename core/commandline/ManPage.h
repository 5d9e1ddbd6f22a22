#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <string>

// The qn2(1) manual page in roff, made from the same command and option texts as --help: the
// head (name, synopsis, description, exit status, environment), then a section per command.
// qn2 and qn2-draw each write the sections of their own commands.
std::string manPageHead(const CLI::App& app, const std::string& version);
std::string manPageCommands(const CLI::App& app,
                            const std::function<bool(const CLI::App&)>& included);
