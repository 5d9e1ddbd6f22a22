// qn2analyze: the windowed program. Its only argument (after Qt's own options) is the set file of
// a data set to open;
// "--data-folder" prints the default data folder and exits (for the start script).
#include "core/appflow/StartupSteps.h"
#include "core/base/Services.h"
#include "core/base/UserFolders.h"
#include "core/registry/DataSetRegistry.h"
#include "core/registry/Registry.h"
#include "gui/mainwindow/AppUserInteraction.h"
#include "gui/mainwindow/MainWindow.h"
#include "gui/mainwindow/QtGraphShell.h"

#include <QApplication>
#include <QTimer>

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--data-folder") == 0) {
        std::cout << UserFolders::dataFolder() << '\n';
        return 0;
    }
    QApplication app(argc, argv);
    // Only what remains once Qt has taken its own options (-style, -platform ...).
    std::vector<std::string> arguments;
    const QStringList remaining = QCoreApplication::arguments();
    for (qsizetype i = 1; i < remaining.size(); ++i) {
        arguments.push_back(remaining[i].toStdString());
    }
    std::string argumentsProblem;
    const std::string setFile = StartupSteps::argumentsPath(arguments, argumentsProblem);
    QApplication::setApplicationName("QN2Analyze");
    QApplication::setQuitOnLastWindowClosed(false);
    int rc = 0;
    {
        MainWindow mainWindow;
        AppUserInteraction ui(&mainWindow);
        const ScopedServices services(servicesWith(ui));
        QtGraphShell shell(mainWindow);
        Registry registry(&shell);
        const ScopedRegistry installedRegistry(registry);
        mainWindow.show();
        QTimer::singleShot(0, &mainWindow, [&] { mainWindow.startup(setFile, argumentsProblem); });
        rc = QApplication::exec();
        DataSetRegistry::closeAllDataSets();
    }
    return rc;
}
