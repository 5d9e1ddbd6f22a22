// find VOD Regions in the graph window: each region a VOD line with its label and statistics,
// and the same regions as `qn2 regions` finds on the demo data sets.
#include "core/graphwindow/GraphWindowLogic.h"

#include "core/analysis/GraphVodAnalysis.h"
#include "core/dataset/DataSet.h"
#include "core/graph/TwoPointTexts.h"
#include "core/graph/Graph.h"
#include "core/registry/DataSetRegistry.h"
#include "core/base/ScriptedUserInteraction.h"

#include "tests/core/graph/FakeGraphWindow.h"
#include "tests/support/DataSetFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

// posix_spawn below passes this environment on, so spawned tools also see the XDG_DOCUMENTS_DIR
// that SetUp places in it.
extern char** environ;

namespace {

// Runs a program with its arguments (no shell); answers its exit code, its output in out.
int run(const std::vector<std::string>& args, const std::string& outFile, std::string& out) {
    // The pointers point into the strings of args, so args must outlive the spawn; posix_spawn
    // does not change them, which makes the const_cast harmless here.
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    // argv must end with a null pointer for posix_spawn.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output (descriptor 1) goes to outFile, which is truncated first; standard
    // error stays on the test's own stream.
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so argv[0] must be a usable path to the program.
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // A failed start answers -1 and leaves out unchanged.
    if (started != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream f(outFile);
    std::stringstream text;
    text << f.rdbuf();
    out = text.str();
    // A child ended by a signal also answers -1, like a failed start.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The demo data sets as the start script makes them: name and qn2-makeset's options.
std::vector<std::vector<std::string>> demoSets() {
    std::ifstream script(std::string(QN2_SOURCE_DIR) + "/scripts/demo-data.sh");
    std::vector<std::vector<std::string>> sets;
    std::string line, command;
    while (std::getline(script, line)) {
        // Outside a command, only lines that begin with "demo " count; once a command has begun,
        // its continuation lines are taken whatever they start with.
        if (command.empty() && line.rfind("demo ", 0) != 0) {
            continue;
        }
        // A trailing backslash joins the line with the next one. The backslash is dropped, and the
        // next line's leading blanks then separate the words.
        const bool more = !line.empty() && line.back() == '\\';
        command += more ? line.substr(0, line.size() - 1) : line;
        if (more) {
            continue;
        }
        std::vector<std::string> words;
        std::string word;
        bool quoted = false, any = false;
        // Words split on spaces and tabs outside double quotes. The quotes are dropped, and any
        // marks a word as begun, so "" still yields an empty word; for example demo shot --label
        // "a b" gives demo, shot, --label and a b.
        for (char c : command) {
            if (c == '"') {
                quoted = !quoted;
                any = true;
            } else if (!quoted && (c == ' ' || c == '\t')) {
                if (any) {
                    words.push_back(word);
                }
                word.clear();
                any = false;
            } else {
                word += c;
                any = true;
            }
        }
        if (any) {
            words.push_back(word);
        }
        // The leading demo word is dropped, so each set begins with its name. A command still open
        // at the end of the script is never added.
        sets.push_back(std::vector<std::string>(words.begin() + 1, words.end()));
        command.clear();
    }
    return sets;
}

class VodRegionsWindowTest : public ::testing::Test {
protected:
    // Points the documents folder at the test's temporary directory, for this process and for the
    // tools it spawns.
    void SetUp() override { ::setenv("XDG_DOCUMENTS_DIR", dir.file("docs").c_str(), 1); }
    void TearDown() override {
        // Open data sets are closed before the variable goes away, so nothing opened in a test
        // outlives it.
        DataSetRegistry::closeAllDataSets();
        ::unsetenv("XDG_DOCUMENTS_DIR");
    }
    TempDir dir;
    ScriptedUserInteraction ui;
    LogicGraphShell shell;
};

TEST_F(VodRegionsWindowTest, FindVodRegionsAgreesWithQn2RegionsOnTheDemoSets) {
    const auto sets = demoSets();
    // The start script must define exactly four demo sets.
    ASSERT_EQ(sets.size(), 4u);
    for (const auto& demo : sets) {
        const std::string& name = demo.front();
        SCOPED_TRACE(name);
        // qn2-makeset takes the output folder, the set name and --quiet, followed by the options
        // the script gives that set.
        std::vector<std::string> make{QN2_MAKESET, dir.path(), name, "--quiet"};
        make.insert(make.end(), demo.begin() + 1, demo.end());
        std::string out;
        ASSERT_EQ(run(make, dir.file("make.txt"), out), 0);
        const std::string set = dir.file(name + ".qn2");
        // The regions tool writes JSON to standard output, which run captures and the next line
        // parses.
        ASSERT_EQ(run({QN2_TOOL, "regions", set, "--json"}, dir.file("regions.json"), out), 0);
        const auto cli = nlohmann::json::parse(out);

        // Emptying the shell's windows makes at(0) the window opened for this set.
        shell.windows.clear();
        ASSERT_TRUE(DataSetRegistry::openDataSet(set, true));
        FakeGraphWindow& w = *shell.windows.at(0);
        w.findVodRegions();
        const auto& notes = w.chartState().annotations;
        const auto& regions = cli["regions"];
        ASSERT_GE(regions.size(), 1u);
        // Each region found by the CLI must give exactly three annotations, in order: start, end
        // and label.
        ASSERT_EQ(notes.size(), 3 * regions.size());
        // Positions only need to agree within one sample interval, because the window and the CLI
        // may choose neighbouring samples.
        const double dt = DataSetRegistry::dataSet(1)->pointInterval();
        for (std::size_t k = 0; k < regions.size(); ++k) {
            SCOPED_TRACE(k);
            const auto& start = notes[3 * k];
            const auto& end = notes[3 * k + 1];
            const auto& label = notes[3 * k + 2];
            EXPECT_EQ(start.type, 43);
            EXPECT_EQ(end.type, 45);
            EXPECT_EQ(label.type, 0);
            EXPECT_EQ(label.text, regions[k]["label"].get<std::string>());
            EXPECT_NEAR(start.x, regions[k]["start"].get<double>(), dt);
            EXPECT_NEAR(end.x, regions[k]["end"].get<double>(), dt);
            // The region's length is the vertical span from its start annotation to its end
            // annotation.
            EXPECT_NEAR(end.y - start.y, regions[k]["length"].get<double>(), 1e-3);
            // Each label's tip must carry the fit statistic and the shot verdict the CLI reports.
            EXPECT_NE(label.tip.find("R\xC2\xB2"), std::string::npos) << label.tip;
            EXPECT_NE(label.tip.find(cli["verdict"]["verdict"].get<std::string>()),
                      std::string::npos)
                << label.tip;
        }
        // The last message shown to the user states the same verdict.
        EXPECT_NE(ui.messages().back().find("Shot verdict: " +
                                            cli["verdict"]["verdict"].get<std::string>()),
                  std::string::npos)
            << ui.messages().back();
        // Closing everything lets the next demo set be opened afresh.
        DataSetRegistry::closeAllDataSets();
    }
}

TEST_F(VodRegionsWindowTest, TheStatisticsGoWithEveryVodLabel) {
    std::string out;
    ASSERT_EQ(run({QN2_MAKESET, dir.path(), "shot", "--quiet"}, dir.file("make.txt"), out), 0);
    ASSERT_TRUE(DataSetRegistry::openDataSet(dir.file("shot.qn2"), true));
    FakeGraphWindow& w = *shell.windows.at(0);
    DataSet& ds = *DataSetRegistry::dataSet(1);
    const Graph& g = *ds.graph(1);
    // The column from 1.2 to 1.9 ms, by regression and by two points.
    w.menuZoom();
    // Zooms to 1.0–2.0 ms on the time axis before the clicks.
    w.zoomCompleted({1.0, 2.0, -1, 7});
    const auto nearest = [&](double t) { return DataSetFixture::plottedIndexNear(g, t); };
    // Clicks on the plotted point with index i, at its exact coordinates.
    const auto click = [&](long i) {
        w.mouseClicked(g.X()[static_cast<std::size_t>(i)], g.Y()[static_cast<std::size_t>(i)],
                       i - 1);
    };
    // Regression mode takes two clicks that bound the fitted stretch; two-point mode below takes
    // its two points only about ten samples apart.
    w.calculateVodRegression();
    click(nearest(1.2));
    click(nearest(1.9));
    w.calculateVod2Points();
    click(nearest(1.2));
    click(nearest(1.21));
    const auto& notes = w.chartState().annotations;
    // Each measurement adds three annotations, so the labels are notes[2] and notes[5].
    ASSERT_EQ(notes.size(), 6u);
    // The statistics are computed again straight from the data set, so the regression label's tip
    // can be compared with them.
    const auto stats =
        GraphVodAnalysis::regression(ds, 1, g.X()[static_cast<std::size_t>(nearest(1.2))],
                                     g.X()[static_cast<std::size_t>(nearest(1.9))]);
    // rfind(x, 0) == 0 means the tip begins with x.
    EXPECT_EQ(notes[2].tip.rfind(GraphVodAnalysis::statisticsText(stats, "m"), 0), 0u)
        << notes[2].tip;
    EXPECT_NE(notes[2].tip.find("steady"), std::string::npos) << notes[2].tip;
    // The two-point label begins with its quantisation bound and warns when that bound exceeds one
    // percent.
    EXPECT_EQ(notes[5].tip.rfind("Quantisation bound", 0), 0u) << notes[5].tip;
    EXPECT_NE(notes[5].tip.find("exceeds 1 %"), std::string::npos)
        << "ten samples apart the converter steps weigh: " << notes[5].tip;
}

} // namespace
