/*
 * The application-modal dialog that chooses where a downloaded data set is stored. It offers a
 * drive list, a folder tree on a QFileSystemModel, the folder's data sets, a new name, unit
 * resistance and a comment, and holds the USB control inside a hidden Downloading box.
 * RetrieveLogic holds the state and rules. The window forwards edits and clicks to it, and through
 * the view callbacks mirrors its state into the widgets under the updating_ guard, turns the busy
 * state and the download box on and off, and emits closedToIntro or storedSet. setUp rebuilds the
 * drive list for each showing and lets showEvent ask once for the free-space check.
 */
#include "gui/retrieval/RetrieveWindow.h"

#include "core/retrieval/RetrieveRules.h"
#include "gui/retrieval/UsbControlHost.h"
#include "gui/usbcontrol/UsbControlInterface.h"
#include "gui/widgets/FolderTree.h"
#include "gui/widgets/LengthUnitBox.h"
#include "gui/widgets/WidgetNames.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStorageInfo>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// The mounted file systems a data set could go to.
std::vector<std::string> mountedFileSystems() {
    std::vector<std::string> out;
    // Only valid, ready volumes whose root is an absolute path to a directory are kept, so a
    // single bind-mounted file is dropped.
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes()) {
        // Files bound into place (as containers do) are no places for data sets.
        if (s.isValid() && s.isReady() && s.rootPath().startsWith('/') &&
            QFileInfo(s.rootPath()).isDir()) {
            out.push_back(s.rootPath().toStdString());
        }
    }
    // If no volume qualifies, "/" is offered, so the drive list is never empty.
    if (out.empty()) {
        out.push_back("/");
    }
    return out;
}

// Only what the box takes: a typed key that it refuses never reaches the text.
bool refusedKey(QKeyEvent* key, bool (*allowed)(int)) {
    const QString text = key->text();
    // Only one printable character is judged. Keys with no text (arrows, function keys), text
    // longer than one character, control characters below 0x20 and DEL pass unchecked.
    if (text.size() != 1 || text.at(0).unicode() < 0x20 || text.at(0).unicode() == 0x7F) {
        return false; // editing and control keys (paste included) pass
    }
    // A true result makes eventFilter swallow the key.
    return !allowed(static_cast<int>(text.at(0).unicode()));
}

} // namespace

