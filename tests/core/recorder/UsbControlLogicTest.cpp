// The USB control without a window, over the simulated recorder.
#include "core/recorder/UsbControlLogic.h"
#include "core/rawdata/MissingSamples.h"
#include "core/rawdata/RawDataOrder.h"
#include "core/recorder/RecorderSetting.h"
#include "core/recorder/DeviceConnection.h"
#include "core/recorder/RecorderSettingsPages.h"
#include "core/recordersim/RecorderImage.h"
#include "core/base/NumberedError.h"
#include "core/base/ScriptedUserInteraction.h"
#include "core/base/SetFile.h"
#include "core/testdata/Qn2TestData.h"
#include "core/testdata/Qn2VodModel.h"

#include "tests/support/SimulatedRecorder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

// Fixed download-date text that is handed to setUserValues and also put into the expected entries,
// so the stored "Date Downloaded" value can be compared exactly.
const char* const kDate = "02:15 PM on 03 Mar 2010";

// Records the events the control raises.
class EventLog final : public UsbControlView {
public:
    void raiseProgramExit() override { events.push_back("ProgramExit"); }
    void raiseProgramStoreSettings() override { events.push_back("ProgramStoreSettings"); }
    void showProgress(long value, const std::string&) override { progress.push_back(value); }
    // Names of the raised events, in the order they were raised.
    std::vector<std::string> events;
    // Each value passed to showProgress; the clamping test shows that a repeated value is passed
    // only once.
    std::vector<long> progress;
};

// Builds the set-file entries a store should write. It starts from the model parameters of the
// same setup the simulator was made from, overrides them with the user values and kDate, and takes
// the recorder values from RecorderImage::record. It then copies section, key and value into
// StoredEntry so the result compares directly with storedEntries.
std::vector<StoredEntry> expectedEntries(const RecorderSimulator::Setup& setup, bool metres,
                                         const std::string& comment, const std::string& unitRes) {
    Qn2ModelParams p = RecorderImage::modelParams(setup);
    p.metres = metres;
    p.comment = comment;
    p.unitResistanceText = unitRes;
    p.dateDownloaded = kDate;
    const Qn2RecorderValues values = RecorderImage::record(setup).values;
    std::vector<StoredEntry> out;
    for (const auto& e : Qn2TestData::setFileEntries(p, values)) {
        out.push_back({e.section, e.key, e.value});
    }
    return out;
}

// The stored entries of one section, in file order.
std::vector<StoredEntry> inSection(const std::vector<StoredEntry>& all, const std::string& s) {
    // Filtering keeps relative order, so comparing two filtered lists also checks the order of the
    // keys within that section.
    std::vector<StoredEntry> out;
    for (const auto& e : all) {
        if (e.section == s) {
            out.push_back(e);
        }
    }
    return out;
}

// The code starts at 0, so the result is 0 unless storeTestToFile writes another value into it.
long store(UsbControlLogic& control, const std::string& root) {
    control.setFileNameRoot(root);
    long code = 0;
    control.storeTestToFile(code);
    return code;
}

