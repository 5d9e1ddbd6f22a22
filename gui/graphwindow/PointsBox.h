#pragma once

#include "core/graphwindow/PointsBoxLogic.h"
#include "core/graphwindow/PointsBoxView.h"

#include <QWidget>

#include <array>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The points box "Current Point": a tool window owned by the main window, floating above the
// graph windows. The current point, Point 1 and Point 2, the result line, and the buttons of
// the two-point functions; its behaviour is the PointsBoxLogic it holds. A close request only
// hides it until the program ends.
class PointsBox : public QWidget, private PointsBoxView {
    Q_OBJECT
public:
    explicit PointsBox(QWidget* mainWindow);

    PointsBoxLogic& logic() { return logic_; }
    QLineEdit* txtClickedPt() const { return txtClickedPt_; }
    // n = 1 or 2.
    QLineEdit* txtSelectedPt(int n) const {
        return txtSelectedPt_.at(static_cast<std::size_t>(n - 1));
    }
    QLineEdit* txtPeakInfo() const { return txtPeakInfo_; }
    // The result's statistics, under the result line (its whole text also as the tooltip).
    QLineEdit* txtResultDetail() const { return txtResultDetail_; }
    // A button by its control name (cmdSelectPt1, cmdVodLR ...).
    QPushButton* button(const QString& name) const;
    // Lines of information under the buttons; txtPeakInfo is the first. Further lines may be
    // added here.
    QVBoxLayout* infoLines() const { return infoLines_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // PointsBoxView
    void setClickedText(const std::string& text) override;
    void setSelectedText(int n, const std::string& text) override;
    void setPeakInfoText(const std::string& text) override;
    void setResultDetailText(const std::string& text) override;
    void showBox() override;
    void hideBox() override;
    bool boxVisible() const override;

    QWidget* mainWindow_;
    QLineEdit* txtClickedPt_;
    std::array<QLineEdit*, 2> txtSelectedPt_;
    QLineEdit* txtPeakInfo_;
    QLineEdit* txtResultDetail_;
    QVBoxLayout* infoLines_;
    PointsBoxLogic logic_;
    bool placed_ = false;
};
