// What the window tests share: the program they start, ended if a test stops first, and a
// directory of their own for copies of it.
#pragma once

#include "child_process.h"

#include <filesystem>
#include <string>

inline const std::string dialogTitle = "Chronex v1.08";

// How long a window may take to appear, and a program to end: generous, since a sanitizer
// build on a loaded machine is many times slower than usual; a passing test waits no longer
// than it must.
constexpr int windowShownMs = 90000;
constexpr int programEndedMs = 60000;

struct StartedProgram {
    pid_t pid = -1;
    ~StartedProgram() {
        if (pid > 0)
            WaitProgram(pid, 0);
    }
    // Waits for the program to end and returns its exit status (-1 if it had to be killed).
    int Wait(int timeoutMs) {
        const int status = WaitProgram(pid, timeoutMs);
        pid = -1;
        return status;
    }
};

// A directory that every user may enter, removed with what it holds at the end.
struct TemporaryDirectory {
    std::filesystem::path path;
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
};

// A copy of the program under another file name, in dir; empty if it could not be made.
std::filesystem::path CopyProgram(const TemporaryDirectory& dir, const std::string& name);
