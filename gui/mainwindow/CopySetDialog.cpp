/*
 * Builds the save-as dialog for a data set and wires its widgets to CopySetLogic, which holds the
 * naming rules and does the copy. A folder tree backed by a file system model picks the target
 * folder. setFolder refills the list of set files and the free space line and keeps the tree's
 * current item in step, with loading_ stopping the tree's own change signal from calling setFolder
 * again. prepare must run before the dialog is shown, since it loads the source set into the logic
 * and fills the captions and the proposed name. clickSave hands the copy to the logic and accepts
 * the dialog for any result other than Nothing or Refused.
 */
#include "gui/mainwindow/CopySetDialog.h"

#include "core/appflow/OpenSetSteps.h"
#include "core/base/UserFolders.h"
#include "gui/widgets/FolderTree.h"
#include "gui/widgets/WidgetNames.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

// Every widget is made in the initialiser list before the body runs; the layouts below then make
// them children of the dialog.
CopySetDialog::CopySetDialog(QWidget* mainWindow, std::function<void()> closeAllSets,
                             std::function<void()> showIntroBox)
    : QDialog(mainWindow), closeAllSets_(std::move(closeAllSets)),
      showIntroBox_(std::move(showIntroBox)), folders_(new QFileSystemModel(this)),
      dirList_(named(new QTreeView, "dirList", "Folders")),
      filList_(named(new QListWidget, "filList", "Data sets")),
      lblSpaceFree_(named(new QLabel, "lblSpaceFree", "Free space")),
      lblSetName_(named(new QLabel, "lblSetName", "Data set")),
      lblCompressed_(named(new QLabel, "lblCompressed", "Compressed")),
      lblFileName_(named(new QLabel("Name"), "lblFileName", "Name")),
      txtNewName_(named(new QLineEdit, "txtNewName", "Name")),
      chkCompress_(named(new QCheckBox("   Compress File"), "chkCompress", "Compress File")),
      lblCopyMsg_(
          named(new QLabel("      This copies the .plr file, the data file, and all the associated "
                           "graph files."),
                "lblCopyMsg",
                "This copies the .plr file, the data file, and all the associated graph files.")),
      picRetrieve_(named(new QLabel, "picRetrieve", "Save data set")),
      cmdSave_(named(new QPushButton("&Save Data"), "cmdSave", "Save Data")),
      cmdCancel_(named(new QPushButton("&Cancel"), "cmdCancel", "Cancel")) {
    setObjectName("frmCopySet");
    setWindowTitle(" Save Data Set As ...");
    setModal(true);
    lblFileName_->setBuddy(txtNewName_);

    showFoldersOnly(*dirList_, *folders_);
    dirList_->setMinimumSize(260, 280);
    filList_->setMinimumWidth(200);
    picRetrieve_->setPixmap(style()->standardIcon(QStyle::SP_DialogSaveButton).pixmap(48, 48));
    lblCompressed_->setStyleSheet("font-weight: bold;");
    lblCopyMsg_->setWordWrap(true);

    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("Folders:"));
    left->addWidget(dirList_, 1);
    left->addWidget(lblSpaceFree_);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel("Data sets:"));
    right->addWidget(filList_, 1);
    lists->addLayout(left, 3);
    lists->addLayout(right, 2);

    auto* source = new QGridLayout;
    source->addWidget(picRetrieve_, 0, 0, 2, 1);
    source->addWidget(new QLabel("Saving:"), 0, 1);
    source->addWidget(lblSetName_, 0, 2);
    source->addWidget(lblCompressed_, 1, 2);
    source->setColumnStretch(3, 1);

    auto* name = new QHBoxLayout;
    name->addWidget(lblFileName_);
    name->addWidget(txtNewName_, 1);
    name->addWidget(chkCompress_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdSave_);
    buttons->addWidget(cmdCancel_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(source);
    layout->addLayout(lists, 1);
    layout->addLayout(name);
    layout->addWidget(lblCopyMsg_);
    layout->addLayout(buttons);
    resize(700, 520);

    cmdSave_->setDefault(true);
    // The filter on the name box sees each key before the line edit does, so refused characters
    // are dropped and Enter is handled there.
    txtNewName_->installEventFilter(this);

    // The model loads folders in the background, so the current folder can be selected in the tree
    // only once its directory has loaded. loading_ keeps that selection from running setFolder a
    // second time.
    connect(folders_, &QFileSystemModel::directoryLoaded, this, [this](const QString&) {
        const QModelIndex index = folders_->index(QString::fromStdString(folder_));
        if (index.isValid()) {
            loading_ = true;
            dirList_->setCurrentIndex(index);
            dirList_->scrollTo(index);
            loading_ = false;
        }
    });
    // A folder picked in the tree becomes the target folder; changes that the code itself makes
    // while loading_ is set are skipped.
    connect(dirList_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) {
                if (!loading_ && index.isValid()) {
                    setFolder(folders_->filePath(index).toStdString());
                }
            });
    connect(filList_, &QListWidget::itemClicked, this, [this] { fileClicked(); });
    // Save is enabled only while the name box holds text.
    connect(txtNewName_, &QLineEdit::textChanged, this,
            [this](const QString& text) { cmdSave_->setEnabled(!text.isEmpty()); });
    connect(cmdSave_, &QPushButton::clicked, this, [this] { clickSave(); });
    connect(cmdCancel_, &QPushButton::clicked, this, &QDialog::reject);

    // Starts in the user's data folder; the tree follows once the model has loaded that folder.
    setFolder(UserFolders::dataFolder());
}

