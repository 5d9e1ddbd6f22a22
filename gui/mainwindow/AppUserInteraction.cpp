#include "gui/mainwindow/AppUserInteraction.h"

#include "gui/mainwindow/MainWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QProcess>
#include <QUrl>

#include <fstream>

namespace {

// Texts carry CR LF or LF line breaks.
QString qtext(const std::string& s) {
    QString t = QString::fromStdString(s);
    t.replace("\r\n", "\n");
    t.replace('\r', '\n');
    return t;
}

// Over a modal dialog when one is open, else over the main window.
QWidget* dialogParent(MainWindow* mainWindow) {
    if (QWidget* active = QApplication::activeModalWidget()) {
        return active;
    }
    return mainWindow;
}

// With $QN2_MESSAGE_LOG set, every box shown is also appended to that file as title, "|", text
// (line breaks as "[nl]"), so that tests driving the program from outside can read what it said.
void logShown(const std::string& title, const std::string& text) {
    const QByteArray log = qgetenv("QN2_MESSAGE_LOG");
    if (log.isEmpty()) {
        return;
    }
    std::ofstream out(log.toStdString(), std::ios::app);
    out << title << '|' << qtext(text).replace('\n', "[nl]").toStdString() << '\n';
}

} // namespace

void AppUserInteraction::showMessage(const std::string& title, const std::string& text) {
    logShown(title, text);
    QMessageBox box(QMessageBox::NoIcon, qtext(title), qtext(text), QMessageBox::Ok,
                    dialogParent(mainWindow_));
    box.setObjectName("MessageBox");
    box.exec();
}

bool AppUserInteraction::askYesNo(const std::string& title, const std::string& text) {
    logShown(title, text);
    QMessageBox box(QMessageBox::Question, qtext(title), qtext(text),
                    QMessageBox::Yes | QMessageBox::No, dialogParent(mainWindow_));
    box.setObjectName("MessageBox");
    return box.exec() == QMessageBox::Yes;
}

bool AppUserInteraction::askOkCancel(const std::string& title, const std::string& text) {
    logShown(title, text);
    QMessageBox box(QMessageBox::Question, qtext(title), qtext(text),
                    QMessageBox::Ok | QMessageBox::Cancel, dialogParent(mainWindow_));
    box.setObjectName("MessageBox");
    return box.exec() == QMessageBox::Ok;
}

std::string AppUserInteraction::inputBox(const std::string& prompt, const std::string& title,
                                         const std::string& defaultText) {
    QInputDialog dialog(dialogParent(mainWindow_));
    dialog.setObjectName("InputBox");
    dialog.setWindowTitle(qtext(title));
    dialog.setLabelText(qtext(prompt));
    dialog.setTextValue(QString::fromStdString(defaultText));
    dialog.resize(360, dialog.sizeHint().height());
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    return dialog.textValue().toStdString();
}

void AppUserInteraction::setClipboardText(const std::string& text) {
    QApplication::clipboard()->setText(QString::fromStdString(text));
}

void AppUserInteraction::setBottomMessage(const std::string& text) {
    if (!mainWindow_) {
        return;
    }
    if (text.empty()) {
        mainWindow_->closeBottomMsg();
    } else {
        mainWindow_->showBottomMsg(text);
    }
}

void AppUserInteraction::setProgressText(const std::string& text) {
    setBottomMessage(text);
}

void AppUserInteraction::processEvents() {
    QApplication::processEvents();
}

bool AppUserInteraction::openDocument(const std::string& path) {
    const QString p = QString::fromStdString(path);
    if (!QFileInfo::exists(p)) {
        return false;
    }
    // openUrl reports only that xdg-open started, not that any program took the file: ask the
    // desktop's MIME database for a default program first, where it can be asked.
    const QString type = QMimeDatabase().mimeTypeForFile(p).name();
    QProcess query;
    query.start("xdg-mime", {"query", "default", type});
    if (query.waitForFinished(3000) && query.exitStatus() == QProcess::NormalExit &&
        query.exitCode() == 0 && query.readAllStandardOutput().trimmed().isEmpty()) {
        return false;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(p));
}
