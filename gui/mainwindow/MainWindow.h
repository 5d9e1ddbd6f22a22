#pragma once

#include "core/appflow/IntroCommands.h"

#include <QMainWindow>

#include <memory>
#include <string>

class QLabel;
class QMdiArea;
class QFrame;
class RecorderWindows;
class RetrievalWindows;
class AxisLimitsDialog;
class AnnotationEditDialog;
class PointsBox;
class IntroBox;
class OpenSetDialog;
class ToolPaletteWindow;

// The main window "QuenloII": the MDI area holding every graph window, the menus, the bottom
// message panel, and the tool windows it owns (tool palette, axis dialog, points box, edit
// dialog, intro box, open-set dialog).
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow();
    ~MainWindow() override;

    // Start-up in its order: the window's place, the set file named on the command line (empty
    // for none; argumentsProblem, when not empty, is shown instead), the per-user application
    // settings, the installation folder's check, the data set named on the command line or the
    // intro box, the caption.
    void startup(const std::string& setFile, const std::string& argumentsProblem = {});
    // The two per-user application settings ("Installed", "Drivers"), at the top level of the
    // settings file, which files them under "[General]".
    static void recordInstallation(const std::string& installFolder);

    void setupForAnalysis();
    void setupForRetrieval();
    void programQuenloII();
    // Closes every data set, then the main window.
    void processMdiMainExit();
    void showIntroBox();
    void unloadIntroBox();
    void showBottomMsg(const std::string& text);
    void closeBottomMsg();
    void setNrPts2move(long count) { nrPtsToMove_ = count; }
    void setNrPtsMoved(long moved);
    void showMovedPtsStopButton();
    void hideMovedPtsStopButton();
    // Other retrieval and programming windows (not owned) in place of the program's own.
    void setRetrievalWindows(RetrievalWindows* windows) { retrieval_ = windows; }
    // The retrieval and programming windows in use, made on first use.
    RetrievalWindows& retrievalWindows();

    QMdiArea* mdiArea() const { return mdiArea_; }
    ToolPaletteWindow* toolPalette() const { return toolbar_; }
    AxisLimitsDialog* axisDialog() const { return axisDialog_; }
    PointsBox* pointsBox() const { return pointsBox_; }
    AnnotationEditDialog* graphDialog() const { return graphDialog_; }
    IntroBox* introBox();
    OpenSetDialog* openSetDialog();
    bool bottomMessageShown() const;
    QString bottomMessage() const;
    // The installation folder, without a trailing "/".
    std::string installFolder() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildMenus();
    void introCommand(IntroCommand command);
    void openManual(const std::string& document);

    QMdiArea* mdiArea_;
    QFrame* picMessage_;
    QLabel* lblMessage_;
    ToolPaletteWindow* toolbar_;
    AxisLimitsDialog* axisDialog_;
    PointsBox* pointsBox_;
    AnnotationEditDialog* graphDialog_;
    IntroBox* introBox_ = nullptr;
    OpenSetDialog* openSet_ = nullptr;
    RetrievalWindows* retrieval_ = nullptr;
    std::unique_ptr<RecorderWindows> ownRetrieval_;
    long nrPtsToMove_ = 0;
    bool commandLineOpened_ = false;
};
