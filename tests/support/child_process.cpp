#include "child_process.h"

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

int WaitFor(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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

ProcessResult RunProgram(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        return {};
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        if (!GiveUpClockRight())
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
