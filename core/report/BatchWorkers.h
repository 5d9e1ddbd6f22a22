#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

// Runs numbered tasks in worker processes, a few at once. Each worker is a fork of the caller
// that takes one task after another, so the memory a task frees serves the next one, and a task
// that crashes its worker costs only its own result: the run goes on in a new worker. The
// data set code keeps its open sets in process-wide state, which is why processes and not
// threads share the work.
class BatchWorkers {
public:
    // Runs in a worker: answers the task's result as bytes; a thrown exception becomes a failed
    // result with its text.
    using Task = std::function<std::string(std::size_t index)>;
    // Runs in the calling process, once per task, in the order the tasks finish: ok with the
    // task's bytes, or not ok with the reason ("the analysis stopped: ...").
    using Result = std::function<void(std::size_t index, bool ok, const std::string& data)>;

    // Runs tasks 0 .. count-1 in at most jobs workers (at least one, and no more than there
    // are tasks or processors). Returns when every task has its result; when no worker can be
    // started, the tasks left fail with the reason. A task that has not answered within
    // timeLimit (zero: no limit) fails with the reason "the analysis did not end within ...":
    // its worker and every process the worker started are killed, and a new worker takes the
    // next task. Throws std::runtime_error only when it cannot wait for its workers.
    static void run(std::size_t count, unsigned jobs, const Task& task, const Result& result,
                    std::chrono::milliseconds timeLimit = std::chrono::milliseconds::zero());

    // The processors this process may run on (at least 1).
    static unsigned processorCount();
};