TEST(UsbControlLogic, StoresTheRecordersTest) {
    const auto setup = SimulatedRecorder::quickSetup();
    SimulatedRecorder rec(setup);
    ScriptedUserInteraction ui;
    UsbControlLogic control;
    // No store has run yet, so the cable is still closed.
    EXPECT_EQ(control.cableStateText(), "Cable Closed");
    // Metres, a comment with a CR LF break, and a unit resistance with a decimal comma, which is
    // stored as given.
    control.setUserValues(true, "a\r\nb", "10,8", kDate);
    const std::string root = rec.dataFolder() + "/shot1";
    // Zero is success; both file names are the root plus ".qn2" or ".raw".
    EXPECT_EQ(store(control, root), 0);
    EXPECT_EQ(control.setFileName(), root + ".qn2");
    EXPECT_EQ(control.rawFileName(), root + ".raw");

    // Entries 1 to 76 in their order, each section's keys in writing order.
    const auto expected = expectedEntries(setup, true, "a\r\nb", "10,8");
    // ASSERT so that a model giving a different count stops the test before the section
    // comparison.
    ASSERT_EQ(expected.size(), 76u);
    const auto stored = storedEntries(root + ".qn2");
    EXPECT_EQ(stored.size(), 76u);
    // Comparing section by section checks each section's key order without requiring the two
    // sections to interleave in the same way.
    for (const char* section : {"settings", "Channel1"}) {
        SCOPED_TRACE(section);
        EXPECT_EQ(inSection(stored, section), inSection(expected, section));
    }
    // The CR LF of the comment is stored as "[nl]".
    EXPECT_EQ(storedValue(root + ".qn2", "settings", "FileComment"), "a[nl]b");

    // The raw file is the model's samples in file order.
    const auto samples = Qn2VodModel(RecorderImage::modelParams(setup)).samples();
    // The raw file's words are compared with the model's samples in file order.
    EXPECT_TRUE(fileWords(root + ".raw") == samples);

    EXPECT_EQ(control.serialNrText(), "QuenloII  #204117");
    EXPECT_EQ(control.testNrText(), "Test # 41");
    EXPECT_EQ(control.progressValue(), 100);
    EXPECT_EQ(control.progressText(), "100 %");
    // After a store the cable is left open, unlike before the first store.
    EXPECT_EQ(control.cableStateText(), "Cable Open");
    // The download lets the interaction run events at least 100 times.
    EXPECT_GE(ui.eventRuns(), 100);
    // A successful store shows no message.
    EXPECT_TRUE(ui.messages().empty());
}

TEST(UsbControlLogic, EverySecondTestCarriesItsOwnSettings) {
    auto setup = SimulatedRecorder::quickSetup();
    SimulatedRecorder rec(setup);
    ScriptedUserInteraction ui;
    UsbControlLogic retrieval;
    // An empty comment is stored the same way as a comment with text.
    retrieval.setUserValues(true, "", "10", kDate);
    ASSERT_EQ(store(retrieval, rec.dataFolder() + "/first"), 0);

    // Another control programs the recorder and closes the shared connection; the next shot
    // is recorded at 250 kHz with half the record before the trigger.
    {
        UsbControlLogic programming;
        programming.setForProgram();
        programming.selectSpeed(250000);
        programming.selectPreTrigger(50);
        // storeSettings returns true only when the write reached the recorder.
        ASSERT_TRUE(programming.storeSettings());
    }
    ASSERT_EQ(store(retrieval, rec.dataFolder() + "/second"), 0);
    const std::string second = rec.dataFolder() + "/second.qn2";
    EXPECT_EQ(storedValue(second, "settings", "SampleSpeedInHz"), "250000");
    // At 50 % of 1048576 samples the pre-trigger would be 524288 points; the stored value is one
    // less, 524287.
    EXPECT_EQ(storedValue(second, "settings", "PreTriggerPts"), "524287");
    // The reprogrammed recorder numbers the new test 42, one more than the first test's 41.
    EXPECT_EQ(storedValue(second, "settings", "Measurement"), "42");
    // A fresh RecorderSettingsPages reads the pages as they are now, so its ATRIG is the new
    // test's trigger position.
    RecorderSettingsPages fresh;
    EXPECT_EQ(storedValue(second, "settings", "ATRIG"),
              std::to_string(fresh.settingValue(RecorderSetting::ATRIG)));
    EXPECT_NE(storedValue(second, "settings", "ATRIG"),
              storedValue(rec.dataFolder() + "/first.qn2", "settings", "ATRIG"));
    // The raw file follows the new trigger position.
    const auto ring = fileWords(rec.file("memory.bin"));
    const long atrig = fresh.settingValue(RecorderSetting::ATRIG);
    const auto words = fileWords(rec.dataFolder() + "/second.raw");
    // Checks the first file word, the word at the pre-trigger count and the last word.
    for (long i : {0L, 524287L, 1048575L}) {
        // File word i comes from ring index (atrig - 524287 + i) mod 1048576, and the added
        // 1048576 keeps the sum non-negative when atrig is smaller than 524287 - i. At i = 524287
        // the index is atrig itself. The ring word is shifted right by 2 and masked to 12 bits
        // before it is compared.
        EXPECT_EQ(words[std::size_t(i)],
                  (ring[std::size_t((atrig - 524287 + i + 1048576) % 1048576)] >> 2) & 0xFFF);
    }
}

