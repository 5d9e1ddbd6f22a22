// qn2 retrieve, qn2 program and qn2 simulator, run as a user runs them.
#include "core/recordersim/RecorderImage.h"
#include "core/recordersim/RecorderSimulator.h"
#include "core/testdata/Qn2VodModel.h"

#include "tests/support/SimulatedRecorder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// rc holds the exit status, or -1 when popen failed or the process did not end through exit (for
// example, killed by a signal); out is standard output, and err is standard error read back from a
// file.
struct Outcome {
    int rc = -1;
    std::string out, err;
};

// Wraps s in single quotes for the shell and turns each embedded quote into '\'' (close, escaped
// quote, reopen), so it's becomes 'it'\''s' and no argument is split or expanded.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

// Runs qn2 with the arguments, the simulator folder as given and no other recorder settings.
Outcome qn2(const TempDir& dir, const std::string& simulator, const std::vector<std::string>& args,
            const std::string& extraEnv = "") {
    // env -u drops any inherited QUENLO2_LIBRARY, so only the simulator setting reaches qn2 unless
    // extraEnv sets it again; extraEnv goes in unquoted so it can hold several NAME=value words.
    std::string cmd = "env -u QUENLO2_LIBRARY QUENLO2_SIMULATOR=" + quoted(simulator) + " " +
                      extraEnv + " " + quoted(QN2_EXE);
    for (const auto& a : args) {
        cmd += " " + quoted(a);
    }
    const std::string errFile = dir.file("stderr.txt");
    // popen gives only standard output, so standard error is sent to a file and read back once the
    // process has ended.
    cmd += " 2>" + quoted(errFile);
    Outcome r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (p == nullptr) {
        return r;
    }
    char buf[4096];
    std::size_t n = 0;
    // Reads until end of file, which comes when the child closes its output, so all output is in
    // before pclose waits for the exit.
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) {
        r.out.append(buf, n);
    }
    const int status = ::pclose(p);
    r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = readBytes(errFile);
    fs::remove(errFile);
    return r;
}

// Each test gets a fresh TempDir; data is created in SetUp as the retrieve target, while sim is
// only a path that qn2 fills when it first needs a recorder.
class Qn2Commands : public ::testing::Test {
protected:
    Outcome run(const std::vector<std::string>& args, const std::string& extraEnv = "") {
        return qn2(dir, sim, args, extraEnv);
    }
    // Builds "retrieve --folder <data> --name <name> --unit-res <unitRes>" and appends the extra
    // options after them.
    Outcome retrieve(const std::string& name, const std::string& unitRes,
                     std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"retrieve", "--folder",   data,   "--name",
                                         name,       "--unit-res", unitRes};
        args.insert(args.end(), more.begin(), more.end());
        return run(args);
    }
    void SetUp() override { fs::create_directory(data); }

    TempDir dir;
    // Members initialise in declaration order, so dir must stay declared before sim and data,
    // whose initialisers call dir.file.
    std::string sim = dir.file("sim");
    std::string data = dir.file("data");
};

TEST_F(Qn2Commands, RetrieveStoresTheSimulatedTest) {
    // The newline in the comment is expected back as "[nl]" in the set, and the comma in "10,8" is
    // kept as written.
    const Outcome r = retrieve("shot1", "10,8", {"--comment", "first\nsecond"});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, "Test fully downloaded\n" + data + "/shot1.qn2\n");
    const std::string set = data + "/shot1.qn2";
    EXPECT_EQ(storedEntries(set).size(), 76u);
    EXPECT_EQ(storedValue(set, "settings", "Errors"), "F");
    EXPECT_EQ(storedValue(set, "settings", "FileComment"), "first[nl]second");
    EXPECT_EQ(storedValue(set, "Channel1", "Unit resistance"), "10,8");
    EXPECT_EQ(storedValue(set, "settings", "Length unit for unit resistance"), "m");
    // The recorder was made on first use from the model's default shot.
    const auto samples =
        Qn2VodModel(RecorderImage::modelParams(RecorderSimulator::Setup{})).samples();
    // sim was empty, so the raw file must hold exactly the samples of a default Setup.
    EXPECT_TRUE(fileWords(data + "/shot1.raw") == samples);

    const Outcome feet = retrieve("shot2", "3.3", {"--feet"});
    ASSERT_EQ(feet.rc, 0) << feet.err;
    EXPECT_EQ(storedValue(data + "/shot2.qn2", "settings", "Length unit for unit resistance"),
              "ft");
    // rfind with position 0 tests "starts with": without --comment, a dated default comment is
    // stored.
    EXPECT_EQ(storedValue(data + "/shot2.qn2", "settings", "FileComment")
                  .rfind("Data retrieved from QuenloII at ", 0),
              0u);
}

