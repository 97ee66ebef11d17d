// What the program does before, or instead of, opening its window: it answers --help and
// --version without a display, and where no display can be had it says so plainly, naming
// chronex-sync, rather than letting Qt abort.
#pragma once

#include <optional>

// The exit status for --help or --version as the first argument, after printing the answer;
// nothing for any other command line, which the dialog ignores.
std::optional<int> AnswerCommandLine(int argc, char** argv);

// FALSE, after saying that a display is needed, when Qt has no platform to show windows on:
// none chosen by QT_QPA_PLATFORM, and neither DISPLAY nor WAYLAND_DISPLAY set.
bool DisplayNamed();

// Until the returned object goes, Qt's fatal failure to open its platform (a display named but
// out of reach) prints the same explanation and ends the program with status 1, not an abort.
class NoDisplayGuard {
public:
    NoDisplayGuard();
    ~NoDisplayGuard();
    NoDisplayGuard(const NoDisplayGuard&) = delete;
    NoDisplayGuard& operator=(const NoDisplayGuard&) = delete;
};
