#pragma once

#include "core/appflow/OpenSetSteps.h"

#include <QDialog>

#include <string>

class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTreeView;

// The open-set dialog " Choose QuenloII file": a folder tree (dirList) and the set files of
// the chosen folder (filList), the chosen set's comment, serial number and file-error label,
// the name box and the buttons. Its checks are OpenSetSteps'.
class OpenSetDialog : public QDialog {
    Q_OBJECT
public:
    explicit OpenSetDialog(QWidget* mainWindow);

    // Shows the dialog modally; a set chosen with "&Open" is then opened for analysis, cancel
    // shows the intro box. Answers whether a data set was opened.
    bool setUp();
    // The set file "&Open" accepted in the last Setup, or empty.
    const std::string& chosenSetFile() const { return chosen_; }
    // Moves the folder list (and with it the file list) to a folder.
    void setFolder(const std::string& folder);
    std::string folder() const { return folder_; }
    void setExpander(OpenSetSteps::Expander expander) { expander_ = std::move(expander); }
    // The next Setup shows this set file chosen (a test just stored).
    void preselect(const std::string& setFile) { preselected_ = setFile; }

    QListWidget* filList() const { return filList_; }
    QLineEdit* txtNewName() const { return txtNewName_; }
    QPlainTextEdit* txtShowComment() const { return txtShowComment_; }
    QLineEdit* txtSerialNr() const { return txtSerialNr_; }
    QLabel* lblFileError() const { return lblFileError_; }
    QPushButton* cmdOpen() const { return cmdOpen_; }
    // Runs "&Open" as its button does; the dialog closes when the set may be opened.
    void clickOpen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void load();
    void clearChosen();
    void fileClicked();
    void nameChanged();
    void homeDirectory();
    void setStartDirectory();
    void cancel();

    bool loading_ = false;
    bool loaded_ = false;
    std::string folder_;
    std::string chosen_;
    std::string preselected_;
    OpenSetSteps::Expander expander_;
    QFileSystemModel* folders_;
    QTreeView* dirList_;
    QLabel* lblFolder_;
    QListWidget* filList_;
    QLineEdit* txtNewName_;
    QPlainTextEdit* txtShowComment_;
    QLineEdit* txtSerialNr_;
    QLabel* lblFileError_;
    QPushButton* cmdOpen_;
    QPushButton* cmdCancel_;
    QPushButton* cmdHomeDir_;
    QPushButton* cmdSetStartDirectory_;
};
