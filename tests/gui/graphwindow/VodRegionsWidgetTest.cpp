// find VOD Regions in the real graph window on the offscreen platform: the VOD lines and labels
// drawn, the statistics as the labels' tips and beside the copied picture. With
// QN2_SCREENSHOT=FILE.png the window is saved there for a person to look at.
#include "gui/mainwindow/QtGraphShell.h"
#include "gui/mainwindow/MainWindow.h"
#include "core/registry/DataSetRegistry.h"
#include "gui/graphwindow/ChartAdapter.h"
#include "gui/graphwindow/GraphWindow.h"
#include "core/base/ScriptedUserInteraction.h"
#include "core/testdata/Qn2TestData.h"

#include "tests/support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMdiArea>
#include <QMimeData>
#include <QPixmap>
#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// The third annotation's tip uses \r\n, and tipAt must return it with \n only. The probe is a
// pixel 12 right of and 6 above its anchor at (3, 3), next to where the label sits.
TEST(VodLabelTips, TheTipIsShownOnItsLabelAndCopiedWithThePicture) {
    QWidget host;
    host.resize(800, 600);
    ChartAdapter chart(&host);
    chart.widget()->resize(800, 600);
    ChartState s;
    s.hasRange = true;
    s.xmin = 0;
    s.xmax = 4;
    s.ymin = 0;
    s.ymax = 4;
    s.annotations = {{43, 1, 1, "", 255, 1, ""},
                     {45, 3, 3, "", 255, 1, ""},
                     {0, 3, 3, "6100.0 m/s", 0, 1, "6100.0 m/s \xC2\xB1 2.1\r\n(95 %)"},
                     {0, 1, 3, "no tip", 0, 1, ""}};
    chart.setState(s);
    host.show();
    QApplication::processEvents();
    // Redrawn after the window is shown and its events are processed, so coordToPixel below works
    // through the laid-out axes.
    chart.redraw();
    QCustomPlot* plot = chart.widget();
    const QPoint atLabel(static_cast<int>(plot->xAxis->coordToPixel(3)) + 12,
                         static_cast<int>(plot->yAxis->coordToPixel(3)) - 6);
    EXPECT_EQ(chart.tipAt(atLabel).toStdString(), "6100.0 m/s \xC2\xB1 2.1\n(95 %)");
    const QPoint atOther(static_cast<int>(plot->xAxis->coordToPixel(1)) + 12,
                         static_cast<int>(plot->yAxis->coordToPixel(3)) - 6);
    EXPECT_TRUE(chart.tipAt(atOther).isEmpty()) << "a label without statistics has no tip";
    // A corner pixel, away from every label, has no tip.
    EXPECT_TRUE(chart.tipAt(QPoint(5, 5)).isEmpty());
    ASSERT_TRUE(chart.copyToClipboard(ChartAdapter::Format::Png, 400, 300));
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_TRUE(mime->hasImage());
    // The copied text puts each tip after its label and a colon, with \n line ends. The label
    // without a tip adds nothing.
    EXPECT_EQ(mime->text().toStdString(), "6100.0 m/s: 6100.0 m/s \xC2\xB1 2.1\n(95 %)");
}

// Opens a generated data set, zooms, and triggers Find VOD Regions through its menu action. The
// shell is registered with the registry before the set is opened, and documents are redirected
// into the temporary folder.
TEST(FindVodRegionsWindow, DrawsEachRegionAsAVodLineWithItsLabel) {
    TempDir dir;
    ::setenv("XDG_DOCUMENTS_DIR", dir.file("docs").c_str(), 1);
    ScriptedUserInteraction ui;
    auto main = std::make_unique<MainWindow>();
    auto shell = std::make_unique<QtGraphShell>(*main);
    DataSetRegistry::setGraphShell(shell.get());
    main->resize(1200, 800);
    main->show();
    Qn2ModelParams p; // a booster of 0.5 m at 5200 m/s, then 5.5 m at 6100 m/s
    p.comment = "regions";
    const auto paths = Qn2TestData::writeDataSet(p, dir.path(), "Regions");
    ASSERT_TRUE(DataSetRegistry::openDataSet(paths.setFile, true));
    GraphWindow* w = nullptr;
    // Keeps the first graph window in creation order.
    for (QMdiSubWindow* sub : main->mdiArea()->subWindowList(QMdiArea::CreationOrder)) {
        w = w ? w : qobject_cast<GraphWindow*>(sub);
    }
    ASSERT_NE(w, nullptr);
    w->showMaximized();
    w->GraphWindowLogic::menuZoom();
    // Reports a finished zoom to 0.8–2.2 in time and −0.5–6.5 in distance, after menuZoom has
    // armed zoom mode.
    w->zoomCompleted({0.8, 2.2, -0.5, 6.5});
    QAction* find = w->findChild<QAction*>("MenuFindVodRegions");
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(find->text(), "Find VOD Regions");
    EXPECT_TRUE(find->isVisible());
    find->trigger();
    const auto& notes = w->chartState().annotations;
    // Two regions give six annotations but only four chart items. The third annotation's text ends
    // in the VOD unit.
    ASSERT_EQ(notes.size(), 6u);
    EXPECT_EQ(notes[2].text.substr(notes[2].text.size() - 4), " m/s");
    EXPECT_NE(ui.messages().back().find("2 VOD regions found."), std::string::npos)
        << ui.messages().back();
    QApplication::processEvents();
    auto* plot = w->findChild<QCustomPlot*>();
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(plot->itemCount(), 4) << "two lines and two labels";
    if (const char* shot = std::getenv("QN2_SCREENSHOT")) {
        main->grab().save(shot);
    }
    // Data sets close while the shell is still registered, and the shell is destroyed before the
    // main window it was built over.
    DataSetRegistry::closeAllDataSets();
    DataSetRegistry::setGraphShell(nullptr);
    shell.reset();
    main.reset();
    ::unsetenv("XDG_DOCUMENTS_DIR");
}

} // namespace
