// qn2: the system's analysis and recorder operations for batch use and scripting.
#include "app/qn2/CommandSupport.h"
#include "app/qn2/DrawingCommands.h"

#include "dataset/clsDataset.h"

#include <CLI/CLI.hpp>

int main(int argc, char** argv) {
    // Drawing needs Qt, which would triple the start-up of every other command.
    if (argc > 1 && findDrawingCommand(argv[1])) {
        return runDrawingCommand(argc, argv);
    }
    CLI::App app{"qn2: analyse QN2 velocity-of-detonation data sets and drive the recorder"};
    // Commands that only read leave the set file as it is; edits write what they change.
    clsDataset::SetOpeningWritesNothing(true);
    int rc = ExitCode::Ok;
    // Subcommands are added here, one call per command file; drawing commands go to
    // DrawMain.cpp and kDrawingCommands instead.
    addAnalysisCommands(app, rc);
    addRecorderCommands(app, rc);
    addExportCommands(app, rc);
    addCopyCommands(app, rc);
    addDrawingCommandEntries(app);
    return parseAndRun(app, argc, argv, rc);
}