TEST(UsbControlLogic, ProgressReachesTheControlThatDownloads) {
    SimulatedRecorder rec;
    ScriptedUserInteraction ui;
    UsbControlLogic retrieval;
    // Although it is the last one created, this control must not receive the download's progress.
    UsbControlLogic programming; // created last
    EventLog retrievalView, programmingView;
    retrieval.setView(&retrievalView);
    programming.setView(&programmingView);
    // Clearing makes sure that only values shown during the store are counted.
    retrievalView.progress.clear();
    programmingView.progress.clear();
    retrieval.setUserValues(true, "", "10", kDate);
    ASSERT_EQ(store(retrieval, rec.dataFolder() + "/t"), 0);
    EXPECT_EQ(retrieval.progressValue(), 100);
    EXPECT_GE(retrievalView.progress.size(), 100u);
    // The control that did not download stays at 0, and its view receives nothing.
    EXPECT_EQ(programming.progressValue(), 0);
    EXPECT_TRUE(programmingView.progress.empty());
    // The views are declared after the controls, so they are destroyed first; detaching them
    // leaves the controls with no pointer to the destroyed views.
    retrieval.setView(nullptr);
    programming.setView(nullptr);
}

TEST(UsbControlLogic, FailuresAreNotReportedAsSuccess) {
    struct Case {
        const char* name;
        std::function<void(const SimulatedRecorder&)> damage;
        std::string folder; // of the data set, under the data folder
        // The code storeTestToFile is expected to return.
        long code;
        // Whether the set file and the raw file are expected to exist afterwards.
        bool setFile, rawFile;
    };
    const Case cases[] = {
        {"download breaks off at 40 %",
         [](const SimulatedRecorder& r) {
             // Both files are still kept when the download breaks off partway.
             RecorderSimulator::setFailDownloadAtPercent(r.folder(), 40);
         },
         "", UsbControlLogic::DownloadFailed, true, true},
        {"recorder memory cut short",
         [](const SimulatedRecorder& r) { fs::resize_file(r.file("memory.bin"), 5000); }, "",
         UsbControlLogic::DownloadFailed, true, true},
        {"raw file name taken by a folder",
         [](const SimulatedRecorder& r) { fs::create_directory(r.dataFolder() + "/t.raw"); }, "",
         UsbControlLogic::RawFileNotWritten, true, false},
        {"data folder missing", [](const SimulatedRecorder&) {}, "/missing",
         UsbControlLogic::SetFileNotWritten, false, false},
        {"recorder pages cut short",
         [](const SimulatedRecorder& r) { fs::resize_file(r.file("pages.bin"), 400); }, "",
         UsbControlLogic::SettingsNotRead, false, false},
        {"no recorder", [](const SimulatedRecorder&) { ::setenv("QUENLO2_SIMULATOR", "none", 1); },
         "", UsbControlLogic::NoRecorder, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own fresh simulated recorder.
        SimulatedRecorder rec;
        c.damage(rec);
        ScriptedUserInteraction ui;
        UsbControlLogic control;
        control.setUserValues(true, "", "10", kDate);
        const std::string root = rec.dataFolder() + c.folder + "/t";
        EXPECT_EQ(store(control, root), c.code);
        EXPECT_EQ(fs::exists(root + ".qn2"), c.setFile);
        // is_regular_file is used so that the folder made in the third case does not count as a
        // raw file.
        EXPECT_EQ(fs::is_regular_file(root + ".raw"), c.rawFile);
        if (c.setFile) {
            // Every kept set file marks the download as having errors. A broken-off download also
            // writes one extra entry, the missing samples, which gives 77 entries instead of 76.
            EXPECT_EQ(storedValue(root + ".qn2", "settings", "Errors"), "T");
            // A download cut short also names the samples it never received.
            EXPECT_EQ(storedEntries(root + ".qn2").size(),
                      c.code == UsbControlLogic::DownloadFailed ? 77u : 76u);
        }
        // Every failure leaves a non-empty cause text.
        EXPECT_FALSE(control.storeFailureCause().empty());
        if (c.rawFile) {
            // A kept raw file always holds the full 2097152 bytes, which is 1048576 two-byte
            // words, even when the recorder memory was only 5000 bytes.
            EXPECT_EQ(fs::file_size(root + ".raw"), 2097152u);
        }
        // Nothing half-written left behind.
        for (const auto& e : fs::directory_iterator(rec.dataFolder())) {
            // No file name in the data folder may contain ".part".
            EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos);
        }
    }
}

