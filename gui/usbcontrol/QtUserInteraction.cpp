/*
 * Carries out the core's user-interaction calls with Qt: message and question boxes, a text input
 * dialog, the clipboard, the event loop and the desktop's file opener. Each dialog is parented to
 * whatever window is active at that moment, which may be none.
 */
#include "gui/usbcontrol/QtUserInteraction.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

namespace {
QString qs(const std::string& s) {
    return QString::fromStdString(s);
}
QWidget* activeWindow() {
    return QApplication::activeWindow();
}
} // namespace

void QtUserInteraction::showMessage(const std::string& title, const std::string& text) {
    QMessageBox::information(activeWindow(), qs(title), qs(text));
}

// Any answer other than Yes, including closing the box, gives false.
bool QtUserInteraction::askYesNo(const std::string& title, const std::string& text) {
    return QMessageBox::question(activeWindow(), qs(title), qs(text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// Any answer other than Ok gives false.
bool QtUserInteraction::askOkCancel(const std::string& title, const std::string& text) {
    return QMessageBox::question(activeWindow(), qs(title), qs(text),
                                 QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

std::string QtUserInteraction::inputBox(const std::string& prompt, const std::string& title,
                                        const std::string& defaultText) {
    bool ok = false;
    const QString t = QInputDialog::getText(activeWindow(), qs(title), qs(prompt),
                                            QLineEdit::Normal, qs(defaultText), &ok);
    // A cancelled dialog and an accepted empty entry both return an empty string.
    return ok ? t.toStdString() : std::string();
}

void QtUserInteraction::setClipboardText(const std::string& text) {
    QApplication::clipboard()->setText(qs(text));
}

// Bottom and progress messages are dropped here.
void QtUserInteraction::setBottomMessage(const std::string&) {}
void QtUserInteraction::setProgressText(const std::string&) {}

// Runs pending window events so the windows keep repainting and answering input while a long
// operation calls this.
void QtUserInteraction::processEvents() {
    QApplication::processEvents();
}

bool QtUserInteraction::openDocument(const std::string& path) {
    // The path is turned into a local file URL; the result is false when the desktop could not
    // open it.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(qs(path)));
}
