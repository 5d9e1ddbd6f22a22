// qn2-draw: the qn2 commands that draw, started by qn2 with the arguments it was given.
#include "core/commandline/CommandSupport.h"
#include "core/commandline/DrawingCommands.h"
#include "core/commandline/ManPage.h"

#include "core/base/Services.h"

#include <CLI/CLI.hpp>

#include <cstring>
#include <iostream>

int main(int argc, char** argv) {
    CLI::App app{"qn2: the commands that draw", "qn2"};
    // Drawing only reads: the set file is left as it is.
    Services unattended = Services::system();
    unattended.openingWritesNothing = true;
    installServices(unattended);
    int rc = ExitCode::Ok;
    // One call per command file; each command also needs its line in kDrawingCommands.
    addPlotCommands(app, rc);
    addReportCommands(app, rc);
    // The drawing commands' sections of qn2's manual page.
    if (argc == 2 && std::strcmp(argv[1], "--manual-page-commands") == 0) {
        std::cout << manPageCommands(app, [](const CLI::App&) { return true; });
        return ExitCode::Ok;
    }
    return parseAndRun(app, argc, argv, rc);
}
