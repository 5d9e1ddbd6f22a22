/*
 * A modal dialog for choosing a data set file. A folder tree backed by a QFileSystemModel sets the
 * folder, whose set files fill the list, and picking a file fills the name, comment, serial number
 * and error label from OpenSetSteps::select. setUp loads the start folder on first use or returns
 * to the last one, applies any preselected file, runs the dialog, and opens the accepted path
 * through OpenSetSteps::openSet. loading_ is raised while the code itself moves the tree's current
 * index, so the tree's own signals do not call setFolder again.
 */
#include "gui/mainwindow/OpenSetDialog.h"

#include "core/base/Messages.h"
#include "core/registry/DataSetRegistry.h"
#include "core/registry/GraphShell.h"
#include "gui/widgets/FolderTree.h"

#include <QApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <exception>

OpenSetDialog::OpenSetDialog(QWidget* mainWindow)
    : QDialog(mainWindow), folders_(new QFileSystemModel(this)), dirList_(new QTreeView),
      lblFolder_(new QLabel), filList_(new QListWidget), txtNewName_(new QLineEdit),
      txtShowComment_(new QPlainTextEdit), txtSerialNr_(new QLineEdit),
      lblFileError_(new QLabel(" File Error")), cmdOpen_(new QPushButton("&Open")),
      cmdCancel_(new QPushButton("&Cancel")), cmdHomeDir_(new QPushButton("&Home Directory")),
      cmdSetStartDirectory_(new QPushButton("Set current directory as default for data analysis")) {
    // The object names let the widgets be looked up with findChild.
    setObjectName("frmOpenSet");
    setModal(true);
    dirList_->setObjectName("dirList");
    filList_->setObjectName("filList");
    txtNewName_->setObjectName("txtNewName");
    txtShowComment_->setObjectName("txtShowComment");
    txtSerialNr_->setObjectName("txtSerialNr");
    lblFileError_->setObjectName("lblFileError");
    cmdOpen_->setObjectName("cmdOpen");
    cmdCancel_->setObjectName("cmdCancel");
    cmdHomeDir_->setObjectName("cmdHomeDir");
    cmdSetStartDirectory_->setObjectName("cmdSetStartDirectory");
    lblFolder_->setObjectName("lblFolder");

    showFoldersOnly(*dirList_, *folders_);
    dirList_->setMinimumSize(260, 300);
    filList_->setMinimumWidth(220);
    txtShowComment_->setReadOnly(true);
    txtShowComment_->setMaximumHeight(90);
    txtSerialNr_->setReadOnly(true);
    // The red label stays hidden until fileClicked finds a set with a file error.
    lblFileError_->setStyleSheet("color: red; font-weight: bold;");
    lblFileError_->hide();
    lblFolder_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("Folders:"));
    left->addWidget(dirList_, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel("Data sets:"));
    right->addWidget(filList_, 1);
    // Stretch factors 3 and 2 give the folder pane three fifths of the width.
    lists->addLayout(left, 3);
    lists->addLayout(right, 2);

    auto* lblName = new QLabel("Name :");
    lblName->setObjectName("lblName");
    auto* lblComments = new QLabel("File Comments:");
    lblComments->setObjectName("lblComments");
    auto* lblSerialNr = new QLabel("Serial #");
    lblSerialNr->setObjectName("lblSerialNr");
    auto* fields = new QGridLayout;
    fields->addWidget(lblName, 0, 0);
    fields->addWidget(txtNewName_, 0, 1);
    fields->addWidget(lblSerialNr, 0, 2);
    fields->addWidget(txtSerialNr_, 0, 3);
    fields->addWidget(lblFileError_, 0, 4);
    fields->addWidget(lblComments, 1, 0, Qt::AlignTop);
    fields->addWidget(txtShowComment_, 1, 1, 1, 4);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdOpen_);
    buttons->addWidget(cmdCancel_);
    buttons->addStretch();
    buttons->addWidget(cmdHomeDir_);
    buttons->addWidget(cmdSetStartDirectory_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblFolder_);
    layout->addLayout(lists, 1);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    resize(760, 560);

    // Open is the default button, but it stays disabled until nameChanged sees text in the name
    // box.
    cmdOpen_->setDefault(true);
    cmdOpen_->setEnabled(false);
    // These filters send Enter and typed keys in the name box, and focus arriving in the comment
    // box or file list, to eventFilter.
    txtNewName_->installEventFilter(this);
    txtShowComment_->installEventFilter(this);
    filList_->installEventFilter(this);

    // The folder tree fills in as folders are read: show the current folder once it is there.
    connect(folders_, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
        // directoryLoaded fires for every folder the model reads. Only folder_ itself or one of
        // its ancestors matters: with folder_ "/data/sets", a loaded "/data" passes as the prefix
        // "/data/", while "/datax" fails.
        const QString current = QString::fromStdString(folder_);
        if (!(current == loaded ||
              current.startsWith(loaded.endsWith('/') ? loaded : loaded + '/'))) {
            return; // a folder the user opened elsewhere in the tree
        }
        const QModelIndex index = folders_->index(current);
        if (index.isValid()) {
            // The saved flag is restored afterwards, so a call made during load or homeDirectory
            // keeps loading_ raised.
            const bool wasLoading = loading_;
            loading_ = true;
            dirList_->setCurrentIndex(index);
            loading_ = wasLoading;
            // Scrolled once the tree has laid out the rows just read.
            QTimer::singleShot(100, this, [this] {
                const QModelIndex shown = folders_->index(QString::fromStdString(folder_));
                if (shown.isValid()) {
                    dirList_->scrollTo(shown, QAbstractItemView::PositionAtCenter);
                }
            });
        }
    });
    connect(dirList_, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        if (!loading_) {
            setFolder(folders_->filePath(index).toStdString());
        }
    });
    // currentChanged also fires on keyboard moves. The loading_ guard stops setFolder's own
    // setCurrentIndex from re-entering setFolder.
    connect(dirList_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) {
                if (!loading_ && index.isValid()) {
                    setFolder(folders_->filePath(index).toStdString());
                }
            });
    // itemClicked covers a click on the row that is already current, which currentRowChanged does
    // not report.
    connect(filList_, &QListWidget::itemClicked, this, [this] { fileClicked(); });
    connect(filList_, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row -1 means there is no current item, so there is nothing to show.
        if (row >= 0) {
            fileClicked();
        }
    });
    // A double click opens the set only when a name has been filled in.
    connect(filList_, &QListWidget::itemDoubleClicked, this, [this] {
        if (cmdOpen_->isEnabled()) {
            clickOpen();
        }
    });
    connect(txtNewName_, &QLineEdit::textChanged, this, [this] { nameChanged(); });
    connect(cmdOpen_, &QPushButton::clicked, this, &OpenSetDialog::clickOpen);
    connect(cmdCancel_, &QPushButton::clicked, this, &OpenSetDialog::cancel);
    connect(cmdHomeDir_, &QPushButton::clicked, this, &OpenSetDialog::homeDirectory);
    connect(cmdSetStartDirectory_, &QPushButton::clicked, this, &OpenSetDialog::setStartDirectory);
}

