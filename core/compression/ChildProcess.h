#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

// A program started as a separate process without a shell, which ends with its caller: it is
// killed when the thread that started it dies, even by kill -9, so that no orphan goes on
// writing files or the program configuration file after the caller has gone. What the program
// writes on standard error is kept for the caller's report.
class ChildProcess {
public:
    ChildProcess() = default;
    // Stops and reaps a program still running.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts program with arguments (the program's name is added as argument 0). False, with
    // the reason in cause, when it cannot be started.
    bool start(const std::string& program, const std::vector<std::string>& arguments,
               std::string& cause);
    // True once the program has ended (it is reaped then); never waits.
    bool hasEnded();
    // Kills the program when it still runs, and reaps it.
    void stop();
    // What the program wrote on standard error so far (at most 64 KiB).
    const std::string& errorOutput();

private:
    void collectErrorOutput();

    pid_t pid_ = -1;
    int errorPipe_ = -1;
    std::string errorOutput_;
};
