// What the keeper's partner gives up before it runs anything that reads the network.
#pragma once

// Every capability, the chance of gaining any (no_new_privs), and the system calls that set the
// clock or capabilities, which a seccomp filter refuses with EPERM. False, with the reason on
// standard error, if the capabilities or no_new_privs could not be given up; a kernel without
// seccomp filters leaves the rest in force.
bool ConfinePartner();