RetrieveWindow::RetrieveWindow(QWidget* parent, RetrieveEnvironment environment)
    : QDialog(parent), drvList_(new QComboBox), lblSpaceFree_(new QLabel),
      folders_(new QFileSystemModel(this)), dirList_(new QTreeView), lblFolder_(new QLabel),
      filList_(new QListWidget), txtNewName_(new QLineEdit),
      cmdNewDirectory_(new QPushButton("Create New Directory")), picNewDirectory_(new QFrame),
      txtNewDirectory_(new QLineEdit("NewDirectory")),
      cmdSetStartDir_(new QPushButton("Set As Default Start Directory")),
      txtUnitRes_(new QLineEdit), radMetres_(new QRadioButton("&m/s")),
      radFeet_(new QRadioButton("&ft./sec.")), lblMetresUsed_(new QLabel("ohms/m")),
      txtShowComment_(new QPlainTextEdit), framShowDL_(new QGroupBox("Downloading")),
      cmdRetrieveData_(new QPushButton("Retrieve &Data")), cmdCancel_(new QPushButton("&Cancel")) {
    setObjectName("frmQN2Retrieve");
    setWindowTitle(RetrieveLogic::Caption);
    // Unlike the programming window, this dialog blocks the rest of the application while shown.
    setWindowModality(Qt::ApplicationModal);

    // The control is parented to the Downloading box, so it is seen only when showDownloading
    // shows that box.
    ctl_ = UsbControlHost::createControl(framShowDL_);
    ctl_->widget()->setObjectName("ctlCurQN2Cable");
    control_ = std::make_unique<RecorderControlOf<UsbControlInterface>>(*ctl_);
    // The mount list comes from mountedFileSystems only when the environment supplies none.
    if (!environment.mounts) {
        environment.mounts = mountedFileSystems;
    }
    // logic_ is declared after control_, so it is destroyed first and never outlives the control
    // it refers to.
    logic_ = std::make_unique<RetrieveLogic>(*control_, std::move(environment));

    named(drvList_, "drvList", "Drive");
    named(lblSpaceFree_, "lblSpaceFree", "Free space");
    named(dirList_, "dirList", "Folders");
    named(lblFolder_, "lblFolder", "Folder");
    named(filList_, "filList", "Data sets");
    named(txtNewName_, "txtNewName", "Name:");
    named(cmdNewDirectory_, "cmdNewDirectory", "Create New Directory");
    named(picNewDirectory_, "picNewDirectory", "Enter new directory name");
    named(txtNewDirectory_, "txtNewDirectory", "Enter new directory name");
    named(cmdSetStartDir_, "cmdSetStartDir", "Set As Default Start Directory");
    named(txtUnitRes_, "txtUnitRes", "Unit Resistance");
    named(radMetres_, "radMetres", "m/s");
    named(radFeet_, "radFeet", "ft./sec.");
    named(lblMetresUsed_, "lblMetresUsed", "Unit");
    named(txtShowComment_, "txtShowComment", "Test Comments");
    named(framShowDL_, "framShowDL", "Downloading");
    named(cmdRetrieveData_, "cmdRetrieveData", "Retrieve Data");
    named(cmdCancel_, "cmdCancel", "Cancel");

    showFoldersOnly(*dirList_, *folders_);
    dirList_->setMinimumSize(280, 260);
    filList_->setMinimumWidth(200);
    lblFolder_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    txtShowComment_->setMaximumHeight(80);
    // New names are limited to 200 characters.
    txtNewName_->setMaxLength(200);
    txtUnitRes_->setMaximumWidth(110);
    radMetres_->setChecked(true);

    auto* lblDrive = new QLabel("Dri&ve:");
    lblDrive->setBuddy(drvList_);
    auto* top = new QHBoxLayout;
    top->addWidget(lblDrive);
    top->addWidget(drvList_, 1);
    top->addWidget(lblSpaceFree_);

    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* lblFolders = new QLabel("F&olders:");
    lblFolders->setBuddy(dirList_);
    left->addWidget(lblFolders);
    left->addWidget(dirList_, 1);
    auto* right = new QVBoxLayout;
    auto* lblSets = new QLabel("Data &sets:");
    lblSets->setBuddy(filList_);
    right->addWidget(lblSets);
    right->addWidget(filList_, 1);
    lists->addLayout(left, 3);
    lists->addLayout(right, 2);

    auto* lblCriteria = new QLabel("&Name:");
    lblCriteria->setObjectName("lblCriteria");
    lblCriteria->setBuddy(txtNewName_);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(lblCriteria);
    nameRow->addWidget(txtNewName_, 1);
    nameRow->addWidget(cmdNewDirectory_);
    nameRow->addWidget(cmdSetStartDir_);

    auto* newDirLayout = new QHBoxLayout(picNewDirectory_);
    auto* lblNewDir = new QLabel("Enter new directory name");
    lblNewDir->setBuddy(txtNewDirectory_);
    auto* cmdNewDirOK = new QPushButton("OK");
    named(cmdNewDirOK, "cmdNewDirOK", "OK");
    auto* cmdCancelNewDir = new QPushButton("Cancel");
    named(cmdCancelNewDir, "cmdCancelNewDir", "Cancel");
    newDirLayout->addWidget(lblNewDir);
    newDirLayout->addWidget(txtNewDirectory_, 1);
    newDirLayout->addWidget(cmdNewDirOK);
    newDirLayout->addWidget(cmdCancelNewDir);
    picNewDirectory_->setFrameShape(QFrame::StyledPanel);
    // The new-directory panel stays hidden until Create New Directory is clicked.
    picNewDirectory_->hide();

    auto* lblUnitRes = new QLabel("&Unit Resistance");
    lblUnitRes->setBuddy(txtUnitRes_);
    auto* framFeetOrMetres = lengthUnitBox(radMetres_, radFeet_);
    auto* unitRow = new QHBoxLayout;
    unitRow->addWidget(lblUnitRes);
    unitRow->addWidget(txtUnitRes_);
    unitRow->addWidget(lblMetresUsed_);
    unitRow->addWidget(framFeetOrMetres);
    unitRow->addStretch(1);

    auto* lblComments = new QLabel("Test Comments");
    lblComments->setBuddy(txtShowComment_);

    auto* dlLayout = new QVBoxLayout(framShowDL_);
    dlLayout->addWidget(ctl_->widget());
    // The Downloading box, with the USB control, stays hidden until the logic calls
    // showDownloading(true).
    framShowDL_->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdRetrieveData_);
    buttons->addWidget(cmdCancel_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lblFolder_);
    layout->addLayout(lists, 1);
    layout->addLayout(nameRow);
    layout->addWidget(picNewDirectory_);
    layout->addLayout(unitRow);
    layout->addWidget(lblComments);
    layout->addWidget(txtShowComment_);
    layout->addWidget(framShowDL_);
    layout->addLayout(buttons);
    resize(780, 620);

    cmdRetrieveData_->setDefault(true);
    // The filter refuses keys per field, handles Enter on an empty name and selects the name on
    // focus; see eventFilter.
    txtNewName_->installEventFilter(this);
    txtUnitRes_->installEventFilter(this);

    // The folder tree fills in as folders are read: show the current folder once it is there.
    connect(folders_, &QFileSystemModel::directoryLoaded, this, [this] { showFolderInTree(); });
    connect(dirList_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) {
                // The guard keeps tree moves made by showFolderInTree from being reported back to
                // the logic as the user's choice.
                if (!updating_ && index.isValid()) {
                    logic_->setFolder(folders_->filePath(index).toStdString());
                }
            });
    // activated fires only on user choice, not on setCurrentIndex. The item data holds the bare
    // drive path, while the item text also carries the free-space caption.
    connect(drvList_, &QComboBox::activated, this, [this](int row) {
        logic_->changeDrive(drvList_->itemData(row).toString().toStdString());
    });
    connect(filList_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { logic_->fileClicked(item->text().toStdString()); });
    connect(txtNewName_, &QLineEdit::textEdited, this,
            [this](const QString& text) { logic_->nameEdited(text.toStdString()); });
    connect(txtUnitRes_, &QLineEdit::textEdited, this,
            [this](const QString& text) { logic_->unitResEdited(text.toStdString()); });
    connect(radMetres_, &QRadioButton::toggled, this, [this](bool on) {
        if (!updating_) {
            logic_->setMetres(on);
        }
    });
    connect(txtShowComment_, &QPlainTextEdit::textChanged, this, [this] {
        if (!updating_) {
            logic_->setComment(txtShowComment_->toPlainText().toStdString());
        }
    });
    connect(cmdNewDirectory_, &QPushButton::clicked, this, [this] {
        picNewDirectory_->show();
        txtNewDirectory_->setFocus();
        txtNewDirectory_->selectAll();
    });
    // Cancel only hides the panel; the logic is not told.
    connect(cmdCancelNewDir, &QPushButton::clicked, picNewDirectory_, &QWidget::hide);
    // The panel is hidden first, and the typed name goes to the logic as it stands.
    connect(cmdNewDirOK, &QPushButton::clicked, this, [this] {
        picNewDirectory_->hide();
        logic_->createDirectory(txtNewDirectory_->text().toStdString());
    });
    connect(cmdSetStartDir_, &QPushButton::clicked, this, [this] { logic_->setStartDirectory(); });
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { logic_->cancel(); });
    connect(cmdRetrieveData_, &QPushButton::clicked, this, [this] { logic_->retrieveData(); });

    // load runs after the view is attached, so any state it reports reaches the widgets.
    logic_->setView(this);
    logic_->load();
}

