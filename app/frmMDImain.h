#pragma once

#include "app/core/IntroCommands.h"

#include <QMainWindow>

#include <memory>
#include <string>

class QLabel;
class QMdiArea;
class QFrame;
class RecorderWindows;
class RetrievalWindows;
class frmChangeAxes;
class frmGraphDialog;
class frmShowPts;
class frmIntroBx;
class frmOpenSet;
class frmToolbar;

// The main window "QuenloII": the MDI area holding every graph window, the menus, the bottom
// message panel, and the tool windows it owns (tool palette, axis dialog, points box, edit
// dialog, intro box, open-set dialog).
class frmMDImain : public QMainWindow {
    Q_OBJECT
public:
    frmMDImain();
    ~frmMDImain() override;

    // Start-up in its order: the window's place, the set file named on the command line (empty
    // for none; argumentsProblem, when not empty, is shown instead), the per-user application
    // settings, the installation folder's check, the data set named on the command line or the
    // intro box, the caption.
    void Startup(const std::string& setFile, const std::string& argumentsProblem = {});
    // The two per-user application settings ("Installed", "Drivers"), at the top level of the
    // settings file, which files them under "[General]".
    static void RecordInstallation(const std::string& installFolder);

    void SetupForAnalysis();
    void SetupForRetrieval();
    void MDIProgramQuenloII();
    // Closes every data set, then the main window.
    void ProcessMdiMainExit();
    void ShowIntroBox();
    void UnloadIntroBox();
    void ShowBottomMsg(const std::string& text);
    void CloseBottomMsg();
    void SetNrPts2move(long count) { nrPtsToMove_ = count; }
    void SetNrPtsMoved(long moved);
    void ShowMovedPtsStopButton();
    void HideMovedPtsStopButton();
    // Other retrieval and programming windows (not owned) in place of the program's own.
    void setRetrievalWindows(RetrievalWindows* windows) { retrieval_ = windows; }
    // The retrieval and programming windows in use, made on first use.
    RetrievalWindows& retrievalWindows();

    QMdiArea* mdiArea() const { return mdiArea_; }
    frmToolbar* toolPalette() const { return toolbar_; }
    frmChangeAxes* axisDialog() const { return axisDialog_; }
    frmShowPts* pointsBox() const { return pointsBox_; }
    frmGraphDialog* graphDialog() const { return graphDialog_; }
    frmIntroBx* introBox();
    frmOpenSet* openSetDialog();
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
    frmToolbar* toolbar_;
    frmChangeAxes* axisDialog_;
    frmShowPts* pointsBox_;
    frmGraphDialog* graphDialog_;
    frmIntroBx* introBox_ = nullptr;
    frmOpenSet* openSet_ = nullptr;
    RetrievalWindows* retrieval_ = nullptr;
    std::unique_ptr<RecorderWindows> ownRetrieval_;
    long nrPtsToMove_ = 0;
    bool commandLineOpened_ = false;
};