// loading_ keeps the tree's signals from re-running setFolder. loaded_ makes later setUp calls
// reuse folder_ instead of the start folder.
void OpenSetDialog::load() {
    loading_ = true;
    setWindowTitle(" Choose QuenloII file");
    setFolder(OpenSetSteps::startFolder());
    loaded_ = true;
    loading_ = false;
}

void OpenSetDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A tree not yet on screen cannot scroll: show the current folder once it is.
    QTimer::singleShot(100, this, [this] {
        const QModelIndex shown = folders_->index(QString::fromStdString(folder_));
        if (shown.isValid()) {
            dirList_->scrollTo(shown, QAbstractItemView::PositionAtCenter);
        }
    });
    // Never closer than 50 pixels to the screen's edges.
    if (x() < 50 || y() < 50) {
        // For example, a dialog shown at (10, 200) is moved to (50, 200).
        move(std::max(x(), 50), std::max(y(), 50));
    }
}

bool OpenSetDialog::setUp() {
    // The first call loads the start folder. Later calls return to the last folder, or to the
    // start folder if none was set.
    if (!loaded_) {
        load();
    } else {
        setFolder(folder_.empty() ? OpenSetSteps::startFolder() : folder_);
    }
    if (!preselected_.empty()) {
        // A preselected "/data/run1.set" selects the folder "/data" and then the item "run1.set".
        // For "/run1.set" the slash is at index 0, so the folder becomes "/". A path without a
        // slash is ignored.
        const auto slash = preselected_.rfind('/');
        if (slash != std::string::npos) {
            setFolder(preselected_.substr(0, slash == 0 ? 1 : slash));
            const auto found = filList_->findItems(
                QString::fromStdString(preselected_.substr(slash + 1)), Qt::MatchExactly);
            if (!found.isEmpty()) {
                filList_->setCurrentItem(found.first());
            }
        }
        // The preselection applies to one setUp only.
        preselected_.clear();
    }
    // Cleared so that a cancelled run leaves chosenSetFile empty.
    chosen_.clear();
    if (exec() != QDialog::Accepted || chosen_.empty()) {
        return false;
    }
    // Pending events, such as repainting after the dialog closes, run before the set is opened.
    QApplication::processEvents();
    try {
        return OpenSetSteps::openSet(chosen_);
    } catch (const std::exception&) {
        Messages::showMessage("Error - cannot open file.");
        return false;
    }
}

