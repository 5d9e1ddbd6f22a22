// The main of the window tests: a QApplication around the tests, on the offscreen platform unless
// a platform is asked for (xvfb-run with QT_QPA_PLATFORM=xcb, to look at the windows).
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
