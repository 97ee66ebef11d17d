#include "child_process.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/capability.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool GiveUpClockRight() {
    if (::prctl(PR_CAPBSET_DROP, CAP_SYS_TIME, 0, 0, 0) != 0 && CAP_IS_SUPPORTED(CAP_SYS_TIME))
        return false;
    cap_t caps = ::cap_get_proc();
    if (caps == nullptr)
        return false;
    cap_value_t clock = CAP_SYS_TIME;
    cap_set_flag(caps, CAP_EFFECTIVE, 1, &clock, CAP_CLEAR);
    cap_set_flag(caps, CAP_PERMITTED, 1, &clock, CAP_CLEAR);
    cap_set_flag(caps, CAP_INHERITABLE, 1, &clock, CAP_CLEAR);
    bool ok = ::cap_set_proc(caps) == 0;
    ::cap_free(caps);
    return ok && ::prctl(PR_CAPBSET_READ, CAP_SYS_TIME, 0, 0, 0) == 0;
}

int ExitStatus(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int WaitFor(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return ExitStatus(status);
}

std::vector<char*> Pointers(const std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (const std::string& t : texts)
        pointers.push_back(const_cast<char*>(t.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// This process's environment with the extra NAME=VALUE entries in place of their namesakes.
std::vector<std::string> Environment(const std::vector<std::string>& extra) {
    std::vector<std::string> result;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('=') + 1); // "NAME="
        if (std::none_of(extra.begin(), extra.end(),
                         [&](const std::string& x) { return x.starts_with(name); }))
            result.push_back(entry);
    }
    result.insert(result.end(), extra.begin(), extra.end());
    return result;
}

// SIGPIPE as a program started from a shell has it, whatever this process does with it: a
// disposition ignored here would be inherited through exec and hide what the program does
// itself. System calls alone, as after a fork of a process with threads.
bool DefaultPipeSignal() {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    return ::sigaction(SIGPIPE, &fallback, nullptr) == 0;
}

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, std::size_t(n));
    ::close(fd);
    return text;
}

} // namespace

int RunWithoutClockRight(const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(GiveUpClockRight() ? body() : 99);
    return WaitFor(pid);
}

ProcessResult RunProgram(const std::vector<std::string>& argv,
                         const std::function<bool()>& inChild) {
    std::vector<char*> args = Pointers(argv);

    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        return {};
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        if (inChild && !inChild())
            ::_exit(97);
        if (!GiveUpClockRight() || !DefaultPipeSignal())
            ::_exit(99);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    ProcessResult result;
    result.out = ReadAll(out[0]); // the programs print little: the pipes never fill
    result.err = ReadAll(err[0]);
    result.exitStatus = WaitFor(pid);
    return result;
}

pid_t StartProgram(const std::vector<std::string>& argv,
                   const std::vector<std::string>& extraEnvironment) {
    // Everything the child needs is made before fork: it only gives up the right and executes.
    const std::vector<char*> args = Pointers(argv);
    const std::vector<std::string> environment = Environment(extraEnvironment);
    const std::vector<char*> envp = Pointers(environment);
    const pid_t parent = ::getpid();
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The parent may have died before the death signal was asked for.
        if (::prctl(PR_SET_PDEATHSIG, SIGTERM, 0, 0, 0) != 0 || ::getppid() != parent)
            ::_exit(98);
        if (!GiveUpClockRight() || !DefaultPipeSignal())
            ::_exit(99);
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    return pid;
}

int WaitProgram(pid_t pid, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    for (;;) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return ExitStatus(status);
        if (std::chrono::steady_clock::now() >= end)
            break;
        ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}
