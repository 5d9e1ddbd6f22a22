#pragma once

#include "core/appflow/CopySetLogic.h"

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeView;

// The copy-set dialog " save Data Set As ...": a folder tree (dirList) with the set files of
// the chosen folder (filList), the free space, the source set and whether it is compressed,
// the name box, "   Compress File" and the buttons. Its rules are CopySetLogic's.
class CopySetDialog : public QDialog {
    Q_OBJECT
public:
    // closeAllSets closes the open data sets before the copy; showIntroBox follows the copy.
    CopySetDialog(QWidget* mainWindow, std::function<void()> closeAllSets,
               std::function<void()> showIntroBox);

    // Prepares the dialog for the set file setName (full path) and shows it modally.
    void setFileBoxForCopy(const std::string& setName);
    // Prepares without showing (tests and the modal show above).
    void prepare(const std::string& setName);
    void setFolder(const std::string& folder);
    std::string folder() const { return folder_; }

    QListWidget* filList() const { return filList_; }
    QLineEdit* txtNewName() const { return txtNewName_; }
    QCheckBox* chkCompress() const { return chkCompress_; }
    QLabel* lblSpaceFree() const { return lblSpaceFree_; }
    QLabel* lblSetName() const { return lblSetName_; }
    QLabel* lblCompressed() const { return lblCompressed_; }
    QPushButton* cmdSave() const { return cmdSave_; }
    QPushButton* cmdCancel() const { return cmdCancel_; }
    // Runs "&save Data" as its button does.
    CopySetLogic::SaveResult clickSave();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fileClicked();

    CopySetLogic logic_;
    std::function<void()> closeAllSets_;
    std::function<void()> showIntroBox_;
    std::string folder_;
    bool loading_ = false;
    QFileSystemModel* folders_;
    QTreeView* dirList_;
    QListWidget* filList_;
    QLabel* lblSpaceFree_;
    QLabel* lblSetName_;
    QLabel* lblCompressed_;
    QLabel* lblFileName_;
    QLineEdit* txtNewName_;
    QCheckBox* chkCompress_;
    QLabel* lblCopyMsg_;
    QLabel* picRetrieve_;
    QPushButton* cmdSave_;
    QPushButton* cmdCancel_;
};
