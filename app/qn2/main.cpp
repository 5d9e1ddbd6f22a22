// qn2: the system's analysis and recorder operations for batch use and scripting.
#include "app/qn2/CommandSupport.h"

#include <CLI/CLI.hpp>

int main(int argc, char** argv) {
    CLI::App app{"qn2: analyse QN2 velocity-of-detonation data sets and drive the recorder"};
    app.require_subcommand(1);
    int rc = ExitCode::Ok;
    // Subcommands are added here, one call per command file.
    addAnalysisCommands(app, rc);
    addRecorderCommands(app, rc);
    addExportCommands(app, rc);
#ifdef QN2_PLOT_COMMAND
    addPlotCommands(app, rc);
#endif
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) {
            return app.exit(e); // --help
        }
        printError(std::string(e.what()) + " (run with --help for more information)");
        return ExitCode::BadUsage;
    }
    return rc;
}
