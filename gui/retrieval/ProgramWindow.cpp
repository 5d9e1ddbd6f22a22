/*
 * Builds the non-modal programming dialog: the plugin's USB control above a test bench.
 * ProgramLogic drives both, and reaches the control through a RecorderControl adapter. Edits and
 * clicks go to the logic. The logic calls back through ProgramView, and stateChanged copies its
 * values into the widgets with updating_ set, so signals raised by those programmatic changes are
 * not sent back. A title-bar close, Escape, and the control's exit and store-settings signals all
 * end in controlClosed. Only closeToIntro hides the window and emits closedToIntro.
 */
#include "gui/retrieval/ProgramWindow.h"

#include "core/base/UserFolders.h"
#include "core/retrieval/RetrieveRules.h"
#include "gui/retrieval/UsbControlHost.h"
#include "gui/usbcontrol/UsbControlInterface.h"
#include "gui/widgets/LengthUnitBox.h"
#include "gui/widgets/WidgetNames.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

ProgramWindow::ProgramWindow(QWidget* parent)
    : QDialog(parent), txtFileName_(new QLineEdit), txtComment_(new QPlainTextEdit),
      txtUnitRes_(new QLineEdit), radMetres_(new QRadioButton("&m/s")),
      radFeet_(new QRadioButton("&ft./sec.")), lblMetresUsed_(new QLabel("ohms/m")),
      cmdDownload_(new QPushButton("Download")), cmdStart_(new QPushButton("Test")) {
    setObjectName("frmQN2Program");
    setWindowTitle(ProgramLogic::Caption);
    setModal(false);

    // The control is created with this window as its parent.
    ctl_ = UsbControlHost::createControl(this);
    ctl_->widget()->setObjectName("ctlCurQN2Cable");
    // control_ refers to the control, and logic_ refers to control_. Members are destroyed in
    // reverse order, so logic_ goes first and never outlives what it refers to.
    control_ = std::make_unique<RecorderControlOf<UsbControlInterface>>(*ctl_);
    // The test bench's first file name: a data set in the default data folder.
    logic_ = std::make_unique<ProgramLogic>(*control_, UserFolders::dataFolder() + "/test06");

    named(txtFileName_, "txtFileName", "File name");
    named(txtComment_, "txtComment", "Comment");
    named(txtUnitRes_, "txtUnitRes", "Unit Resistance");
    named(radMetres_, "radMetres", "m/s");
    named(radFeet_, "radFeet", "ft./sec.");
    named(lblMetresUsed_, "lblMetresUsed", "Unit");
    named(cmdDownload_, "cmdDownload", "Download");
    named(cmdStart_, "cmdStart", "Test");
    // This is only a starting state; stateChanged at the end of the constructor sets the buttons
    // from the logic.
    radMetres_->setChecked(true);
    txtComment_->setMaximumHeight(60);
    txtUnitRes_->setMaximumWidth(110);

    auto* bench = new QGroupBox("Test bench");
    bench->setObjectName("framTestBench");
    auto* grid = new QGridLayout(bench);
    auto* lblFile = new QLabel("File &name");
    lblFile->setBuddy(txtFileName_);
    auto* lblComment = new QLabel("C&omment");
    lblComment->setBuddy(txtComment_);
    auto* lblUnitResistance = new QLabel("&Unit Resistance");
    lblUnitResistance->setObjectName("lblUnitResistance");
    lblUnitResistance->setBuddy(txtUnitRes_);
    auto* framFeetOrMetres = lengthUnitBox(radMetres_, radFeet_);
    auto* unitRow = new QHBoxLayout;
    unitRow->addWidget(txtUnitRes_);
    unitRow->addWidget(lblMetresUsed_);
    unitRow->addWidget(framFeetOrMetres);
    unitRow->addStretch(1);
    unitRow->addWidget(cmdStart_);
    unitRow->addWidget(cmdDownload_);
    grid->addWidget(lblFile, 0, 0);
    grid->addWidget(txtFileName_, 0, 1);
    grid->addWidget(lblComment, 1, 0, Qt::AlignTop);
    grid->addWidget(txtComment_, 1, 1);
    grid->addWidget(lblUnitResistance, 2, 0);
    grid->addLayout(unitRow, 2, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ctl_->widget(), 1);
    layout->addWidget(bench);

    // textEdited fires only for user typing, not for setText, so these handlers need no updating_
    // check. textChanged and toggled also fire on programmatic changes, which is why the comment
    // and metres handlers check it.
    connect(txtFileName_, &QLineEdit::textEdited, this,
            [this](const QString& t) { logic_->setFileName(t.toStdString()); });
    connect(txtComment_, &QPlainTextEdit::textChanged, this, [this] {
        if (!updating_) {
            logic_->setComment(txtComment_->toPlainText().toStdString());
        }
    });
    connect(txtUnitRes_, &QLineEdit::textEdited, this,
            [this](const QString& t) { logic_->unitResEdited(t.toStdString()); });
    connect(radMetres_, &QRadioButton::toggled, this, [this](bool on) {
        if (!updating_) {
            logic_->setMetres(on);
        }
    });
    connect(cmdStart_, &QPushButton::clicked, this, [this] { logic_->test(); });
    connect(cmdDownload_, &QPushButton::clicked, this, [this] { logic_->download(); });
    // The control's signals are named by UsbControlSignals and connected by signature. Exit and
    // store-settings both end in controlEvent.
    connect(ctl_->widget(), UsbControlSignals::programExit(), this, SLOT(controlEvent()));
    connect(ctl_->widget(), UsbControlSignals::programStoreSettings(), this, SLOT(controlEvent()));

    // The view is attached before the first stateChanged, so the fields start with the logic's
    // values, such as the default file name.
    logic_->setView(this);
    stateChanged();
}