TEST_F(Qn2Commands, RetrieveWarnsOfCommentCharactersASetCannotKeep) {
    // Characters that the set's encoding lacks become "?" and are listed once each, even if they
    // appear twice; characters it has are stored as their single bytes.
    const Outcome r =
        retrieve("greek", "10", {"--comment", "\xCE\xB1 caf\xC3\xA9 \xCE\xB1 \xE2\x82\xAC"});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.err, "qn2: warning: the comment holds characters that a data set cannot keep: "
                     "\xCE\xB1 (U+03B1); each is stored as \"?\"\n");
    EXPECT_EQ(storedValue(data + "/greek.qn2", "settings", "FileComment"),
              "? caf\xE9 ? \x80"); // Windows-1252 on disk
    // A comment the set can hold fully gives no warning at all.
    const Outcome plain = retrieve("plain", "10", {"--comment", "caf\xC3\xA9"});
    ASSERT_EQ(plain.rc, 0);
    EXPECT_EQ(plain.err, "");
}

TEST_F(Qn2Commands, RetrieveChecksItsInput) {
    ASSERT_EQ(retrieve("taken", "10").rc, 0);
    // Each case is refused input: exit code 2, exactly these messages, and nothing on standard
    // output. An empty value gives two messages, a comma counts as the decimal point, and names
    // clash without regard to case or when they begin an existing name ("take" against "taken").
    const struct {
        const char* name;
        std::string file, unitRes, messages;
    } cases[] = {
        {"no unit resistance", "a", "",
         "qn2: Please enter Unit Resistance\nqn2: Please re-enter Unit Resistance\n"},
        {"not a number", "a", "1.2.3", "qn2: Please re-enter Unit Resistance\n"},
        {"letters", "a", "abc", "qn2: Please re-enter Unit Resistance\n"},
        {"exponent", "a", "1e3", "qn2: Please re-enter Unit Resistance\n"},
        {"too low", "a", "0.79", "qn2: Please re-enter a higher Unit Resistance\n"},
        {"too high", "a", "1800,1", "qn2: Please re-enter a lower Unit Resistance\n"},
        {"name with a hyphen", "a-b", "10",
         "qn2: A file name holds only the letters A-Z and a-z, digits and \"_\".\n"},
        {"name in use", "taken", "10", "qn2: Please choose another file name\n"},
        {"name in use, other case", "TAKEN", "10", "qn2: Please choose another file name\n"},
        {"name plus two characters in use", "take", "10", "qn2: Please choose another file name\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = retrieve(c.file, c.unitRes);
        EXPECT_EQ(r.rc, 2);
        EXPECT_EQ(r.err, c.messages);
        EXPECT_TRUE(r.out.empty());
    }
    // Only taken's two files may be there, which shows that no refused retrieve wrote anything.
    int files = 0;
    for (const auto& e : fs::directory_iterator(data)) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 2); // taken.qn2 and taken.raw, untouched
    for (const char* ok : {"0.8", "1800"}) {
        SCOPED_TRACE(ok);
        // The names come out as edgelow and edgehigh; both bounds, 0.8 and 1800, are accepted, so
        // the range is inclusive.
        EXPECT_EQ(retrieve(std::string("edge") + (ok[0] == '0' ? "low" : "high"), ok).rc, 0);
    }
}

TEST_F(Qn2Commands, ProgramChangesTheNextStoredTest) {
    ASSERT_EQ(retrieve("before", "10").rc, 0);
    // With no options, program prints the recorder's settings; the defaults are 25 % and 1 MHz.
    const Outcome shown = run({"program"});
    ASSERT_EQ(shown.rc, 0) << shown.err;
    EXPECT_NE(shown.out.find("Pre-trigger: 25 %\nSample speed: 1 MHz\n"), std::string::npos);
    EXPECT_NE(shown.out.find("\nVS0="), std::string::npos);
    EXPECT_NE(shown.out.find("\nCalib Voff=-1830"), std::string::npos);

    // The confirmation goes to standard error and the summary to standard output. 4194.3 ms is
    // 1048576 samples at 250000 Hz.
    const Outcome programmed = run({"program", "--speed", "250k", "--pretrigger", "50"});
    ASSERT_EQ(programmed.rc, 0) << programmed.err;
    EXPECT_NE(programmed.err.find("Settings stored to QuenloII."), std::string::npos);
    EXPECT_NE(programmed.out.find("Total recording time: 4194.3 ms"), std::string::npos);

    ASSERT_EQ(retrieve("after", "10").rc, 0);
    const std::string before = data + "/before.qn2", after = data + "/after.qn2";
    EXPECT_EQ(storedValue(before, "settings", "SampleSpeedInHz"), "1000000");
    // PreTriggerPts is the percentage of 1048576 samples less one: 25 % gives 262144 - 1 = 262143,
    // and 50 % gives 524288 - 1 = 524287.
    EXPECT_EQ(storedValue(before, "settings", "PreTriggerPts"), "262143");
    EXPECT_EQ(storedValue(after, "settings", "SampleSpeedInHz"), "250000");
    EXPECT_EQ(storedValue(after, "settings", "PreTriggerPts"), "524287");
    EXPECT_EQ(storedValue(after, "settings", "Make"), "-1"); // the edge left as it was

    // An unoffered speed is refused as bad input (2), not as a recorder failure (1).
    EXPECT_EQ(run({"program", "--speed", "300k"}).rc, 2);
}

