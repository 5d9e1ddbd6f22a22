/*
 * Builds the USB control's widgets and ties them to an embedded UsbControlLogic, which holds the
 * state and the rules. Control flows both ways: host interface calls and the user's radio and
 * button clicks go to the logic, and the logic answers by calling the view methods here. Those
 * methods only set text, progress, checks and panel visibility, or emit the host's signals. The
 * logic is attached as view at the end of construction and detached in the destructor, and
 * showSetup raises updating_ so rechecking buttons sends nothing back.
 */
#include "gui/usbcontrol/UsbControl.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// Turns each CR LF pair into a single LF for the plain-text listing, so "a\r\nb" becomes "a\nb"; a
// lone CR is left as it is.
QString withLineFeeds(const std::string& s) {
    QString t = qs(s);
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return t;
}

QLabel* namedLabel(const char* name, const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace

UsbControl::UsbControl(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ctlQN2USB"));
    auto* top = new QVBoxLayout(this);

    // Programming panel.
    framProgram_ = new QWidget(this);
    framProgram_->setObjectName(QStringLiteral("framProgram"));
    auto* prog = new QGridLayout(framProgram_);
    prog->setContentsMargins(0, 0, 0, 0);

    auto* preBox = new QGroupBox(QStringLiteral("Pre-TriggerTime"), framProgram_);
    new QVBoxLayout(preBox);
    // The groups are owned by this widget, not by the group boxes. Each option's id is the value
    // passed to the logic when that option is clicked.
    preTrig_ = new QButtonGroup(this);
    addOption(preTrig_, preBox, "radPreTrig025", "25 %", 25);
    addOption(preTrig_, preBox, "radPreTrig050", "50 %", 50);
    addOption(preTrig_, preBox, "radPreTrig075", "75 %", 75);
    addOption(preTrig_, preBox, "radPreTrig100", "100 %", 100);

    auto* speedBox = new QGroupBox(QStringLiteral("Sample Speed"), framProgram_);
    new QVBoxLayout(speedBox);
    // Each speed button's id is its rate in hertz, the unit showSetup reads from sampleSpeedHz, so
    // 250 kHz is id 250000.
    speed_ = new QButtonGroup(this);
    // Ids in kHz: QButtonGroup ids are ints and the speeds fit in them either way.
    addOption(speed_, speedBox, "radSpeed100k", "100 kHz", 100000);
    addOption(speed_, speedBox, "radSpeed250k", "250 kHz", 250000);
    addOption(speed_, speedBox, "radSpeed500k", "500 kHz", 500000);
    addOption(speed_, speedBox, "radSpeed1MHz", "1 MHz", 1000000);

    auto* edgeBox = new QGroupBox(QStringLiteral("External Trigger"), framProgram_);
    edgeBox->setToolTip(QStringLiteral("The mode used if the QuenloII  is set to EXT."));
    new QVBoxLayout(edgeBox);
    edge_ = new QButtonGroup(this);
    // Edge ids are the enum's integer values, and the click handler casts them back to
    // RecorderSetup::Edge.
    addOption(edge_, edgeBox, "radBreak", "Break", static_cast<int>(RecorderSetup::Edge::Break));
    addOption(edge_, edgeBox, "radMake", "Make", static_cast<int>(RecorderSetup::Edge::Make));

    auto* times = new QGridLayout;
    times->addWidget(new QLabel(QStringLiteral(" Total Recording Time"), framProgram_), 0, 0);
    lblTotalTime_ = namedLabel("lblTotalTime", QStringLiteral("1024 ms"), framProgram_);
    times->addWidget(lblTotalTime_, 0, 1);
    times->addWidget(new QLabel(QStringLiteral(" Pre-Trigger Time"), framProgram_), 1, 0);
    lblPreTrigTime_ = namedLabel("lblPreTrigTime", QStringLiteral("256 ms"), framProgram_);
    times->addWidget(lblPreTrigTime_, 1, 1);

    auto* cmdStoreSettings = new QPushButton(QStringLiteral("Store Settings"), framProgram_);
    cmdStoreSettings->setObjectName(QStringLiteral("cmdStoreSettings"));
    auto* cmdExit = new QPushButton(QStringLiteral("Exit"), framProgram_);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));

    prog->addWidget(preBox, 0, 0);
    prog->addWidget(speedBox, 0, 1);
    prog->addWidget(edgeBox, 0, 2);
    prog->addLayout(times, 1, 0, 1, 2);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdStoreSettings);
    buttons->addWidget(cmdExit);
    prog->addLayout(buttons, 1, 2);
    // The programming panel starts hidden, and only showProgramPanel, called by the logic, changes
    // that.
    framProgram_->hide();
    top->addWidget(framProgram_);

    // download area.
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("File:"), this));
    txtFileName_ = new QLineEdit(this);
    txtFileName_->setObjectName(QStringLiteral("txtFileName"));
    txtFileName_->setReadOnly(true);
    fileRow->addWidget(txtFileName_);
    top->addLayout(fileRow);

    auto* progressRow = new QHBoxLayout;
    pbarDownloadPctDone_ = new QProgressBar(this);
    pbarDownloadPctDone_->setObjectName(QStringLiteral("pbarDownloadPctDone"));
    // A percent scale; showProgress passes the logic's value straight through.
    pbarDownloadPctDone_->setRange(0, 100);
    pbarDownloadPctDone_->setValue(0);
    pbarDownloadPctDone_->setTextVisible(false);
    progressRow->addWidget(pbarDownloadPctDone_);
    lblPctDone_ = namedLabel("lblPctDone", QString(), this);
    progressRow->addWidget(lblPctDone_);
    top->addLayout(progressRow);

    auto* labels = new QHBoxLayout;
    // Both labels read "Checking Cable" until the logic reports a serial and a test number.
    lblSerialNr_ = namedLabel("lblSerialNr", QStringLiteral("Checking Cable"), this);
    lblTestNr_ = namedLabel("lblTestNr", QStringLiteral("Checking Cable"), this);
    lblCableOpen_ = namedLabel("lblCableOpen", QString(), this);
    labels->addWidget(lblSerialNr_);
    labels->addWidget(lblTestNr_);
    labels->addWidget(lblCableOpen_);
    top->addLayout(labels);

    txtTest_ = new QPlainTextEdit(this);
    txtTest_->setObjectName(QStringLiteral("txtTest"));
    txtTest_->setReadOnly(true);
    top->addWidget(txtTest_);

    // A click forwards the chosen id to the logic, unless showSetup is in the middle of checking
    // buttons itself.
    connect(preTrig_, &QButtonGroup::idClicked, this, [this](int id) {
        if (!updating_) {
            logic_.selectPreTrigger(id);
        }
    });
    connect(speed_, &QButtonGroup::idClicked, this, [this](int id) {
        if (!updating_) {
            logic_.selectSpeed(id);
        }
    });
    connect(edge_, &QButtonGroup::idClicked, this, [this](int id) {
        if (!updating_) {
            logic_.selectEdge(static_cast<RecorderSetup::Edge>(id));
        }
    });
    // These buttons only reach the logic. The host's programStoreSettings and programExit signals
    // come from the logic calling raiseProgramStoreSettings or raiseProgramExit.
    connect(cmdStoreSettings, &QPushButton::clicked, this, [this] { logic_.storeSettings(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { logic_.exit(); });

    // The view is attached last, so any call the logic makes into it finds every widget already
    // built.
    logic_.setView(this);
}

UsbControl::~UsbControl() {
    // Detached before logic_ is destroyed, so the logic holds no pointer to a control that is
    // being torn down.
    logic_.setView(nullptr);
}

QRadioButton* UsbControl::addOption(QButtonGroup* group, QGroupBox* box, const char* name,
                                   const char* caption, int id) {
    auto* b = new QRadioButton(QString::fromUtf8(caption), box);
    b->setObjectName(QLatin1String(name));
    // Added to the box's own layout, so each box needs a layout before its first option is added.
    box->layout()->addWidget(b);
    group->addButton(b, id);
    return b;
}

void UsbControl::checkInGroup(QButtonGroup* group, int id) {
    // An exclusive group cannot show "none selected" otherwise.
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons()) {
        // An id that no button has, such as a speed of 200000, leaves every button in the group
        // unchecked.
        b->setChecked(group->id(b) == id);
    }
    group->setExclusive(true);
}

