// Opening a compressed data set from the windows: expanded beside the set where its folder can
// be written, read from memory where it cannot, and a failure said with its cause.
#include "core/appflow/OpenSetSteps.h"
#include "core/appflow/StartupSteps.h"
#include "core/base/FileSystem.h"
#include "core/base/ScriptedUserInteraction.h"
#include "core/base/SettingsValues.h"
#include "core/codec/CmpFile.h"
#include "core/dataset/DataSet.h"
#include "core/registry/DataSetRegistry.h"

#include "tests/support/DataSetFixture.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/RecordingGraphShell.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

namespace fs = std::filesystem;

namespace {

class OpenCompressedSet : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("QN2_EXPAND_LIBRARY", QN2_EXPAND_LIBRARY, 1);
        ::setenv("XDG_DOCUMENTS_DIR", docs.path().c_str(), 1);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = static_cast<std::uint16_t>(3500 - i / 3);
        }
        set = DataSetFixture::write(dir.path(), "c", samples, 100);
        EXPECT_EQ(CmpFile::compressFile(dir.file("c.raw"), dir.file("c.cmp")), CmpError::None);
        fs::remove(dir.file("c.raw"));
        SettingsValues::writeIniStr(set, "settings", "RawFileCompressed", "T");
        SettingsValues::writeIniStr(set, "settings", "CmpToRawDone", "F");
    }
    void TearDown() override {
        DataSetRegistry::closeAllDataSets();
        ::unsetenv("XDG_DOCUMENTS_DIR");
    }

    // 0 when the set is open with every sample as written, else which check failed.
    int openedWithItsSamples() const {
        if (DataSetRegistry::dataSetCount() != 1) {
            return 2;
        }
        DataSet* ds = DataSetRegistry::dataSet(1);
        if (!ds->rawDataOpen() || ds->pointsPerChannel() != static_cast<long>(samples.size())) {
            return 3;
        }
        std::vector<std::uint16_t> read(samples.size() - 1);
        ds->copySamples(2, static_cast<long>(read.size()), read.data());
        return std::equal(read.begin(), read.end(), samples.begin() + 1) ? 0 : 4;
    }

    std::vector<std::uint16_t> samples = std::vector<std::uint16_t>(4000);
    TempDir dir;
    TempDir docs;
    std::string set;
    ScriptedUserInteraction ui;
    RecordingGraphShell shell;
};

// Where the folder can be written, as the windows always did: expanded beside the set, flagged.
TEST_F(OpenCompressedSet, AWritableFolderGetsTheRawDataFile) {
    ASSERT_EQ(OpenSetSteps::checkOpen(dir.path(), "c.qn2", OpenSetSteps::libraryExpander()), set);
    EXPECT_TRUE(fs::exists(dir.file("c.raw")));
    EXPECT_TRUE(SettingsValues::iniSettingTrue(set, "settings", "CmpToRawDone"));
    ASSERT_TRUE(OpenSetSteps::openSet(set));
    EXPECT_EQ(openedWithItsSamples(), 0);
}

// A sound compressed set on a read-only medium opens, from memory, and its samples are right.
TEST_F(OpenCompressedSet, AReadOnlyFolderIsReadFromMemory) {
    const auto before = [this] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path())) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto files = before();
    for (const auto& way : std::vector<std::function<bool()>>{
             [&] {
                 const std::string chosen =
                     OpenSetSteps::checkOpen(dir.path(), "c.qn2", OpenSetSteps::libraryExpander());
                 return chosen == set && OpenSetSteps::openSet(chosen);
             },
             [&] { return StartupSteps::openCommandLineFile(set); }}) {
        const int rc = runWithReadOnlyFolder(dir.path(), [&] {
            if (!way()) {
                return 1;
            }
            const int samplesRight = openedWithItsSamples();
            if (samplesRight != 0) {
                return samplesRight;
            }
            // The samples live in the data set; nothing more is held for it.
            return fileSystem().takesLocks(dir.file("c.raw")) ? 0 : 5;
        });
        if (rc < 0) {
            GTEST_SKIP() << "no read-only mount can be made here";
        }
        EXPECT_EQ(rc, 0) << "1 refused, 2 not open, 3 no samples, 4 wrong samples, 5 still held";
    }
    EXPECT_EQ(before(), files);
}

// "Error - could not uncompress file " keeps its text; what was wrong follows on the next line.
TEST_F(OpenCompressedSet, AFailedExpansionSaysWhy) {
    writeBytes(dir.file("c.cmp"), std::string(4000, 'x'));
    EXPECT_EQ(OpenSetSteps::checkOpen(dir.path(), "c.qn2", OpenSetSteps::libraryExpander()), "");
    ASSERT_FALSE(ui.messages().empty());
    const std::string shown = ui.messages().back();
    const std::string first = "Error - could not uncompress file \r\n";
    EXPECT_EQ(shown.substr(0, first.size()), first);
    EXPECT_NE(shown.find("not a compressed data file", first.size()), std::string::npos) << shown;
    EXPECT_FALSE(fs::exists(dir.file("c.raw")));
    EXPECT_FALSE(SettingsValues::iniSettingTrue(set, "settings", "CmpToRawDone"));

    ui.clear();
    EXPECT_FALSE(StartupSteps::openCommandLineFile(set));
    ASSERT_FALSE(ui.messages().empty());
    EXPECT_EQ(ui.messages().front().substr(0, first.size()), first);
}

} // namespace
