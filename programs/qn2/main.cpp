// qn2: the system's analysis and recorder operations for batch use and scripting.
#include "core/commandline/CommandSupport.h"
#include "core/commandline/DrawingCommands.h"
#include "core/commandline/ManPage.h"

#include "core/base/Services.h"

#include <CLI/CLI.hpp>

#include <cstring>
#include <iostream>

#ifndef QN2_VERSION_TEXT
#define QN2_VERSION_TEXT "unknown"
#endif

int main(int argc, char** argv) {
    // Drawing needs Qt, which would triple the start-up of every other command.
    if (argc > 1 && findDrawingCommand(argv[1])) {
        return runDrawingCommand(argc, argv);
    }
    CLI::App app{"qn2: analyse QN2 velocity-of-detonation data sets and drive the recorder"};
    // Commands that only read leave the set file as it is; edits write what they change.
    Services unattended = Services::system();
    unattended.openingWritesNothing = true;
    installServices(unattended);
    app.set_version_flag("--version", std::string("qn2 (QN2Analyze) ") + QN2_VERSION_TEXT,
                         "print the program's version and exit");
    int rc = ExitCode::Ok;
    // Subcommands are added here, one call per command file; drawing commands go to
    // DrawMain.cpp and kDrawingCommands instead.
    addAnalysisCommands(app, rc);
    addRecorderCommands(app, rc);
    addExportCommands(app, rc);
    addCopyCommands(app, rc);
    addBatchCommands(app, rc);
    addDrawingCommandEntries(app);
    // The build makes the manual page from the same texts as --help; the drawing commands'
    // sections come from qn2-draw, or only their summaries when there is none.
    if (argc == 2 && (std::strcmp(argv[1], "--manual-page") == 0 ||
                      std::strcmp(argv[1], "--manual-page-summaries") == 0)) {
        const bool summaries = std::strcmp(argv[1], "--manual-page-summaries") == 0;
        std::cout << manPageHead(app, QN2_VERSION_TEXT)
                  << manPageCommands(app, [summaries](const CLI::App& sub) {
                         return summaries || !findDrawingCommand(sub.get_name());
                     });
        return ExitCode::Ok;
    }
    return parseAndRun(app, argc, argv, rc);
}
