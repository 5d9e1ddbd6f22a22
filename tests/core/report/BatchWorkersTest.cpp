/*
 * Tests BatchWorkers::run, which hands each task index to a worker process and reports an ok flag
 * and a string for each index through a callback. runAll collects those reports into a map and
 * fails if an index is reported twice; ended reads a process's state from /proc. The tests check
 * that tasks run outside the calling process and that the number of workers stays within both the
 * jobs asked for and the processor count. They also check that a killed, exiting or throwing task
 * fails alone with a readable reason, and that a task past the time limit is stopped along with a
 * process it forked.
 */
#include "core/report/BatchWorkers.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

namespace {

struct Outcome {
    bool ok = false;
    std::string data;
};

std::map<std::size_t, Outcome>
runAll(std::size_t count, unsigned jobs, const BatchWorkers::Task& task,
       std::chrono::milliseconds timeLimit = std::chrono::milliseconds::zero()) {
    std::map<std::size_t, Outcome> outcomes;
    BatchWorkers::run(
        count, jobs, task,
        [&](std::size_t i, bool ok, const std::string& data) {
            EXPECT_EQ(outcomes.count(i), 0u) << "task " << i << " answered twice";
            outcomes[i] = {ok, data};
        },
        timeLimit);
    return outcomes;
}

// True once the process is gone or a zombie (its parent may never reap it).
bool ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidText, name, state;
    // The third field of the stat file is the state letter; if the file cannot be read, the
    // process is gone.
    if (!(stat >> pidText >> name >> state)) {
        return true;
    }
    return state == "Z" || state == "X";
}

TEST(BatchWorkers, EveryTaskRunsOnceInAWorkerProcess) {
    const pid_t caller = getpid();
    for (unsigned jobs : {1u, 2u, 5u}) {
        SCOPED_TRACE(jobs);
        const auto outcomes = runAll(7, jobs, [](std::size_t i) {
            // Each task returns its index and its worker's pid, so the test can check both the
            // pairing and which process did the work.
            return std::to_string(i) + " " + std::to_string(getpid());
        });
        ASSERT_EQ(outcomes.size(), 7u);
        std::set<std::string> workers;
        for (const auto& [i, o] : outcomes) {
            ASSERT_TRUE(o.ok) << o.data;
            const std::size_t space = o.data.find(' ');
            EXPECT_EQ(o.data.substr(0, space), std::to_string(i));
            const std::string pid = o.data.substr(space + 1);
            EXPECT_NE(pid, std::to_string(caller));
            workers.insert(pid);
        }
        // A worker may run several tasks, so the number of distinct pids can be at most jobs.
        EXPECT_LE(workers.size(), jobs);
    }
    // Zero tasks must give no callbacks.
    EXPECT_TRUE(runAll(0, 2, [](std::size_t) { return std::string("x"); }).empty());
}

TEST(BatchWorkers, ATaskThatEndsItsWorkerFailsAloneAndTheRestGoOn) {
    const auto outcomes = runAll(8, 2, [](std::size_t i) -> std::string {
        // Task 2 dies by signal, task 3 exits with status 7 and task 5 throws; each must come back
        // as a failure with its reason while the other tasks on the same two workers still finish.
        if (i == 2) {
            kill(getpid(), SIGKILL);
        }
        if (i == 3) {
            _exit(7);
        }
        if (i == 5) {
            throw std::runtime_error("bad set");
        }
        return std::string(100000, static_cast<char>('a' + i)); // longer than a pipe holds
    });
    ASSERT_EQ(outcomes.size(), 8u);
    EXPECT_EQ(outcomes.at(2).data, "the analysis stopped: Killed");
    EXPECT_EQ(outcomes.at(3).data, "the analysis stopped with exit status 7");
    EXPECT_EQ(outcomes.at(5).data, "bad set");
    for (std::size_t i : {0u, 1u, 4u, 6u, 7u}) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(outcomes.at(i).ok);
        EXPECT_EQ(outcomes.at(i).data, std::string(100000, static_cast<char>('a' + i)));
    }
    for (std::size_t i : {2u, 3u, 5u}) {
        EXPECT_FALSE(outcomes.at(i).ok) << i;
    }
}

TEST(BatchWorkers, NoMoreWorkersThanProcessors) {
    const std::size_t count = BatchWorkers::processorCount() + 3;
    // Asking for 1000 jobs must still use no more workers than there are processors.
    const auto outcomes = runAll(count, 1000, [](std::size_t) { return std::to_string(getpid()); });
    ASSERT_EQ(outcomes.size(), count);
    std::set<std::string> workers;
    for (const auto& [i, o] : outcomes) {
        ASSERT_TRUE(o.ok) << o.data;
        workers.insert(o.data);
    }
    EXPECT_LE(workers.size(), BatchWorkers::processorCount());
}

TEST(BatchWorkers, ATaskPastTheTimeLimitStopsWithWhatItStartedAndTheRestGoOn) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const auto outcomes = runAll(
        5, 2,
        [&](std::size_t i) -> std::string {
            if (i == 1) {
                // Task 1 forks a child that waits forever, sends that child's pid through the
                // pipe, and then waits forever itself, so only the time limit can end it.
                const pid_t child = fork();
                if (child == 0) {
                    for (;;) {
                        pause();
                    }
                }
                if (write(fds[1], &child, sizeof child) != sizeof child) {
                    _exit(3);
                }
                for (;;) {
                    pause();
                }
            }
            return std::to_string(i);
        },
        std::chrono::milliseconds(500));
    close(fds[1]);
    ASSERT_EQ(outcomes.size(), 5u);
    EXPECT_FALSE(outcomes.at(1).ok);
    // The 500 ms limit is reported in seconds as 0.5 s.
    EXPECT_EQ(outcomes.at(1).data, "the analysis did not end within 0.5 s and was stopped");
    for (std::size_t i : {0u, 2u, 3u, 4u}) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(outcomes.at(i).ok);
        EXPECT_EQ(outcomes.at(i).data, std::to_string(i));
    }
    pid_t child = 0;
    ASSERT_EQ(read(fds[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
    close(fds[0]);
    // Polls every 10 ms for up to 30 s for the forked child to end, then kills it if it has not,
    // so the test leaves nothing running.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ended(child) && std::chrono::steady_clock::now() < deadline) {
        usleep(10000);
    }
    EXPECT_TRUE(ended(child)) << "the process the task started still runs";
    if (!ended(child)) {
        kill(child, SIGKILL);
    }
}

} // namespace
