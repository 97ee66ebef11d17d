// Whether a time service (chrony, ntpd or systemd-timesyncd; on Windows, the time service)
// keeps this machine's clock, as the operating system reports it. Such a service steers the
// clock back to its own sources after Chronex has set it.
#pragma once

// True when the system reports the clock as kept: on Linux, the kernel's clock is marked
// synchronised (adjtimex); on Windows, the system applies a time adjustment.
bool ClockKeptByTimeService();
