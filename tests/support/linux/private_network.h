// A network of the test's own: the calling process moved into a network namespace of its own
// (unshare(CLONE_NEWNET), which needs root), with loopback up and IPv6's ::1 on it, and, unless
// asked for, no IPv4 at all: 127.0.0.1/8 taken off lo, and with it the route of 127.0.0.0/8,
// so that a connection to any IPv4 address (127.0.2.5 too) fails at once with ENETUNREACH.
// Everything started afterwards (chronyd, the name server and its thread, the programs) is
// inside it, and sees nothing of the machine's network.
//
// Call it first thing in a test, before any thread or server starts: the namespace is the
// calling thread's, and a socket stays in the namespace it was made in. ctest runs each test
// case as its own process; where several run in one (the test program run directly), the
// process goes back to its own network when the test ends, once what the test made is gone.
#pragma once

#include <string>

// TRUE once in the private network; FALSE with the reason, for GTEST_SKIP, where it cannot be
// had (not root, IPv6 off), the process then left in the network it was in.
bool EnterPrivateNetwork(bool withIPv4, std::string& error);
