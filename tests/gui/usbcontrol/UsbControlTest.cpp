// The control plugin as the host sees it: loaded with QPluginLoader, driven through its
// interface header, over the simulated recorder.
#include "gui/usbcontrol/UsbControlInterface.h"
#include "core/recordersim/RecorderSimulator.h"
#include "core/base/NumberedError.h"

#include "tests/support/TempDir.h"

#include <QGroupBox>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPluginLoader>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <memory>

class UsbControlWidgetTest : public QObject {
    Q_OBJECT

private:
    // Cast from the loader's root instance in initTestCase; the loader keeps the plugin loaded for
    // every test.
    UsbControlFactory* factory_ = nullptr;
    QPluginLoader loader_{QStringLiteral(USBFORQN2A_PLUGIN)};

    // Warns instead of failing, so each test decides with its own QVERIFY.
    template <typename T> T* child(QWidget* w, const char* name) {
        T* c = w->findChild<T*>(QLatin1String(name));
        if (c == nullptr) {
            qWarning("no child %s", name);
        }
        return c;
    }

    // Finds a label by its text, for labels that carry no object name.
    static bool hasLabel(QWidget* w, const QString& text) {
        for (const QLabel* l : w->findChildren<QLabel*>()) {
            if (l->text() == text) {
                return true;
            }
        }
        return false;
    }

private slots:
    // Runs once before the other slots. Any failure here stops the whole run, since every test
    // uses the factory.
    void initTestCase() {
        QVERIFY2(loader_.load(), qPrintable(loader_.errorString()));
        factory_ = qobject_cast<UsbControlFactory*>(loader_.instance());
        QVERIFY(factory_ != nullptr);
        QCOMPARE(factory_->description(), std::string("USB download for QuenloII"));
        QCOMPARE(loader_.metaData()
                     .value(QStringLiteral("MetaData"))
                     .toObject()
                     .value(QStringLiteral("ClassName"))
                     .toString(),
                 QStringLiteral("USB_QN2.ctlQN2USB"));
    }