// A download that breaks off keeps what arrived, zeros where nothing did (never an earlier
// test's samples), and names the samples never received; the cause says which files were kept.
TEST(UsbControlLogic, ADownloadCutShortKeepsWhatArrivedAndNamesTheRest) {
    SimulatedRecorder rec;
    ScriptedUserInteraction ui;
    UsbControlLogic control;
    control.setUserValues(true, "", "10", kDate);
    const std::string data = rec.dataFolder();
    ASSERT_EQ(store(control, data + "/first"), 0);
    // A successful store leaves the cause empty.
    EXPECT_EQ(control.storeFailureCause(), "");

    // A new test is recorded so that the cut download differs from "first", and any of first's
    // samples showing through can be detected.
    RecorderSimulator::recordNextTest(rec.folder());
    RecorderSimulator::setFailDownloadAtPercent(rec.folder(), 40);
    ASSERT_EQ(store(control, data + "/part"), UsbControlLogic::DownloadFailed);
    // -1 turns the break-off off again, so "whole" is the complete download of the same test.
    RecorderSimulator::setFailDownloadAtPercent(rec.folder(), -1);
    ASSERT_EQ(store(control, data + "/whole"), 0);

    const std::string part = data + "/part.qn2";
    const long atrig = std::stol(storedValue(part, "settings", "ATRIG"));
    const long preTrigger = std::stol(storedValue(part, "settings", "PreTriggerPts"));
    // With 1048576 ring words, 40 % is 41943040 / 100 = 419430 words received; the integer
    // division drops the .4.
    const long received = RawDataOrder::RingWords * 40 / 100;
    const auto missing = MissingSamples::runsNotReceived(atrig, preTrigger, received);
    ASSERT_FALSE(missing.empty());
    EXPECT_EQ(storedValue(part, "settings", "PtsNotReceived"), MissingSamples::text(missing));
    EXPECT_EQ(storedValue(part, "settings", "Errors"), "T");

    const auto partWords = fileWords(data + "/part.raw");
    const auto wholeWords = fileWords(data + "/whole.raw");
    const auto firstWords = fileWords(data + "/first.raw");
    ASSERT_EQ(partWords.size(), static_cast<std::size_t>(RawDataOrder::RingWords));
    ASSERT_EQ(wholeWords.size(), partWords.size());
    long differentFromFirst = 0;
    for (long i = 0; i < RawDataOrder::RingWords; ++i) {
        // A file word counts as arrived when its ring index lies below the received count, so the
        // check treats the download as filling the ring from index 0 upward.
        const bool arrived = RawDataOrder::ringIndexOfFileWord(atrig, preTrigger, i) < received;
        const auto w = static_cast<std::size_t>(i);
        if (arrived) {
            // Words that arrived must equal the complete download's words.
            ASSERT_EQ(partWords[w], wholeWords[w]) << "word " << i;
        } else {
            ASSERT_EQ(partWords[w], 0) << "word " << i << " was never received";
            // Counts missing positions where the earlier test had a non-zero word; a count above
            // zero shows that the zeros are not left over from it.
            differentFromFirst += firstWords[w] != 0 ? 1 : 0;
        }
    }
    EXPECT_GT(differentFromFirst, 0) << "the earlier test would have shown through";
    // The successful whole store clears the cause left by the failed one.
    EXPECT_EQ(control.storeFailureCause(), "");

    // The cause of the failure, as the windows and qn2 show it below their message.
    RecorderSimulator::setFailDownloadAtPercent(rec.folder(), 40);
    ASSERT_EQ(store(control, data + "/again"), UsbControlLogic::DownloadFailed);
    // The cause text names the break-off percent, the count of missing samples computed from this
    // store's own ATRIG, and the two kept files.
    EXPECT_EQ(control.storeFailureCause(),
              "The download broke off at 40 %: " +
                  std::to_string(MissingSamples::count(MissingSamples::runsNotReceived(
                      std::stol(storedValue(data + "/again.qn2", "settings", "ATRIG")), preTrigger,
                      received))) +
                  " of the 1048576 samples were never received. Kept: " + data + "/again.qn2 and " +
                  data +
                  "/again.raw; the set file names them, leaves them out of the analysis and "
                  "says the download had errors.");

    // A whole test stored over the cut one leaves no mark of the samples it lacked.
    RecorderSimulator::setFailDownloadAtPercent(rec.folder(), -1);
    // The complete test is stored over the same "part" root that the cut test used.
    ASSERT_EQ(store(control, data + "/part"), 0);
    EXPECT_EQ(storedValue(part, "settings", "PtsNotReceived"), "");
    EXPECT_EQ(storedValue(part, "settings", "Errors"), "F");
}

