// Users and capabilities: the unprivileged users that a program started as root becomes before
// it reads anything from outside, so that no part of it that does is root, and the capabilities
// each part keeps.
#pragma once

#include <string>
#include <sys/types.h>

struct RunAs {
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;
    std::string home;
    bool usersGroups = false; // the user's supplementary groups too, else its own group alone
};

// The package's service user, _chronex; nobody where there is none (a build tree). Read from
// /etc/passwd, where system users are, without the name service's modules, whose loading would
// be most of a query's start.
bool ServiceUser(RunAs& user);

// The user who asked for a program that runs as root: pkexec's PKEXEC_UID, else sudo's
// SUDO_UID. False where neither names a user other than root.
bool AskingUser(RunAs& user);

// Becomes the user for good: every user and group ID, and its groups. keepClockRight
// keeps CAP_SYS_TIME permitted, and no other capability, in every set and the bounding set; else
// no capability is kept, and no_new_privs is the caller's to set. False, with nothing half done
// that matters, when a step failed.
bool BecomeUser(const RunAs& user, bool keepClockRight);

// Whether CAP_SYS_TIME is in the permitted set: root's, or a file capability's.
bool HoldsClockRight();

// CAP_SYS_TIME permitted and nothing else where keepClockRight, else nothing, in the effective,
// permitted, inheritable and ambient sets.
bool NarrowCapabilities(bool keepClockRight);

// Every capability set emptied and none to gain: the effective, permitted, inheritable and
// ambient sets, and no_new_privs.
bool GiveUpEveryCapability();
