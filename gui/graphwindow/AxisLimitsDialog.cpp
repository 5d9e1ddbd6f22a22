/*
 * Runs a non-modal, always-on-top tool window that shows the current graph's four axis limits as
 * text. Apply parses them and passes them to DataSetRegistry as the new limits. Exit and closing
 * the window both tell the registry the dialog is gone. initAxisDialog fills the fields, places
 * the window at the main window's top right corner and shows it. closeAxisBox only hides it and
 * tells the registry nothing.
 */
#include "gui/graphwindow/AxisLimitsDialog.h"

#include "core/graphwindow/AxisLimitFields.h"
#include "core/registry/DataSetRegistry.h"
#include "core/base/Messages.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

AxisLimitsDialog::AxisLimitsDialog(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Tool | Qt::WindowStaysOnTopHint), mainWindow_(mainWindow),
      txtMinX_(new QLineEdit), txtMinY_(new QLineEdit), txtMaxX_(new QLineEdit),
      txtMaxY_(new QLineEdit), cmdApply_(new QPushButton("Apply")),
      cmdUndo_(new QPushButton("Undo")), cmdExit_(new QPushButton("Exit")) {
    setObjectName("frmChangeAxes");
    setWindowTitle("Change Axis Limits");
    setModal(false);
    txtMinX_->setObjectName("txtMinX");
    txtMinY_->setObjectName("txtMinY");
    txtMaxX_->setObjectName("txtMaxX");
    txtMaxY_->setObjectName("txtMaxY");
    cmdApply_->setObjectName("cmdApply");
    cmdUndo_->setObjectName("cmdUndo");
    cmdExit_->setObjectName("cmdExit");
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Minimum"), 0, 1);
    grid->addWidget(new QLabel("Maximum"), 0, 2);
    grid->addWidget(new QLabel("X axis"), 1, 0);
    grid->addWidget(txtMinX_, 1, 1);
    grid->addWidget(txtMaxX_, 1, 2);
    grid->addWidget(new QLabel("Y axis"), 2, 0);
    grid->addWidget(txtMinY_, 2, 1);
    grid->addWidget(txtMaxY_, 2, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdApply_);
    buttons->addWidget(cmdUndo_);
    buttons->addWidget(cmdExit_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // The event filter lets each field select all its text when it gets focus.
    for (QLineEdit* e : {txtMinX_, txtMinY_, txtMaxX_, txtMaxY_}) {
        e->installEventFilter(this);
        e->setMinimumWidth(90);
    }
    // Apply is the default button, so Enter in any field applies the limits.
    cmdApply_->setDefault(true);
    connect(cmdApply_, &QPushButton::clicked, this, &AxisLimitsDialog::apply);
    connect(cmdExit_, &QPushButton::clicked, this, &AxisLimitsDialog::exitDialog);
}

bool AxisLimitsDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
            // Deferred to the event loop so it runs after the line edit's own focus and mouse
            // handling, which would otherwise replace the selection.
            QTimer::singleShot(0, edit, &QLineEdit::selectAll);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void AxisLimitsDialog::initAxisDialog(double xmin, double ymin, double xmax, double ymax) {
    txtMinX_->setText(QString::fromStdString(AxisLimitFields::limitText(xmin)));
    txtMinY_->setText(QString::fromStdString(AxisLimitFields::limitText(ymin)));
    txtMaxX_->setText(QString::fromStdString(AxisLimitFields::limitText(xmax)));
    txtMaxY_->setText(QString::fromStdString(AxisLimitFields::limitText(ymax)));
    adjustSize();
    if (mainWindow_) {
        const QRect main = mainWindow_->frameGeometry();
        // The + 1 lines up the right edges exactly; for example, a main window whose right edge is
        // at 1199 and a dialog 300 wide gives x = 900, so the dialog spans 900 to 1199.
        move(main.right() - frameGeometry().width() + 1, main.top());
    }
    show();
    raise();
}

void AxisLimitsDialog::closeAxisBox() {
    hide();
}

void AxisLimitsDialog::apply() {
    const std::array<std::string, 4> fields{
        txtMinX_->text().toStdString(), txtMinY_->text().toStdString(),
        txtMaxX_->text().toStdString(), txtMaxY_->text().toStdString()};
    std::array<double, 4> v{};
    std::string message;
    // On a parse failure the message is shown and the graph's limits stay as they were.
    if (!AxisLimitFields::parse(fields, v, message)) {
        Messages::showMessage(message);
        return;
    }
    // v holds minX, minY, maxX, maxY, in the same order as fields.
    DataSetRegistry::setCurGraphAxisLimits(v[0], v[1], v[2], v[3]);
}

void AxisLimitsDialog::exitDialog() {
    hide();
    // The registry is told as well as the window being hidden.
    DataSetRegistry::axisDialogClosed();
}

void AxisLimitsDialog::closeEvent(QCloseEvent* event) {
    // Closing from the title bar notifies the registry too, just as Exit does.
    DataSetRegistry::axisDialogClosed();
    QDialog::closeEvent(event);
}