// Resets the dialog for another source set. The logic is loaded first because the captions and the
// proposed name come from it. The free space line is for the folder chosen last, which stays
// across calls.
void CopySetDialog::prepare(const std::string& setName) {
    logic_.setFileBoxForCopy(setName);
    lblCompressed_->setText(QString::fromStdString(logic_.compressedCaption()));
    filList_->setEnabled(true);
    cmdCancel_->setEnabled(true);
    picRetrieve_->show();
    cmdSave_->show();
    setWindowTitle(" Save Data Set As ...");
    txtNewName_->setText(QString::fromStdString(logic_.proposedName()));
    lblSetName_->setText(QString::fromStdString(logic_.setNameCaption()));
    lblSpaceFree_->setText(QString::fromStdString(CopySetLogic::freeSpaceText(folder_)));
}

// exec blocks until the dialog is accepted or rejected.
void CopySetDialog::setFileBoxForCopy(const std::string& setName) {
    prepare(setName);
    exec();
}

// Called both by the tree and from code. The tree is moved only when its current item differs, and
// loading_ keeps that move from coming back here. While the model has not loaded the folder the
// index is invalid, and the tree waits for directoryLoaded.
void CopySetDialog::setFolder(const std::string& folder) {
    folder_ = folder;
    filList_->clear();
    for (const std::string& name : OpenSetSteps::setFilesIn(folder)) {
        filList_->addItem(QString::fromStdString(name));
    }
    lblSpaceFree_->setText(QString::fromStdString(CopySetLogic::freeSpaceText(folder)));
    const QModelIndex index = folders_->index(QString::fromStdString(folder));
    if (index.isValid() && dirList_->currentIndex() != index) {
        loading_ = true;
        dirList_->setCurrentIndex(index);
        loading_ = false;
    }
}

// Clicking a set file puts the name CopySetLogic::nameFromFile derives from it into the name box.
void CopySetDialog::fileClicked() {
    if (const QListWidgetItem* item = filList_->currentItem()) {
        txtNewName_->setText(
            QString::fromStdString(CopySetLogic::nameFromFile(item->text().toStdString())));
    }
}

// The wait cursor spans the whole save. The first callback, which the logic may call during the
// save, hides the dialog and closes all open sets; showIntroBox is passed on as given. Refused
// puts the focus back in the name box and keeps the dialog open, Nothing leaves it open as it is,
// and any other result accepts it.
CopySetLogic::SaveResult CopySetDialog::clickSave() {
    const std::string name = txtNewName_->text().toStdString();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto result = logic_.save(
        folder_, name, chkCompress_->isChecked(),
        [this] {
            hide();
            if (closeAllSets_) {
                closeAllSets_();
            }
        },
        showIntroBox_);
    QApplication::restoreOverrideCursor();
    if (result == CopySetLogic::SaveResult::Refused) {
        txtNewName_->setFocus();
    } else if (result != CopySetLogic::SaveResult::Nothing) {
        accept();
    }
    return result;
}

// Enter in the name box calls enterInEmptyName with the text and is swallowed only while the box
// is empty; with a name it passes on, so the default Save button runs. A single printable
// character that the logic does not allow is dropped, while control keys and text of several
// characters pass through.
bool CopySetDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtNewName_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            CopySetLogic::enterInEmptyName(txtNewName_->text().toStdString());
            return txtNewName_->text().isEmpty();
        }
        const QString text = key->text();
        if (text.size() == 1 && text[0].unicode() >= 32 &&
            !CopySetLogic::nameKeyAllowed(text[0].unicode())) {
            return true; // refused key
        }
    }
    return QDialog::eventFilter(watched, event);
}
