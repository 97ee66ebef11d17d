#include "privileges.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <string_view>
#include <sys/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Found(const passwd* entry, RunAs& user) {
    if (entry == nullptr || entry->pw_uid == 0)
        return false;
    user = RunAs{entry->pw_name, entry->pw_uid, entry->pw_gid, entry->pw_dir, false};
    return true;
}

// A user or group ID as pkexec, sudo and /etc/passwd write it: digits alone, not root's.
bool UidFrom(const char* text, uid_t& uid) {
    if (text == nullptr || *text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (errno != 0 || *end != '\0' || value == 0 || value >= uid_t(-1))
        return false;
    uid = uid_t(value);
    return true;
}

// CAP_SYS_TIME alone in the bounding set: what no later program may regain. The running
// kernel's capabilities, which may be more than the headers knew.
void NarrowBoundingSet() {
    for (cap_value_t cap = 0; cap < ::cap_max_bits(); ++cap)
        if (cap != CAP_SYS_TIME)
            ::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
}

// The environment of the user's own session, so that the display and the user's files are
// found in the user's home, not root's.
void TakeUsersEnvironment(const RunAs& user) {
    ::setenv("HOME", user.home.c_str(), 1);
    ::setenv("USER", user.name.c_str(), 1);
    ::setenv("LOGNAME", user.name.c_str(), 1);
    struct stat runtime {};
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    if (runtimeDir != nullptr && (::stat(runtimeDir, &runtime) != 0 || runtime.st_uid != user.uid))
        ::unsetenv("XDG_RUNTIME_DIR");
}

// The file's text, read at once; empty where it cannot be read.
std::string ReadAll(const char* path) {
    const int file = ::open(path, O_RDONLY | O_CLOEXEC);
    std::string text;
    char buffer[16384];
    for (ssize_t n; file >= 0 && (n = ::read(file, buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(n));
    if (file >= 0)
        ::close(file);
    return text;
}

// A line of /etc/passwd, name:password:uid:gid:comment:home:shell, as the user it names.
bool FromPasswdLine(std::string_view line, RunAs& user) {
    std::string_view fields[6];
    for (std::string_view& field : fields) {
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            return false;
        field = line.substr(0, colon);
        line.remove_prefix(colon + 1);
    }
    uid_t uid = 0;
    uid_t gid = 0;
    if (!UidFrom(std::string(fields[2]).c_str(), uid) ||
        !UidFrom(std::string(fields[3]).c_str(), gid))
        return false;
    user = RunAs{std::string(fields[0]), uid, gid_t(gid), std::string(fields[5]), false};
    return true;
}

} // namespace

bool ServiceUser(RunAs& user) {
    const std::string text = ReadAll("/etc/passwd");
    bool found = false;
    for (std::string_view rest = text; !rest.empty();) {
        const std::string_view line = rest.substr(0, rest.find('\n'));
        rest.remove_prefix(std::min(rest.size(), line.size() + 1));
        RunAs entry;
        if (!FromPasswdLine(line, entry) || (entry.name != "_chronex" && entry.name != "nobody"))
            continue;
        user = entry;
        found = true;
        if (entry.name == "_chronex")
            break;
    }
    return found;
}

bool AskingUser(RunAs& user) {
    for (const char* variable : {"PKEXEC_UID", "SUDO_UID"}) {
        uid_t uid = 0;
        if (UidFrom(std::getenv(variable), uid) && Found(::getpwuid(uid), user)) {
            user.usersGroups = true;
            return true;
        }
    }
    return false;
}

bool BecomeUser(const RunAs& user, bool keepClockRight) {
    // Without the right no_new_privs follows, which keeps any program from gaining a
    // capability: the bounding set matters where the right is kept.
    if (keepClockRight)
        NarrowBoundingSet();
    if (::prctl(PR_SET_KEEPCAPS, keepClockRight ? 1 : 0, 0, 0, 0) != 0 ||
        (user.usersGroups ? ::initgroups(user.name.c_str(), user.gid)
                          : ::setgroups(1, &user.gid)) != 0 ||
        ::setresgid(user.gid, user.gid, user.gid) != 0 ||
        ::setresuid(user.uid, user.uid, user.uid) != 0)
        return false;
    ::prctl(PR_SET_KEEPCAPS, 0, 0, 0, 0);
    TakeUsersEnvironment(user);
    return NarrowCapabilities(keepClockRight);
}

bool HoldsClockRight() {
    cap_t caps = ::cap_get_proc();
    cap_flag_value_t permitted = CAP_CLEAR;
    if (caps != nullptr)
        ::cap_get_flag(caps, CAP_SYS_TIME, CAP_PERMITTED, &permitted);
    ::cap_free(caps);
    return permitted == CAP_SET;
}

bool NarrowCapabilities(bool keepClockRight) {
    cap_t only = ::cap_init(); // every set empty
    cap_value_t clock = CAP_SYS_TIME;
    bool set = only != nullptr;
    if (set && keepClockRight)
        set = ::cap_set_flag(only, CAP_PERMITTED, 1, &clock, CAP_SET) == 0;
    set = set && ::cap_set_proc(only) == 0;
    ::cap_free(only);
    return set && ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) == 0;
}

bool GiveUpEveryCapability() {
    return NarrowCapabilities(false) && ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0;
}
