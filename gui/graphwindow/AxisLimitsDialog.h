#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// The axis limits dialog "Change Axis Limits": four limits of the current graph, Apply, Undo
// and Exit. It stays on top, its top level with the main window's top and its right edge with
// the main window's right edge.
class AxisLimitsDialog : public QDialog {
    Q_OBJECT
public:
    explicit AxisLimitsDialog(QWidget* mainWindow);

    // Shows the limits ("#0.0####") and the dialog.
    void initAxisDialog(double xmin, double ymin, double xmax, double ymax);
    void closeAxisBox();

    QLineEdit* txtMinX() const { return txtMinX_; }
    QLineEdit* txtMinY() const { return txtMinY_; }
    QLineEdit* txtMaxX() const { return txtMaxX_; }
    QLineEdit* txtMaxY() const { return txtMaxY_; }
    QPushButton* cmdApply() const { return cmdApply_; }
    QPushButton* cmdExit() const { return cmdExit_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void apply();
    void exitDialog();

    QWidget* mainWindow_;
    QLineEdit* txtMinX_;
    QLineEdit* txtMinY_;
    QLineEdit* txtMaxX_;
    QLineEdit* txtMaxY_;
    QPushButton* cmdApply_;
    QPushButton* cmdUndo_;
    QPushButton* cmdExit_;
};