ProgramWindow::~ProgramWindow() {
    // The view is detached so the logic makes no more calls into this window while its members are
    // destroyed.
    logic_->setView(nullptr);
}

void ProgramWindow::setupForProgramQn2() {
    show();
    raise();
    activateWindow();
    // The window is already visible when the logic's setup runs, so if that setup throws, the
    // window stays shown.
    logic_->setupForProgramQn2();
}

void ProgramWindow::controlEvent() {
    logic_->controlClosed();
}

void ProgramWindow::stateChanged() {
    // The earlier flag is restored rather than cleared, so a stateChanged nested inside another
    // update keeps the guard on until the outer update ends.
    const bool was = updating_;
    updating_ = true;
    // Text is replaced only when it differs, so a field the user is typing in keeps its cursor.
    if (txtFileName_->text() != qs(logic_->fileName())) {
        txtFileName_->setText(qs(logic_->fileName()));
    }
    if (txtComment_->toPlainText() != qs(logic_->comment())) {
        txtComment_->setPlainText(qs(logic_->comment()));
    }
    if (txtUnitRes_->text() != qs(logic_->unitRes())) {
        txtUnitRes_->setText(qs(logic_->unitRes()));
    }
    radMetres_->setChecked(logic_->metres());
    radFeet_->setChecked(!logic_->metres());
    lblMetresUsed_->setText(qs(logic_->unitLabel()));
    updating_ = was;
}

void ProgramWindow::focusComment() {
    txtComment_->setFocus();
}

void ProgramWindow::closeToIntro() {
    hide();
    emit closedToIntro();
}

void ProgramWindow::closeEvent(QCloseEvent* event) {
    // Accepting lets the dialog close as usual, and the logic is still told that the control was
    // closed.
    event->accept();
    logic_->controlClosed();
}

// QDialog::reject is not called, so Escape does not hide the window itself. The logic hears about
// it and decides.
void ProgramWindow::reject() {
    logic_->controlClosed();
}