TEST(UsbControlLogic, UserValuesAreStoredWithLineBreaksAsNl) {
    // Each case gives the metres choice, the comment, the unit resistance text, the expected
    // length-unit text and the expected stored comment.
    const struct {
        const char* name;
        bool metres;
        std::string comment, unitRes, unitText, storedComment;
    } cases[] = {
        {"CR LF", true, "a\r\nb", "10.5", "m", "a[nl]b"},
        {"lone LF", false, "a\nb\n", "10,5", "ft", "a[nl]b[nl]"},
        {"lone CR", true, "a\rb", "1800", "m", "a[nl]b"},
        {"empty lines", true, "a\r\n\r\nb\n\nc", "0.8", "m", "a[nl][nl]b[nl][nl]c"},
        {"NUL dropped", true, std::string("a\0b", 3), "5", "m", "ab"},
    };
    SimulatedRecorder rec;
    ScriptedUserInteraction ui;
    UsbControlLogic control;
    // The counter gives each case its own root, u1 to u5, so one control writes separate files as
    // its user values change.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        control.setUserValues(c.metres, c.comment, c.unitRes, kDate);
        const std::string root = rec.dataFolder() + "/u" + std::to_string(++n);
        ASSERT_EQ(store(control, root), 0);
        EXPECT_EQ(storedValue(root + ".qn2", "settings", "FileComment"), c.storedComment);
        // Metres gives the length unit "m"; otherwise it is "ft".
        EXPECT_EQ(storedValue(root + ".qn2", "settings", "Length unit for unit resistance"),
                  c.unitText);
        // The unit resistance text is stored unchanged, with a decimal comma or a decimal point.
        EXPECT_EQ(storedValue(root + ".qn2", "Channel1", "Unit resistance"), c.unitRes);
        EXPECT_EQ(storedValue(root + ".qn2", "Channel1", "Date Downloaded"), kDate);
    }
}

