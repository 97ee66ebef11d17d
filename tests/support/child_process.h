// Running code and programs without the right to set the clock, so that a fault in them
// cannot move the machine's clock.
#pragma once

#include <functional>
#include <string>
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

// Runs the program with the given arguments, without CAP_SYS_TIME as above, and collects what
// it prints.
ProcessResult RunProgram(const std::vector<std::string>& argv);
