#include "core/report/BatchWorkers.h"
#include "core/base/Posix.h"

#include <malloc.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

constexpr char kOk = 0;
constexpr char kFailed = 1;
constexpr std::size_t kFrameHead = 1 + sizeof(std::uint64_t); // status, payload size

bool sendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t sent =
            Posix::retryOnInterrupt([&] { return send(fd, data, size, MSG_NOSIGNAL); });
        if (sent <= 0) {
            return false;
        }
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool receiveAll(int fd, char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t got = Posix::retryOnInterrupt([&] { return recv(fd, data, size, 0); });
        if (got <= 0) {
            return false;
        }
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

[[noreturn]] void workerLoop(int fd, const BatchWorkers::Task& task) {
    // A data set's samples take a few large blocks; kept on the heap between tasks they are
    // not handed back to the system and faulted in afresh for every set, which cost more than
    // the analysis itself.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    for (;;) {
        std::uint64_t index = 0;
        if (!receiveAll(fd, reinterpret_cast<char*>(&index), sizeof index)) {
            _exit(0); // no more tasks
        }
        char status = kOk;
        std::string data;
        try {
            data = task(static_cast<std::size_t>(index));
        } catch (const std::exception& e) {
            status = kFailed;
            data = e.what();
        } catch (...) { // edge of the worker process: any failure is its set's, not the worker's
            status = kFailed;
            data = "the analysis failed";
        }
        const std::uint64_t size = data.size();
        std::string frame(1, status);
        frame.append(reinterpret_cast<const char*>(&size), sizeof size);
        frame += data;
        if (!sendAll(fd, frame.data(), frame.size())) {
            _exit(1);
        }
    }
}

std::string endedText(int status) {
    if (WIFSIGNALED(status)) {
        return std::string("the analysis stopped: ") + strsignal(WTERMSIG(status));
    }
    if (WIFEXITED(status)) {
        return "the analysis stopped with exit status " + std::to_string(WEXITSTATUS(status));
    }
    return "the analysis stopped";
}

using Clock = std::chrono::steady_clock;

std::string overTimeText(std::chrono::milliseconds limit) {
    const long long ms = limit.count();
    char text[64];
    if (ms % 1000 == 0) {
        std::snprintf(text, sizeof text, "%lld s", ms / 1000);
    } else {
        std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(ms) / 1000);
    }
    return std::string("the analysis did not end within ") + text + " and was stopped";
}

struct Worker {
    pid_t pid = -1;
    int fd = -1;
    bool busy = false;
    std::size_t index = 0;
    Clock::time_point started;
    std::string buffer;
};

// Closes every worker's connection (a worker ends when it sees that) and waits for them all.
class WorkerSet {
public:
    ~WorkerSet() {
        for (Worker& w : workers) {
            if (w.busy) {
                kill(w); // it would finish its task first, however long that takes
            }
            finish(w);
        }
    }
    // Kills the worker's process group: the worker and whatever it started (a report program).
    static void kill(Worker& w) {
        if (w.pid > 0) {
            ::kill(-w.pid, SIGKILL);
            ::kill(w.pid, SIGKILL);
        }
    }
    static void finish(Worker& w, int* status = nullptr) {
        if (w.fd >= 0) {
            close(w.fd);
            w.fd = -1;
        }
        if (w.pid > 0) {
            int s = 0;
            Posix::retryOnInterrupt([&] { return waitpid(w.pid, &s, 0); });
            w.pid = -1;
            if (status) {
                *status = s;
            }
        }
        w.busy = false;
        w.buffer.clear();
    }
    std::vector<Worker> workers;
};

// One run: its workers, the tasks handed out and the tasks finished.
class Run {
public:
    Run(std::size_t count, unsigned jobs, const BatchWorkers::Task& task,
        const BatchWorkers::Result& result, std::chrono::milliseconds timeLimit)
        : count_(count), task_(task), result_(result), timeLimit_(timeLimit),
          limited_(timeLimit.count() > 0), caller_(getpid()) {
        pool_.workers.resize(jobs);
    }

    // Starts every worker on its first task.
    void startAll() {
        for (Worker& w : pool_.workers) {
            if (start(w)) {
                assign(w);
            }
        }
    }