TEST_F(Qn2Commands, RecorderFailures) {
    // From here on, every qn2 run uses this folder, which breaks its downloads at 30 %.
    ASSERT_EQ(run({"simulator", "make", "--folder", sim, "--fail-at", "30"}).rc, 0);
    const Outcome broken = retrieve("broken", "10");
    EXPECT_EQ(broken.rc, 1);
    // 1048576 - 734004 = 314572 samples arrived, about 30 % of the total; both files are kept.
    EXPECT_NE(broken.err.find("qn2: Error - data not stored\nThe download broke off at 30 %: "
                              "734004 of the 1048576 samples were never received. Kept: " +
                              data + "/broken.qn2 and " + data + "/broken.raw;"),
              std::string::npos)
        << broken.err;
    // The set written after a broken download is marked incomplete with Errors=T.
    EXPECT_EQ(storedValue(data + "/broken.qn2", "settings", "Errors"), "T");

    // Clears the break point in the same simulator folder, so the next download completes.
    ASSERT_EQ(run({"simulator", "fail", "--never"}).rc, 0);
    EXPECT_EQ(retrieve("mended", "10").rc, 0);
    EXPECT_EQ(storedValue(data + "/mended.qn2", "settings", "Errors"), "F");

    // "none" as the simulator folder stands for no recorder attached.
    const Outcome none = qn2(dir, "none", {"program"});
    EXPECT_EQ(none.rc, 1);
    EXPECT_EQ(none.err, "qn2: QuenloII not found (error 8193, QuenloII_USB)\n");

    // With no recorder, retrieve fails before writing, so no set appears.
    const Outcome noRecorder =
        qn2(dir, "none", {"retrieve", "--folder", data, "--name", "x", "--unit-res", "10"});
    EXPECT_EQ(noRecorder.rc, 1);
    EXPECT_EQ(noRecorder.err,
              "qn2: Error - data not stored\nNo recorder was found (is the Quenlo II "
              "connected and switched on?); no files were written.\n");
    EXPECT_FALSE(fs::exists(data + "/x.qn2"));

    // extraEnv restores QUENLO2_LIBRARY after env -u removed it, here pointing at a library that
    // does not exist.
    const Outcome noLibrary = run({"program"}, "QUENLO2_LIBRARY=/nowhere/libquenlo2.so");
    EXPECT_EQ(noLibrary.rc, 1);
    EXPECT_EQ(noLibrary.err.rfind("qn2: File not found: /nowhere/libquenlo2.so", 0), 0u);
}

TEST_F(Qn2Commands, SimulatorMakeRecordsTheGivenShot) {
    // Makes a recorder with a given shot; the pages it writes must equal RecorderImage::record for
    // the same Setup built by hand below.
    const Outcome made = run({"simulator", "make", "--folder", sim, "--vod", "4500", "--speed",
                              "500k", "--pretrigger", "75", "--atrig", "1000", "--seed", "7"});
    ASSERT_EQ(made.rc, 0) << made.err;
    RecorderSimulator::Setup setup;
    setup.shot.vodMetresPerSecond = 4500;
    setup.sampleSpeedHz = 500000;
    setup.preTriggerPercent = 75;
    setup.atrig = 1000;
    setup.shot.seed = 7;
    EXPECT_EQ(readBytes(sim + "/pages.bin").size(), 2112u);
    RecorderSimulator::Pages pages{};
    ASSERT_TRUE(RecorderSimulator::readPages(sim, pages));
    EXPECT_TRUE(pages == RecorderImage::record(setup).pages);
    // A zero VOD is refused with exit code 1.
    EXPECT_EQ(run({"simulator", "make", "--folder", sim, "--vod", "0"}).rc, 1);
}

} // namespace