RetrieveWindow::~RetrieveWindow() {
    // The view is detached so the logic makes no more calls into this window while its members are
    // destroyed.
    logic_->setView(nullptr);
}

void RetrieveWindow::setUp() {
    buildDriveList();
    logic_->setUp();
    // Cleared before show(), so showEvent runs the free-space check again for this showing.
    shownOnce_ = false;
    show();
    raise();
    activateWindow();
    // Focusing the name field also selects its text, through the FocusIn branch of eventFilter.
    txtNewName_->setFocus();
}

void RetrieveWindow::buildDriveList() {
    const bool was = updating_;
    updating_ = true;
    drvList_->clear();
    for (const std::string& drive : logic_->drives()) {
        const QStorageInfo info(qs(drive));
        const long mb =
            info.isValid() ? static_cast<long>(info.bytesAvailable() / (1024 * 1024)) : -1;
        // The text shows the drive with its caption, and the data keeps the bare drive path that
        // findData and the activated handler use.
        drvList_->addItem(qs(drive + "  (" + RetrieveRules::freeSpaceCaption(mb) + ")"), qs(drive));
    }
    updating_ = was;
}

void RetrieveWindow::showFolderInTree() {
    // An index is invalid until the model has loaded the folder. This then returns, and is tried
    // again on directoryLoaded or by the timer in showEvent.
    const QModelIndex index = folders_->index(qs(logic_->folder()));
    if (!index.isValid()) {
        return;
    }
    const bool was = updating_;
    updating_ = true;
    dirList_->setCurrentIndex(index);
    dirList_->scrollTo(index, QAbstractItemView::PositionAtCenter);
    updating_ = was;
}

