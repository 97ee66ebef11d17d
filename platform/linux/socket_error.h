// What the network files share: the number for a failed call, and how a datagram socket's
// failures read.
#pragma once

#include "platform/result.h"

// The number for the errno a socket call left.
sys::Error LastSocketError();
// The same for a datagram socket, which learns of a closed port on the peer from ICMP: Windows
// reports that as a reset connection, not as a refused one.
sys::Error LastDatagramError();