    // Hands out the tasks until every one has its result.
    void waitForAll() {
        while (finished_ < count_) {
            std::vector<pollfd> polled;
            std::vector<Worker*> owners;
            for (Worker& w : pool_.workers) {
                if (w.busy) {
                    polled.push_back({w.fd, POLLIN, 0});
                    owners.push_back(&w);
                }
            }
            if (polled.empty()) {
                failTheRest();
                break;
            }
            const int wait = pollTimeout(owners);
            if (poll(polled.data(), polled.size(), wait) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                throw std::runtime_error(std::string("the analysis cannot wait for its workers: ") +
                                         std::strerror(errno));
            }
            for (std::size_t k = 0; k < polled.size(); ++k) {
                if (polled[k].revents != 0) {
                    receive(*owners[k]);
                }
            }
            if (limited_) {
                stopOverTime(owners);
            }
        }
    }

private:
    bool start(Worker& w) {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
            startError_ = std::strerror(errno);
            return false;
        }
        std::fflush(nullptr); // nothing buffered is written twice
        const pid_t pid = fork();
        if (pid < 0) {
            startError_ = std::strerror(errno);
            close(fds[0]);
            close(fds[1]);
            return false;
        }
        if (pid == 0) {
            // A group of its own, so that a worker past its time goes with everything it
            // started; and it must not outlive the run.
            setpgid(0, 0);
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != caller_) {
                _exit(1);
            }
            close(fds[0]);
            // The other workers' connections stay with the caller, so that closing one ends it.
            for (const Worker& other : pool_.workers) {
                if (other.fd >= 0) {
                    close(other.fd);
                }
            }
            workerLoop(fds[1], task_);
        }
        close(fds[1]);
        setpgid(pid, pid); // whichever of the two runs first
        w.pid = pid;
        w.fd = fds[0];
        return true;
    }

    // Gives the worker the next task, or ends it when none is left.
    void assign(Worker& w) {
        if (next_ >= count_) {
            WorkerSet::finish(w);
            return;
        }
        const std::uint64_t index = next_++;
        w.busy = true;
        w.index = static_cast<std::size_t>(index);
        w.started = Clock::now();
        // A worker that is gone shows as the end of its connection below.
        sendAll(w.fd, reinterpret_cast<const char*>(&index), sizeof index);
    }

    // Every worker is gone and no new one starts: the rest cannot be analysed.
    void failTheRest() {
        while (next_ < count_) {
            result_(next_++, false, "cannot start the analysis: " + startError_);
            ++finished_;
        }
    }

    // Milliseconds until the first busy worker runs out of time; -1: no limit.
    int pollTimeout(const std::vector<Worker*>& owners) const {
        int wait = -1;
        if (limited_) {
            Clock::time_point first = Clock::time_point::max();
            for (const Worker* w : owners) {
                first = std::min(first, w->started + timeLimit_);
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(first - Clock::now()).count();
            wait = static_cast<int>(
                std::clamp<long long>(left + 1, 0, std::numeric_limits<int>::max()));
        }
        return wait;
    }

    // Reads what the worker sent: a whole answer is the task's result, and the worker takes
    // the next task.
    void receive(Worker& w) {
        char buf[65536];
        const ssize_t got = read(w.fd, buf, sizeof buf);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            return;
        }
        if (got > 0) {
            w.buffer.append(buf, static_cast<std::size_t>(got));
            std::uint64_t size = 0;
            if (w.buffer.size() >= kFrameHead) {
                std::memcpy(&size, w.buffer.data() + 1, sizeof size);
            }
            if (w.buffer.size() >= kFrameHead && w.buffer.size() - kFrameHead >= size) {
                const bool ok = w.buffer[0] == kOk;
                const std::string data = w.buffer.substr(kFrameHead, size);
                w.buffer.clear();
                w.busy = false;
                ++finished_;
                result_(w.index, ok, data);
                assign(w);
            }
            return;
        }
        // The worker ended in the middle of its task: the task gets the reason, and a new
        // worker takes the next one.
        const std::size_t index = w.index;
        int status = 0;
        WorkerSet::finish(w, &status);
        ++finished_;
        result_(index, false, endedText(status));
        if (next_ < count_ && start(w)) {
            assign(w);
        }
    }

    // A task past its time fails, its worker killed; a new worker takes the next task.
    void stopOverTime(const std::vector<Worker*>& owners) {
        const Clock::time_point now = Clock::now();
        for (Worker* w : owners) {
            if (!w->busy || now - w->started < timeLimit_) {
                continue;
            }
            const std::size_t index = w->index;
            WorkerSet::kill(*w);
            WorkerSet::finish(*w);
            ++finished_;
            result_(index, false, overTimeText(timeLimit_));
            if (next_ < count_ && start(*w)) {
                assign(*w);
            }
        }
    }

    const std::size_t count_;
    const BatchWorkers::Task& task_;
    const BatchWorkers::Result& result_;
    const std::chrono::milliseconds timeLimit_;
    const bool limited_;
    const pid_t caller_;
    WorkerSet pool_;
    std::size_t next_ = 0, finished_ = 0;
    std::string startError_;
};

} // namespace

unsigned BatchWorkers::processorCount() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1u;
}

void BatchWorkers::run(std::size_t count, unsigned jobs, const Task& task, const Result& result,
                       std::chrono::milliseconds timeLimit) {
    if (count == 0) {
        return;
    }
    // More workers than processors only wait for each other, and each costs a process.
    jobs = static_cast<unsigned>(
        std::clamp<std::size_t>(jobs, 1, std::min<std::size_t>(count, processorCount())));
    Run run(count, jobs, task, result, timeLimit);
    run.startAll();
    run.waitForAll();
}