// These public calls pass straight to the logic, which reports back through the view methods
// further down.
void UsbControl::initCable() {
    logic_.initCable();
}
void UsbControl::setFileNameRoot(const std::string& root) {
    logic_.setFileNameRoot(root);
}
void UsbControl::setForProgram() {
    logic_.setForProgram();
}
void UsbControl::getNthValue(long n, long& value, std::string& ident) {
    logic_.getNthValue(n, value, ident);
}
void UsbControl::storeTestToFile(long& errorCode) {
    logic_.storeTestToFile(errorCode);
}
void UsbControl::setUserValues(bool metres, const std::string& comment,
                              const std::string& unitRes, const std::string& timeDate) {
    logic_.setUserValues(metres, comment, unitRes, timeDate);
}
void UsbControl::checkForSettings() {
    logic_.checkForSettings();
}
void UsbControl::closeCable() {
    logic_.closeCable();
}
bool UsbControl::cableOpen() const {
    return logic_.cableOpen();
}

void UsbControl::showCableState(const std::string& caption) {
    lblCableOpen_->setText(qs(caption));
}
void UsbControl::showFileName(const std::string& text) {
    txtFileName_->setText(qs(text));
}
void UsbControl::showSerialNr(const std::string& text) {
    lblSerialNr_->setText(qs(text));
}
void UsbControl::showTestNr(const std::string& text) {
    lblTestNr_->setText(qs(text));
}

void UsbControl::showProgress(long value, const std::string& caption) {
    // The long is narrowed to int; QProgressBar keeps its old value when the new one falls outside
    // 0 to 100.
    pbarDownloadPctDone_->setValue(static_cast<int>(value));
    lblPctDone_->setText(qs(caption));
}

void UsbControl::appendListing(const std::string& text) {
    // Moving to the end first makes each text land after the existing listing, wherever the cursor
    // was left.
    txtTest_->moveCursor(QTextCursor::End);
    txtTest_->insertPlainText(withLineFeeds(text));
}

void UsbControl::showProgramPanel(bool visible) {
    framProgram_->setVisible(visible);
}

void UsbControl::showSetup(const RecorderSetup& setup) {
    // updating_ stays set while the groups are rechecked, so the click handlers make no logic
    // calls during the refresh.
    updating_ = true;
    // The setup values become button ids: percent for pre-trigger, hertz for speed and the enum
    // value for edge.
    checkInGroup(preTrig_, static_cast<int>(setup.preTriggerPercent));
    checkInGroup(speed_, static_cast<int>(setup.sampleSpeedHz));
    checkInGroup(edge_, static_cast<int>(setup.edge));
    updating_ = false;
}

void UsbControl::showTimes(const std::string& total, const std::string& preTrigger) {
    lblTotalTime_->setText(qs(total));
    lblPreTrigTime_->setText(qs(preTrigger));
}

void UsbControl::raiseProgramExit() {
    // The logic's events become Qt signals, which the host connects to through UsbControlSignals.
    emit programExit();
}
void UsbControl::raiseProgramStoreSettings() {
    emit programStoreSettings();
}
