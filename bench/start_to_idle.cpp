// Times the start of a windowed program: from fork to the map of its top-level window with the
// given title, and on to the moment it goes idle; then ends it and reads its peak memory.
//
//   start-to-idle DISPLAY TITLE PROGRAM [ARGS...]
//
// prints one line: mapped_ms idle_ms cpu_ms maxrss_kib. Idle is the last change of the
// program's CPU time (/proc/PID/stat) before it stays unchanged for 100 ms. The program runs
// without CAP_SYS_TIME, so nothing measured here can set the clock.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kQuiet = std::chrono::milliseconds(100);
constexpr auto kPatience = std::chrono::seconds(60);

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// In the child, before exec. No file capability can bring the right back after
// no_new_privs; dropping it from the bounding set needs CAP_SETPCAP, so only root does that.
bool GiveUpClockRight() {
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    ::prctl(PR_CAPBSET_DROP, CAP_SYS_TIME, 0, 0, 0);
    cap_t caps = ::cap_get_proc();
    if (caps == nullptr)
        return false;
    cap_value_t clock = CAP_SYS_TIME;
    bool ok = true;
    for (cap_flag_t set : {CAP_EFFECTIVE, CAP_PERMITTED, CAP_INHERITABLE})
        ok = ok && ::cap_set_flag(caps, set, 1, &clock, CAP_CLEAR) == 0;
    ok = ok && ::cap_set_proc(caps) == 0;
    ::cap_free(caps);
    return ok;
}

std::string Title(xcb_connection_t* c, xcb_atom_t netWmName, xcb_window_t window) {
    for (xcb_atom_t name : {netWmName, xcb_atom_t(XCB_ATOM_WM_NAME)}) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
        std::string title;
        if (reply != nullptr && reply->format == 8)
            title.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                         std::size_t(xcb_get_property_value_length(reply)));
        std::free(reply);
        if (!title.empty())
            return title;
    }
    return "";
}

// utime + stime in clock ticks, or -1 once the process is gone or a zombie.
long CpuTicks(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(file, stat);
    const std::size_t end = stat.rfind(')'); // the command name may hold anything
    if (end == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(end + 2));
    std::string state;
    std::string skip;
    long user = 0;
    long system = 0;
    fields >> state;
    for (int i = 0; i < 10; ++i)
        fields >> skip;
    fields >> user >> system;
    return fields && state != "Z" ? user + system : -1;
}

// TRUE until the program ends; it is left to be reaped by wait4 for its usage.
bool Running(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

// Waits for the MapNotify of a top-level window with this title; none if the program ends or
// the time runs out first.
std::optional<Clock::time_point> WaitForMap(xcb_connection_t* c, xcb_window_t root,
                                            const std::string& title, pid_t pid,
                                            Clock::time_point deadline) {
    const char name[] = "_NET_WM_NAME";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    const xcb_atom_t netWmName = atom != nullptr ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(atom);
    pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
    while (Clock::now() < deadline && xcb_connection_has_error(c) == 0 && Running(pid)) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const Clock::time_point seen = Clock::now();
            const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
            const bool found = (event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                               map->event == root && map->override_redirect == 0 &&
                               Title(c, netWmName, map->window) == title;
            std::free(event);
            if (found)
                return seen;
        }
        ::poll(&p, 1, 10);
    }
    return {};
}

// The last moment the CPU time changed before it stayed still for kQuiet; none if the program
// ends or the time runs out first.
std::optional<Clock::time_point> WaitForIdle(pid_t pid, Clock::time_point since,
                                             Clock::time_point deadline) {
    long ticks = CpuTicks(pid);
    Clock::time_point changed = since;
    while (ticks >= 0 && Clock::now() < deadline) {
        if (Clock::now() - changed >= kQuiet)
            return changed;
        ::usleep(2000);
        const long now = CpuTicks(pid);
        if (now != ticks)
            changed = Clock::now();
        ticks = now;
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "Usage: start-to-idle DISPLAY TITLE PROGRAM [ARGS...]\n");
        return 2;
    }
    const std::string title = argv[2];
    int screen = 0;
    xcb_connection_t* c = xcb_connect(argv[1], &screen);
    if (xcb_connection_has_error(c) != 0) {
        std::fprintf(stderr, "start-to-idle: cannot connect to display %s\n", argv[1]);
        return 1;
    }
    xcb_screen_iterator_t s = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (; screen > 0 && s.rem > 1; --screen)
        xcb_screen_next(&s);
    const xcb_window_t root = s.data->root;
    // In force before the program starts: the check waits for the server's answer.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    if (xcb_generic_error_t* e = xcb_request_check(
            c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask))) {
        std::free(e);
        std::fprintf(stderr, "start-to-idle: cannot watch the root window\n");
        return 1;
    }
    ::setenv("DISPLAY", argv[1], 1);

    std::fflush(nullptr);
    const Clock::time_point start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!GiveUpClockRight())
            ::_exit(99);
        ::execvp(argv[3], argv + 3);
        ::_exit(127);
    }
    const std::optional<Clock::time_point> mapped =
        WaitForMap(c, root, title, pid, start + kPatience);
    const std::optional<Clock::time_point> idle =
        mapped ? WaitForIdle(pid, *mapped, start + kPatience) : std::nullopt;
    xcb_disconnect(c);

    ::kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    if (!idle) {
        std::fprintf(stderr, "start-to-idle: %s %s (status %d)\n", argv[3],
                     mapped ? "did not go idle" : "mapped no window titled as asked",
                     WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        return 1;
    }
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    std::printf("%.1f %.1f %.1f %ld\n", Milliseconds(*mapped - start), Milliseconds(*idle - start),
                cpu, usage.ru_maxrss);
    return 0;
}