TEST(UsbControlLogic, LongCommentWithLineBreaks) {
    SimulatedRecorder rec;
    ScriptedUserInteraction ui;
    UsbControlLogic control;
    std::string comment;
    // The text is repeated past 10000 characters and then cut to exactly 10000, which may end in
    // the middle of a line.
    while (comment.size() < 10000) {
        comment += "Charge 3 of the bench, 75 mm emulsion.\r\nProbe taped to the tube.\n";
    }
    comment.resize(10000);
    control.setUserValues(true, comment, "10", kDate);
    const std::string root = rec.dataFolder() + "/long";
    ASSERT_EQ(store(control, root), 0);
    const auto entries = storedEntries(root + ".qn2");
    // Even a 10000-character comment stays a single entry, so the count is still 76.
    ASSERT_EQ(entries.size(), 76u);
    EXPECT_EQ(storedValue(root + ".qn2", "settings", "FileComment"),
              UsbControlLogic::storableText(comment));
    EXPECT_EQ(storedValue(root + ".qn2", "settings", "Errors"), "F");
    SetFile set;
    set.setUp(root + ".qn2");
    // Read back through SetFile, the comment has its CR LF breaks again; rfind with position 0
    // equal to 0 means the text starts with that prefix.
    EXPECT_EQ(set.comment().rfind("Charge 3 of the bench, 75 mm emulsion.\r\nProbe", 0), 0u);
    // The rest of the file still reads correctly after the long comment, with Measurement 41.
    EXPECT_EQ(set.mainLongWithDefault("Measurement", 0), 41);
}

TEST(UsbControlLogic, ProgressIsClampedAndShownWhenItChanges) {
    ScriptedUserInteraction ui;
    UsbControlLogic control;
    EventLog view;
    control.setView(&view);
    view.progress.clear();
    const struct {
        long value;
        long bar;
        const char* caption;
    } steps[] = {{7, 7, "007 %"}, {130, 100, "100 %"}, {100, 100, "100 %"}, {-5, 0, "000 %"}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.value);
        control.cable().setPercentDownload(s.value);
        EXPECT_EQ(control.progressValue(), s.bar);
        EXPECT_EQ(control.progressText(), s.caption);
    }
    EXPECT_EQ(view.progress, (std::vector<long>{7, 100, 0})); // 100 twice shows once
    // The interaction runs events once for each of the four changes, including the repeated 100
    // that the view did not receive.
    EXPECT_EQ(ui.eventRuns(), 4);
    control.setView(nullptr);
}

TEST(UsbControlLogic, GetNthValue) {
    SimulatedRecorder rec;
    UsbControlLogic control;
    // Opening the cable lets getNthValue read the recorder.
    control.initCable();
    EXPECT_EQ(control.cableStateText(), "Cable Open");
    long value = 5;
    std::string ident = "kept";
    // n = 2 leaves the value at 5, while n = 1 gives the serial number; the ident is left
    // unchanged in both calls.
    control.getNthValue(2, value, ident);
    EXPECT_EQ(value, 5);
    control.getNthValue(1, value, ident);
    EXPECT_EQ(value, 204117);
    EXPECT_EQ(ident, "kept");
}

