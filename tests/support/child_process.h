// Running code and programs without the right to set the clock, so that a fault in them
// cannot move the machine's clock.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// Runs body in a forked child whose CAP_SYS_TIME is gone from every set, including the
// bounding set; returns the child's exit status, or 99 if the right could not be given up
// (body is then not run).
int RunWithoutClockRight(const std::function<int()>& body);

struct ProcessResult {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

// Runs the program with the given arguments, without CAP_SYS_TIME as above and with SIGPIPE at
// its default (as a shell starts it, whatever this process does with it), and collects what
// it prints. inChild, if given, runs in the child before the program is executed (system calls
// alone, as after any fork of a process with threads); if it fails, the status is 97.
ProcessResult RunProgram(const std::vector<std::string>& argv,
                         const std::function<bool()>& inChild = nullptr);

// Starts the program (argv[0] is its path) with the given arguments, without CAP_SYS_TIME and
// with SIGPIPE at its default as above, and returns at once with its pid, or -1 if no process
// could be made; a program that cannot be executed ends with status 127. extraEnvironment holds NAME=VALUE entries added to
// this process's environment, in place of those of the same name. The program is sent SIGTERM
// if this process dies first, so that a crashed test leaves nothing running.
pid_t StartProgram(const std::vector<std::string>& argv,
                   const std::vector<std::string>& extraEnvironment = {});

// Waits up to timeoutMs for the program started above to end and returns its exit status (128
// plus the signal's number if a signal ended it). If it is still running then, it is killed and
// reaped, and the result is -1.
int WaitProgram(pid_t pid, int timeoutMs);
