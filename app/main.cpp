// qn2analyze: the windowed program. Its only argument is the set file of a data set to open;
// "--data-folder" prints the default data folder and exits (for the start script).
#include "app/AppUserInteraction.h"
#include "app/QtGraphShell.h"
#include "app/frmMDImain.h"
#include "graphs/msgGraphs.h"
#include "settings/ZandorIni_Utils.h"

#include <QApplication>
#include <QTimer>

#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--data-folder") == 0) {
        std::cout << ZandorIni_Utils::sDataFolder() << '\n';
        return 0;
    }
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        commandLine += (i > 1 ? " " : "") + std::string(argv[i]);
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName("QN2Analyze");
    QApplication::setQuitOnLastWindowClosed(false);
    int rc = 0;
    {
        frmMDImain mainWindow;
        AppUserInteraction ui(&mainWindow);
        setUserInteraction(&ui);
        QtGraphShell shell(mainWindow);
        msgGraphs::SetGraphShell(&shell);
        mainWindow.show();
        QTimer::singleShot(0, &mainWindow, [&] { mainWindow.Startup(commandLine); });
        rc = QApplication::exec();
        msgGraphs::CloseAllDataSets();
        msgGraphs::SetGraphShell(nullptr);
        setUserInteraction(nullptr);
    }
    return rc;
}