// folder_ is stored even when the model has not read the folder yet. The directoryLoaded handler
// selects it in the tree once the folder is read.
void OpenSetDialog::setFolder(const std::string& folder) {
    folder_ = folder;
    const QString path = QString::fromStdString(folder);
    lblFolder_->setText(path);
    const QModelIndex index = folders_->index(path);
    if (index.isValid()) {
        const bool wasLoading = loading_;
        loading_ = true;
        dirList_->setCurrentIndex(index);
        dirList_->scrollTo(index);
        dirList_->expand(index);
        loading_ = wasLoading;
    }
    // Signals are blocked so that clearing and refilling the list does not run fileClicked for
    // each row change.
    filList_->blockSignals(true);
    filList_->clear();
    for (const std::string& name : OpenSetSteps::setFilesIn(folder)) {
        filList_->addItem(QString::fromStdString(name));
    }
    filList_->blockSignals(false);
    // Emptying the name box disables Open through textChanged and nameChanged. clearChosen leaves
    // the serial number, so it is cleared separately.
    clearChosen();
    txtSerialNr_->clear();
}

void OpenSetDialog::clearChosen() {
    txtShowComment_->clear();
    txtNewName_->clear();
    lblFileError_->hide();
}

void OpenSetDialog::fileClicked() {
    lblFileError_->hide();
    QListWidgetItem* item = filList_->currentItem();
    if (!item) {
        return;
    }
    txtShowComment_->clear();
    const OpenSetSteps::Selection s = OpenSetSteps::select(folder_, item->text().toStdString());
    txtNewName_->setText(QString::fromStdString(s.name));
    QString comment = QString::fromStdString(s.comment);
    // Windows line ends are turned into single newlines for the plain text box.
    comment.replace("\r\n", "\n");
    txtShowComment_->setPlainText(comment);
    // An empty serial number leaves the box as it was.
    if (!s.serialNr.empty()) {
        txtSerialNr_->setText(QString::fromStdString(s.serialNr));
    }
    lblFileError_->setVisible(s.fileError);
}

void OpenSetDialog::nameChanged() {
    cmdOpen_->setEnabled(!txtNewName_->text().isEmpty());
}

bool OpenSetDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtNewName_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter is consumed here. An empty name gives a message; otherwise the set is opened.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (txtNewName_->text().isEmpty()) {
                Messages::showMessage("File name must have more than one character.");
            } else {
                clickOpen();
            }
            return true;
        }
        const QString text = key->text();
        // A printable key that nameKeyAllowed rejects is swallowed. Backspace and arrow keys are
        // not printable and pass through.
        if (!text.isEmpty() && text.at(0).isPrint() &&
            !OpenSetSteps::nameKeyAllowed(text.at(0).unicode())) {
            return true;
        }
    } else if (watched == txtShowComment_ && event->type() == QEvent::FocusIn) {
        // selectAll is deferred to after the focus change, so the text is selected once focus has
        // settled.
        QTimer::singleShot(0, txtShowComment_, &QPlainTextEdit::selectAll);
    } else if (watched == filList_ && event->type() == QEvent::FocusIn) {
        // When focus enters a non-empty list with no current row or the first row, the first set
        // is selected and its details are shown.
        if (filList_->count() > 0 && filList_->currentRow() <= 0) {
            filList_->setCurrentRow(0);
            fileClicked();
            cmdOpen_->setEnabled(!txtNewName_->text().isEmpty());
        }
    }
    return QDialog::eventFilter(watched, event);
}

void OpenSetDialog::clickOpen() {
    // Open stays disabled while checkOpen runs. An empty result means the check failed, and the
    // button returns to the state the name box implies.
    cmdOpen_->setEnabled(false);
    const std::string path =
        OpenSetSteps::checkOpen(folder_, txtNewName_->text().toStdString(), expander_);
    if (path.empty()) {
        cmdOpen_->setEnabled(!txtNewName_->text().isEmpty());
        return;
    }
    // chosen_ is set before accept, so setUp sees the path once exec returns.
    chosen_ = path;
    QApplication::processEvents();
    accept();
}

void OpenSetDialog::cancel() {
    reject();
}

// cancel, Escape and the close box all lead back to the intro box.
void OpenSetDialog::reject() {
    QDialog::reject();
    DataSetRegistry::graphShell().showIntroBox();
}

void OpenSetDialog::homeDirectory() {
    // As in load, loading_ stops the tree's signals from calling setFolder a second time.
    loading_ = true;
    setFolder(OpenSetSteps::homeFolder());
    loading_ = false;
}

void OpenSetDialog::setStartDirectory() {
    OpenSetSteps::setStartDirectory(folder_);
}
