#include "keeper_start.h"

#include "clock_keeper.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::atomic<bool> mayAsk{false};

constexpr char pkexec[] = "/usr/bin/pkexec";

// The keeper's program: installed, in libexec/chronex beside the programs' bin folder (the path
// the polkit action names); in the build tree, beside the program.
std::string KeeperProgram() {
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || std::size_t(n) >= path.size())
        return {};
    path.resize(std::size_t(n));
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    for (const std::string& program :
         {folder + CHRONEX_KEEPER_FROM_BINDIR, folder + "chronex-clock-keeper"}) {
        struct stat file {};
        if (::stat(program.c_str(), &file) == 0 && S_ISREG(file.st_mode))
            return program;
    }
    return {};
}

// pkexec with the keeper's end of the socket as its standard input, in a session of its own:
// without a terminal it asks through the desktop's agent alone.
pid_t SpawnPkexec(const std::string& program, int keeperEnd) {
    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&files);
    ::posix_spawn_file_actions_adddup2(&files, keeperEnd, STDIN_FILENO);
    ::posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &pipe);
    ::posix_spawnattr_setflags(&attributes,
                               POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char* argv[] = {const_cast<char*>("pkexec"), const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, pkexec, &files, &attributes, argv, environ) != 0)
        pid = -1;
    ::posix_spawn_file_actions_destroy(&files);
    ::posix_spawnattr_destroy(&attributes);
    return pid;
}

} // namespace

void AskForKeeperWhenNeeded() {
    mayAsk = true;
}

bool KeeperMayBeAsked() {
    return mayAsk;
}

int StartKeeper() {
    const std::string program = KeeperProgram();
    int ends[2];
    if (program.empty() || ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        return -1;
    const pid_t pid = SpawnPkexec(program, ends[1]);
    ::close(ends[1]);
    if (pid > 0 && AwaitReady(ends[0], keeperStartMs))
        return ends[0]; // the keeper ends when this end closes, with the program
    // Refused or cancelled: pkexec has ended, or ends now; it is still this user's to end.
    ::close(ends[0]);
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    return -1;
}
