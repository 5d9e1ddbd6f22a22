#pragma once

#include "core/appflow/IntroCommands.h"

#include <QDialog>

class QToolBar;

// The intro box " Main Menu": four toolbar buttons (keys "Analyze", "Retrieve", "Program",
// "ExitBtn") beside their labels, and the keys A, R, P and X while it has the focus. It only
// reports the choice; the main window acts on it.
class IntroBox : public QDialog {
    Q_OBJECT
public:
    explicit IntroBox(QWidget* mainWindow);

    // Centres the box over the main window and shows it.
    void showCentred();
    QToolBar* toolbar() const { return tbarIntro_; }

signals:
    void commandChosen(IntroCommand command);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    QWidget* mainWindow_;
    QToolBar* tbarIntro_;
};
