// A clock keeper of its own for the dialog that runs without the right: chronex-clock-keeper,
// started through pkexec under the package's polkit action when the clock is first moved, so
// that the desktop asks for an administrator's password as it does for its own clock settings.
#pragma once

// From now on, moving the clock without a keeper starts one.
void AskForKeeperWhenNeeded();
bool KeeperMayBeAsked();

// How long the keeper may take to be ready: an administrator's password typed included.
inline constexpr int keeperStartMs = 120000;

// Starts the keeper and waits until it is ready; its socket, or -1 when it was refused,
// cancelled, not ready in time, or cannot be started (no pkexec).
int StartKeeper();