    void captions() {
        QWidget window;
        // The control is created with the window as parent, which the next check confirms is the
        // widget's parent.
        UsbControlInterface* ctl = factory_->createControl(&window);
        QWidget* w = ctl->widget();
        QCOMPARE(w->parent(), &window);
        const struct {
            const char* name;
            const char* caption;
        } buttons[] = {
            {"radPreTrig025", "25 %"},
            {"radPreTrig050", "50 %"},
            {"radPreTrig075", "75 %"},
            {"radPreTrig100", "100 %"},
            {"radSpeed100k", "100 kHz"},
            {"radSpeed250k", "250 kHz"},
            {"radSpeed500k", "500 kHz"},
            {"radSpeed1MHz", "1 MHz"},
            {"radBreak", "Break"},
            {"radMake", "Make"},
            {"cmdStoreSettings", "Store Settings"},
            {"cmdExit", "Exit"},
        };
        for (const auto& b : buttons) {
            auto* button = child<QAbstractButton>(w, b.name);
            QVERIFY(button != nullptr);
            QCOMPARE(button->text(), QString::fromUtf8(b.caption));
        }
        QStringList titles;
        for (const QGroupBox* g : w->findChildren<QGroupBox*>()) {
            titles << g->title();
            if (g->title() == QStringLiteral("External Trigger")) {
                QCOMPARE(g->toolTip(),
                         QStringLiteral("The mode used if the QuenloII  is set to EXT."));
            }
        }
        titles.sort();
        QCOMPARE(titles,
                 (QStringList{QStringLiteral("External Trigger"), QStringLiteral("Pre-TriggerTime"),
                              QStringLiteral("Sample Speed")}));
        // Before programming, the pre-trigger time 256 ms is a quarter of the 1024 ms total,
        // matching the 25 % option.
        QCOMPARE(child<QLabel>(w, "lblTotalTime")->text(), QStringLiteral("1024 ms"));
        QCOMPARE(child<QLabel>(w, "lblPreTrigTime")->text(), QStringLiteral("256 ms"));
        QCOMPARE(child<QLabel>(w, "lblSerialNr")->text(), QStringLiteral("Checking Cable"));
        QCOMPARE(child<QLabel>(w, "lblTestNr")->text(), QStringLiteral("Checking Cable"));
        QCOMPARE(child<QLabel>(w, "lblCableOpen")->text(), QStringLiteral("Cable Closed"));
        QVERIFY(hasLabel(w, QStringLiteral(" Total Recording Time")));
        QVERIFY(hasLabel(w, QStringLiteral(" Pre-Trigger Time")));
        QVERIFY(hasLabel(w, QStringLiteral("File:")));
        auto* bar = child<QProgressBar>(w, "pbarDownloadPctDone");
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 100);
        // The programming panel stays hidden until setForProgram.
        QVERIFY(child<QWidget>(w, "framProgram")->isHidden());
        QVERIFY(child<QPlainTextEdit>(w, "txtTest") != nullptr);
        QVERIFY(child<QLineEdit>(w, "txtFileName") != nullptr);
    }

    void withoutRecorderTheHostGetsTheErrorTriple() {
        ::setenv("QUENLO2_SIMULATOR", "none", 1);
        QWidget window;
        UsbControlInterface* ctl = factory_->createControl(&window);
        bool caught = false;
        try {
            // Without a recorder, setForProgram throws a NumberedError carrying a number, a source
            // and a description.
            ctl->setForProgram();
        } catch (const NumberedError& e) {
            caught = true;
            QCOMPARE(e.number(), 8193L);
            QCOMPARE(e.source(), std::string("QuenloII_USB"));
            QCOMPARE(e.description(), std::string("QuenloII not found"));
        }
        QVERIFY(caught);
        // The panel is shown even though programming failed.
        QVERIFY(!child<QWidget>(ctl->widget(), "framProgram")->isHidden());
        long code = 0;
        // storeTestToFile reports failure through the code argument, here 1, rather than by
        // throwing.
        ctl->storeTestToFile(code);
        QCOMPARE(code, 1L);
        ::unsetenv("QUENLO2_SIMULATOR");
    }

    void programmingPanelAndDownload() {
        TempDir dir;
        RecorderSimulator::Setup setup;
        setup.atrig = 1000;
        // Builds a recorder folder with the given setup and points the environment at it, so the
        // control finds that recorder.
        RecorderSimulator::makeFolder(dir.file("sim"), setup);
        ::setenv("QUENLO2_SIMULATOR", dir.file("sim").c_str(), 1);

        QWidget window;
        UsbControlInterface* ctl = factory_->createControl(&window);
        QWidget* w = ctl->widget();
        // Programming reads the recorder's current setup into the options: 25 %, 1 MHz and Break
        // are checked, and the cable is open.
        ctl->setForProgram();
        QVERIFY(!child<QWidget>(w, "framProgram")->isHidden());
        QVERIFY(child<QRadioButton>(w, "radPreTrig025")->isChecked());
        QVERIFY(child<QRadioButton>(w, "radSpeed1MHz")->isChecked());
        QVERIFY(child<QRadioButton>(w, "radBreak")->isChecked());
        QCOMPARE(child<QLabel>(w, "lblTotalTime")->text(), QStringLiteral("1048.6 ms"));
        QCOMPARE(child<QLabel>(w, "lblCableOpen")->text(), QStringLiteral("Cable Open"));

        // A quarter of the speed gives four times the time: 1048.6 ms becomes 4194.3 ms, and the
        // 25 % pre-trigger becomes a quarter of that, 1048.6 ms.
        child<QRadioButton>(w, "radSpeed250k")->click();
        QVERIFY(!child<QRadioButton>(w, "radSpeed1MHz")->isChecked());
        QCOMPARE(child<QLabel>(w, "lblTotalTime")->text(), QStringLiteral("4194.3 ms"));
        QCOMPARE(child<QLabel>(w, "lblPreTrigTime")->text(), QStringLiteral("1048.6 ms"));

        // The spies connect by the signal signatures the interface header publishes; isValid
        // confirms that both signals exist.
        QSignalSpy exitSpy(w, UsbControlSignals::programExit());
        QSignalSpy storeSpy(w, UsbControlSignals::programStoreSettings());
        QVERIFY(exitSpy.isValid());
        QVERIFY(storeSpy.isValid());
        // Exit emits only the exit signal and closes the cable.
        child<QPushButton>(w, "cmdExit")->click();
        QCOMPARE(exitSpy.count(), 1);
        QCOMPARE(storeSpy.count(), 0);
        QCOMPARE(child<QLabel>(w, "lblCableOpen")->text(), QStringLiteral("Cable Closed"));

        const std::string root = dir.file("shot");
        ctl->setFileNameRoot(root);
        QCOMPARE(child<QLineEdit>(w, "txtFileName")->text(), QString::fromStdString(root));
        ctl->setUserValues(true, "comment", "10.8", "Date");
        long code = 0;
        // A code of 0 means success. The cable is open again, the programming panel is hidden,
        // progress reads 100 %, and the serial and test labels are filled.
        ctl->storeTestToFile(code);
        QCOMPARE(code, 0L);
        QVERIFY(ctl->cableOpen());
        QVERIFY(child<QWidget>(w, "framProgram")->isHidden());
        QCOMPARE(child<QProgressBar>(w, "pbarDownloadPctDone")->value(), 100);
        QCOMPARE(child<QLabel>(w, "lblPctDone")->text(), QStringLiteral("100 %"));
        QCOMPARE(child<QLabel>(w, "lblSerialNr")->text(), QStringLiteral("QuenloII  #204117"));
        QCOMPARE(child<QLabel>(w, "lblTestNr")->text(), QStringLiteral("Test # 1"));
        QVERIFY(std::filesystem::file_size(root + ".raw") == 2097152u);

        // Reading the settings replaces the serial label with the bare number and fills the
        // listing. Its lines are split by "\n" alone.
        ctl->checkForSettings();
        QCOMPARE(child<QLabel>(w, "lblSerialNr")->text(), QStringLiteral("204117"));
        const QString listing = child<QPlainTextEdit>(w, "txtTest")->toPlainText();
        QVERIFY(listing.contains(QStringLiteral("\nVS0=")));
        QVERIFY(listing.contains(QStringLiteral("\nCalib Voff=-1830")));
        QVERIFY(!listing.contains(QLatin1Char('\r')));
        long value = 0;
        std::string ident;
        // Value 1 is the serial number.
        ctl->getNthValue(1, value, ident);
        QCOMPARE(value, 204117L);
        ctl->closeCable();
        QVERIFY(!ctl->cableOpen());
        ::unsetenv("QUENLO2_SIMULATOR");
    }
};

// Creates the application and runs the private slots in declaration order, with initTestCase
// first.
QTEST_MAIN(UsbControlWidgetTest)
#include "UsbControlTest.moc"
