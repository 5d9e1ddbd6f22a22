/*
 * Feeds DataProblems a set file whose PtsNotReceived key lists two runs. It then checks the count
 * and note derived from them, how many never-received samples lie in inclusive location ranges,
 * which single locations are flagged, and that clear empties all of it.
 */
#include "core/dataset/DataProblems.h"

#include "core/base/SetFile.h"
#include "core/dataset/TimeAxis.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

// A download that broke off twice: samples 11 to 20 and 41 to 50 of 100 never came.
TEST(DataProblems, RunsNeverReceivedAreCountedWhereverARangeMeetsThem) {
    TempDir dir;
    const std::string path = dir.file("broken.qn2");
    writeBytes(path, "[settings]\r\nPtsNotReceived=11-20,41-50\r\n");
    SetFile setFile;
    setFile.setUp(path);
    TimeAxis time;
    time.setSampling(0, 1);
    time.setPoints(100);
    DataProblems problems;
    problems.readNotReceived(setFile, dir.file("broken.raw"), 100, time);
    ASSERT_EQ(problems.notReceived().size(), 2u);
    EXPECT_EQ(problems.dataNote(), "20 samples never received");
    EXPECT_EQ(problems.texts().size(), 1u);

    // Both ends of a range count: 15..45 meets 15 to 20 (6 samples) and 41 to 45 (5), giving 11,
    // while 20..41 touches one sample of each run, giving 2.
    const struct {
        long first, last, between;
    } ranges[] = {{1, 10, 0},  {1, 11, 1},  {15, 45, 11}, {20, 41, 2},
                  {21, 40, 0}, {50, 50, 1}, {1, 100, 20}, {51, 100, 0}};
    for (const auto& r : ranges) {
        SCOPED_TRACE(std::to_string(r.first) + ".." + std::to_string(r.last));
        EXPECT_EQ(problems.notReceivedBetween(r.first, r.last), r.between);
    }
    // Each run's own ends are flagged and the samples just outside are not.
    const struct {
        long location;
        bool notReceived;
    } locations[] = {{10, false}, {11, true}, {20, true}, {21, false},
                     {40, false}, {41, true}, {50, true}, {51, false}};
    for (const auto& l : locations) {
        SCOPED_TRACE(l.location);
        EXPECT_EQ(problems.locationNotReceived(l.location), l.notReceived);
    }

    problems.clear();
    EXPECT_TRUE(problems.notReceived().empty());
    EXPECT_TRUE(problems.texts().empty());
    EXPECT_EQ(problems.dataNote(), "");
}
