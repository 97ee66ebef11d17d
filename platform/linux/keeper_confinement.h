// What the clock keeper holds: CAP_SYS_TIME permitted and nothing else, as the service user
// where it started as root; no file but its socket; no privilege to gain; and only the calls its
// work needs.
#pragma once

// Narrows this process to a keeper serving the socket. False when it could not be narrowed:
// the keeper must not serve then.
bool NarrowKeeper(int socket);

// The keeper's calls, all others refused with EPERM: reading and answering its requests,
// reading, raising and setting the clock, memory, and ending, its partner's too.
bool LoadKeeperFilter();