TEST(UsbControlLogic, RecordingTimes) {
    const struct {
        long hz, pct;
        const char *total, *pre;
    } cases[] = {
        {1000000, 25, "1048.6 ms", "262.1 ms"},
        {100000, 100, "10485.8 ms", "10485.8 ms"},
        {500000, 50, "2097.2 ms", "1048.6 ms"},
        {250000, 75, "4194.3 ms", "3145.7 ms"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        RecorderSetup s;
        s.sampleSpeedHz = c.hz;
        s.preTriggerPercent = c.pct;
        std::string total, pre;
        UsbControlLogic::recordingTimes(s, total, pre);
        EXPECT_EQ(total, c.total);
        EXPECT_EQ(pre, c.pre);
    }
}

TEST(UsbControlLogic, HardwareByteOfTheOptionButtons) {
    using Edge = RecorderSetup::Edge;
    const struct {
        const char* name;
        RecorderSetup setup;
        int byte;
    } cases[] = {
        {"1 MHz, 25 %, break", {25, 1000000, Edge::Break}, 24 + 3 + 128},
        {"100 kHz, 100 %, make", {100, 100000, Edge::Make}, 0},
        {"250 kHz, 50 %, make", {50, 250000, Edge::Make}, 8 + 2},
        {"500 kHz, 75 %, break", {75, 500000, Edge::Break}, 16 + 1 + 128},
        {"nothing selected", {0, 0, Edge::None}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UsbControlLogic::hardwareByteOfSetup(c.setup), c.byte);
        // The nothing-selected case is not decoded back, because byte 0 is also the encoding of
        // 100 kHz, 100 %, make.
        if (c.setup.edge != Edge::None) {
            EXPECT_TRUE(UsbControlLogic::setupOfHardwareByte(static_cast<std::uint8_t>(c.byte)) ==
                        c.setup);
        }
    }
}

TEST(UsbControlLogic, SetForProgramWithoutRecorder) {
    // An empty library name together with "none" makes sure no recorder is found.
    DeviceConnection::useLibrary("");
    ::setenv("QUENLO2_SIMULATOR", "none", 1);
    UsbControlLogic control;
    try {
        control.setForProgram();
        ADD_FAILURE() << "no error";
    } catch (const NumberedError& e) {
        // The missing recorder arrives as numbered error 8193 from "QuenloII_USB".
        EXPECT_EQ(e.number(), 8193);
        EXPECT_EQ(e.source(), "QuenloII_USB");
        EXPECT_EQ(e.description(), "QuenloII not found");
    }
    // The failed setForProgram still leaves the program panel visible.
    EXPECT_TRUE(control.programPanelVisible());
    long code = 0;
    control.setFileNameRoot(::testing::TempDir() + "never");
    // Storing afterwards returns code 1, hides the program panel and writes no set file.
    control.storeTestToFile(code);
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(control.programPanelVisible());
    EXPECT_FALSE(fs::exists(::testing::TempDir() + "never.qn2"));
    ::unsetenv("QUENLO2_SIMULATOR");
}

TEST(UsbControlLogic, Programming) {
    SimulatedRecorder rec;
    ScriptedUserInteraction ui;
    UsbControlLogic control;
    EventLog view;
    control.setView(&view);
    // Before setForProgram reads the recorder, the total time shows "1024 ms".
    EXPECT_EQ(control.totalTimeText(), "1024 ms");
    control.setForProgram();
    EXPECT_TRUE(control.programPanelVisible());
    // setForProgram loads the recorder's current setup, which is 25 %, 1 MHz, break, and derives
    // the times from it.
    EXPECT_TRUE(control.setup() == (RecorderSetup{25, 1000000, RecorderSetup::Edge::Break}));
    EXPECT_EQ(control.totalTimeText(), "1048.6 ms");
    EXPECT_EQ(control.preTrigTimeText(), "262.1 ms");
    control.selectSpeed(500000);
    control.selectPreTrigger(50);
    control.selectEdge(RecorderSetup::Edge::Make);
    EXPECT_EQ(control.totalTimeText(), "2097.2 ms");
    EXPECT_EQ(control.preTrigTimeText(), "1048.6 ms");

    // A successful store shows a message, raises ProgramStoreSettings, closes the cable and marks
    // page 6 as unread.
    EXPECT_TRUE(control.storeSettings());
    EXPECT_EQ(ui.messages(), std::vector<std::string>{"Settings stored to QuenloII."});
    EXPECT_EQ(ui.shown().back().title, "  Message");
    EXPECT_EQ(view.events, std::vector<std::string>{"ProgramStoreSettings"});
    EXPECT_FALSE(control.cableOpen());
    EXPECT_EQ(control.cableStateText(), "Cable Closed");
    EXPECT_FALSE(control.settings().pageRead(6));

    RecorderSimulator::Pages pages{};
    ASSERT_TRUE(RecorderSimulator::readPages(rec.folder(), pages));
    // Byte 30 of page 6 now holds 16 + 2, which is 500 kHz, 50 %, make in the hardware byte
    // encoding.
    EXPECT_EQ(pages[6][30], 16 + 2);

    // A write the recorder refuses.
    control.setForProgram();
    // Without pages.bin the recorder refuses the write.
    fs::remove(rec.file("pages.bin"));
    ui.clear();
    view.events.clear();
    EXPECT_FALSE(control.storeSettings());
    EXPECT_EQ(ui.messages(), std::vector<std::string>{"Error - settings not stored to QuenloII."});
    // The event is raised and the cable is closed even when the write fails.
    EXPECT_EQ(view.events, std::vector<std::string>{"ProgramStoreSettings"});
    EXPECT_FALSE(control.cableOpen());

    // exit raises ProgramExit as the last event.
    control.exit();
    EXPECT_EQ(view.events.back(), "ProgramExit");
    control.setView(nullptr);
}

TEST(UsbControlLogic, CalibrationListing) {
    const auto setup = SimulatedRecorder::quickSetup();
    SimulatedRecorder rec(setup);
    const Qn2RecorderValues v = RecorderImage::record(setup).values;
    UsbControlLogic control;
    control.initCable();
    // checkForSettings appends a listing block to listing().
    control.checkForSettings();
    // Here the serial number is the bare number, unlike the "QuenloII  #204117" shown after a
    // store.
    EXPECT_EQ(control.serialNrText(), "204117");
    std::string expected;
    // Sixteen VS/VT pairs, each starting with CR LF and separated by four spaces; then a bare CR
    // LF, then each figure on its own CR LF-prefixed line.
    for (std::size_t n = 0; n < 16; ++n) {
        expected += "\r\nVS" + std::to_string(n) + "=" + std::to_string(v.vs[n]) + "    VT" +
                    std::to_string(n) + "=" + std::to_string(v.vt[n]);
    }
    expected += "\r\n";
    const std::pair<const char*, long> figures[] = {
        {"PreTrigTime=", 25},
        {"Atrig=", 300000},
        {"MeasurementNr=", 41},
        {"DAC value=", v.dac},
        {"SampleSpeed=", 1000000},
        {"ExtTrigType=", -1},
        {"Trig Level Raw=", 128},
        {"Trig Level Pct=", 50},
        {"Calib Day=", v.calibDay},
        {"Calib Month=", v.calibMonth},
        {"Calib Year Hi=", v.calibYear},
        {"Calib Nr=", v.calibNr},
        {"Calib K=", v.kvs},
        {"Calib Kt=", v.kvt},
        {"Calib Rp=", v.rp},
        {"Calib RS=", v.rsrf},
        {"Calib Voff=", v.vf},
    };
    for (const auto& [label, value] : figures) {
        expected += "\r\n" + std::string(label) + std::to_string(value);
    }
    EXPECT_EQ(control.listing(), expected);
    control.checkForSettings();
    // A second call appends the same block again instead of replacing the first.
    EXPECT_EQ(control.listing(), expected + expected);
}

TEST(UsbControlLogic, ClosingItsCableForgetsThePages) {
    SimulatedRecorder rec;
    UsbControlLogic control;
    control.initCable();
    long value = 0;
    std::string ident;
    control.getNthValue(1, value, ident);
    // Reading the serial number loaded page 8.
    EXPECT_TRUE(control.settings().pageRead(8));
    control.closeCable();
    // Closing the cable drops the pages read through it.
    EXPECT_FALSE(control.settings().pageRead(8));
    EXPECT_EQ(control.cableStateText(), "Cable Closed");
}

TEST(UsbControlLogic, SecondStoreDuringADownloadIsRefused) {
    SimulatedRecorder rec;
    ScriptedUserInteraction ui;
    UsbControlLogic control;
    // -1 shows whether the nested call ever wrote a code.
    long nested = -1;
    class Reentrant final : public UsbControlView {
    public:
        Reentrant(UsbControlLogic& c, long& r) : c_(c), r_(r) {}
        void showProgress(long value, const std::string&) override {
            // Halfway through the download, a second store is started from inside the progress
            // callback.
            if (value == 50) {
                c_.storeTestToFile(r_);
            }
        }

    private:
        UsbControlLogic& c_;
        long& r_;
    } view(control, nested);
    control.setView(&view);
    control.setUserValues(true, "", "10", kDate);
    EXPECT_EQ(store(control, rec.dataFolder() + "/t"), 0);
    // The nested store is refused with Busy, while the outer store still finishes with 0.
    EXPECT_EQ(nested, UsbControlLogic::Busy);
    control.setView(nullptr);
}

} // namespace
