#!/usr/bin/env bash
# scripts/run without a display, as on a server: it asks the server given for the time (here
# chronyd on a loopback address, in a network namespace of the test's own), prints the command
# that would set the clock, and never tries to set it. It runs without CAP_SYS_TIME, so an
# attempt would show as the set failure instead of moving the shared clock.
# Usage: run_without_display.sh
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
if [ "${CHRONEX_IN_PRIVATE_NETWORK:-}" != 1 ]; then
    exec "$root/tests/wine/in-private-network" "$0" "$@"
fi
if [ -z "${CHRONEX_CHRONY_SERVER:-}" ]; then
    exec "$root/tests/wine/with-chronyd" 127.0.2.1 "$0" "$@"
fi

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

status=0
out=$(env -u DISPLAY -u WAYLAND_DISPLAY capsh --drop=cap_sys_time -- \
    -c 'exec "$0" "$1"' "$root/scripts/run" "$CHRONEX_CHRONY_SERVER" 2>&1) || status=$?
[ "$status" = 0 ] || fail "status $status: $out"
for expected in \
    "No display is available for the Chronex window, so chronex-sync asks 127.0.2.1" \
    "the clock is left alone." \
    $'server 127.0.2.1\nstratum 8\n' \
    "To set the clock from 127.0.2.1: $root/build/default/chronex-sync 127.0.2.1"; do
    [[ $out == *"$expected"* ]] || fail "no \"$expected\" in: $out"
done
[[ $out != *"Failed to set"* ]] || fail "it tried to set the clock: $out"
echo "RunWithoutADisplay: passed"