void RetrieveWindow::stateChanged() {
    const bool was = updating_;
    updating_ = true;
    const QString folder = qs(logic_->folder());
    // The tree is moved only when the folder changed, so the user's scrolling is not reset on
    // every state change.
    if (lblFolder_->text() != folder) {
        lblFolder_->setText(folder);
        showFolderInTree();
    }
    // A drive that is not in the list leaves the combo box where it is.
    const int driveRow = drvList_->findData(qs(logic_->drive()));
    if (driveRow >= 0) {
        drvList_->setCurrentIndex(driveRow);
    }
    lblSpaceFree_->setText(qs(logic_->freeSpaceCaption()));
    QStringList files;
    for (const std::string& f : logic_->setFiles()) {
        files << qs(f);
    }
    QStringList shown;
    for (int i = 0; i < filList_->count(); ++i) {
        shown << filList_->item(i)->text();
    }
    // The list is rebuilt only when the names differ, so a clicked item keeps its selection
    // otherwise.
    if (files != shown) {
        filList_->clear();
        filList_->addItems(files);
    }
    if (txtNewName_->text() != qs(logic_->name())) {
        txtNewName_->setText(qs(logic_->name()));
    }
    if (txtUnitRes_->text() != qs(logic_->unitRes())) {
        txtUnitRes_->setText(qs(logic_->unitRes()));
    }
    radMetres_->setChecked(logic_->metres());
    radFeet_->setChecked(!logic_->metres());
    lblMetresUsed_->setText(qs(logic_->unitLabel()));
    if (txtShowComment_->toPlainText() != qs(logic_->comment())) {
        txtShowComment_->setPlainText(qs(logic_->comment()));
    }
    // While busy, setBusy also disables this button; stateChanged follows only the logic's rule.
    cmdRetrieveData_->setEnabled(logic_->retrieveEnabled());
    updating_ = was;
}

void RetrieveWindow::showDownloading(bool shown) {
    framShowDL_->setVisible(shown);
}

void RetrieveWindow::setBusy(bool busy) {
    // While busy, every input is disabled, Cancel included. Retrieve Data is enabled only when not
    // busy and the logic allows it.
    for (QWidget* w : std::initializer_list<QWidget*>{
             drvList_, dirList_, filList_, txtNewName_, cmdNewDirectory_, picNewDirectory_,
             cmdSetStartDir_, txtUnitRes_, radMetres_, radFeet_, txtShowComment_, cmdCancel_}) {
        w->setEnabled(!busy);
    }
    cmdRetrieveData_->setEnabled(!busy && logic_->retrieveEnabled());
}

void RetrieveWindow::focusName() {
    txtNewName_->setFocus();
}

void RetrieveWindow::focusComment() {
    txtShowComment_->setFocus();
}

void RetrieveWindow::closeToIntro() {
    hide();
    emit closedToIntro();
}

void RetrieveWindow::testStored(const std::string& setFile) {
    emit storedSet(qs(setFile));
}

bool RetrieveWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == txtNewName_) {
            // Enter with an empty name goes to the logic and is swallowed. With a name, Enter
            // passes on, and the dialog presses its default button, Retrieve Data.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                if (txtNewName_->text().isEmpty()) {
                    logic_->nameEnterPressed();
                    return true;
                }
                return false;
            }
            return refusedKey(key, RetrieveRules::nameKeyAllowed);
        }
        if (watched == txtUnitRes_) {
            return refusedKey(key, RetrieveRules::unitResKeyAllowed);
        }
    } else if (event->type() == QEvent::FocusIn && watched == txtNewName_) {
        // Selecting is deferred to the event loop so that it runs after focus handling has
        // finished, and the selection is not immediately replaced.
        QTimer::singleShot(0, txtNewName_, &QLineEdit::selectAll);
    }
    return QDialog::eventFilter(watched, event);
}

void RetrieveWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A tree not yet on screen cannot scroll: show the current folder once it is.
    QTimer::singleShot(100, this, [this] { showFolderInTree(); });
    // Once per showing: the warning's own box would activate the window again.
    if (!shownOnce_) {
        shownOnce_ = true;
        // The check is deferred, and skipped if the window was hidden in the meantime.
        QTimer::singleShot(0, this, [this] {
            if (isVisible()) {
                logic_->showFreeSpace();
            }
        });
    }
}

void RetrieveWindow::closeEvent(QCloseEvent* event) {
    // A close is refused while the set is being stored.
    if (logic_->storing()) {
        event->ignore();
        return;
    }
    event->accept();
    logic_->cancel();
}

// Escape never hides the window itself; the logic's cancel decides, and it is not called while
// storing.
void RetrieveWindow::reject() {
    if (!logic_->storing()) {
        logic_->cancel();
    }
}
