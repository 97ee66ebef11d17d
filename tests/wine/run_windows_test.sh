#!/usr/bin/env bash
# scripts/run-windows as a developer runs it on their display (here an X server of the test's
# own): Chronex.exe's dialog shows inside Xephyr's window, in a network namespace other than
# the caller's where chronyd serves 127.0.2.1, without CAP_SYS_TIME; closing the dialog ends
# the script with status 0 and every process it started. Without a display it refuses at once.
# Usage: run_windows_test.sh Chronex.exe
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
if [ "${CHRONEX_RUN_WINDOWS_ON_OWN_X_SERVER:-}" != 1 ]; then
    export CHRONEX_RUN_WINDOWS_ON_OWN_X_SERVER=1
    exec "$root/tests/support/with-display" "$0" "$@"
fi
# The script makes the namespace: the test runs in the caller's.
unset CHRONEX_IN_PRIVATE_NETWORK
export CHRONEX_WINDOWS_PROGRAM=$1

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

out=$(DISPLAY="" "$root/scripts/run-windows" 2>&1) && fail "ran without a display"
grep -q "no display" <<<"$out" || fail "without a display: $out"

log=$(mktemp)
"$root/scripts/run-windows" >"$log" 2>&1 &
script=$!
cleanup() {
    kill "$script" 2>/dev/null || true
    wait "$script" 2>/dev/null || true
    rm -f "$log"
}
trap cleanup EXIT

# Each process whose parent chain reaches process $1 (Wine's own processes leave it: they are
# found through chronyd's network namespace instead).
descendants() {
    ps -e -o pid=,ppid= | awk -v top="$1" '
        { parent[$1] = $2 }
        END {
            for (p in parent)
                for (q = parent[p]; q > 1; q = parent[q])
                    if (q == top) { print p; break }
        }'
}
pid_named() { # $1 command name, among the pids on standard input
    while read -r p; do
        if [ "$(cat "/proc/$p/comm" 2>/dev/null)" = "$1" ]; then echo "$p"; fi
    done
}

# Up to 3 minutes for the dialog: Wine's first start on a busy machine is slow.
number="" dialog=no
for _ in $(seq 900); do
    kill -0 "$script" 2>/dev/null || fail "the script ended early: $(cat "$log")"
    number=$(sed -n 's/^Chronex.exe runs on the X server :\([0-9]*\),.*/\1/p' "$log")
    if [ -n "$number" ] && xwininfo -display ":$number" -name "Chronex v1.08" >/dev/null 2>&1; then
        dialog=yes
        break
    fi
    sleep 0.2
done
[ "$dialog" = yes ] || fail "no dialog on the script's X server: $(cat "$log")"
xwininfo -name "Chronex under Wine" >/dev/null 2>&1 || fail "no Xephyr window on our display"

chronyd=$(descendants "$script" | pid_named chronyd | head -n 1)
[ -n "$chronyd" ] || fail "no chronyd"
namespace=$(readlink "/proc/$chronyd/ns/net")
[ "$namespace" != "$(readlink /proc/self/ns/net)" ] || fail "chronyd in the caller's namespace"
nsenter -t "$chronyd" -n ss -Hlun "src 127.0.2.1:123" | grep -q . || fail "127.0.2.1:123 unserved"
chronex=""
for p in $(pgrep -x 'Chronex\.exe'); do
    if [ "$(readlink "/proc/$p/ns/net" 2>/dev/null)" = "$namespace" ]; then chronex=$p; fi
done
[ -n "$chronex" ] || fail "no Chronex.exe in chronyd's namespace"
# CAP_SYS_TIME is capability 25.
capabilities=$(awk '/^CapEff:/ { print $2 }' "/proc/$chronex/status")
((((0x$capabilities >> 25) & 1) == 0)) || fail "Chronex.exe may set the clock ($capabilities)"

started="$(descendants "$script") $chronex"
# Escape ends the dialog as Exit does; pressed again every 2 s, as the dialog may not have the
# keyboard focus yet when it first shows.
for _ in $(seq 60); do
    DISPLAY=:$number xdotool key Escape 2>/dev/null || true
    for _ in $(seq 10); do
        kill -0 "$script" 2>/dev/null || break 2
        sleep 0.2
    done
done
kill -0 "$script" 2>/dev/null && fail "still running 2 minutes after Escape"
status=0
wait "$script" || status=$?
[ "$status" = 0 ] || fail "status $status: $(cat "$log")"
# An ended process that no one has waited for yet (state Z) is not running.
for p in $started; do
    state=$(awk '/^State:/ { print $2 }' "/proc/$p/status" 2>/dev/null) || true
    [ -z "$state" ] || [ "$state" = Z ] || fail "left running: $p $(cat "/proc/$p/comm")"
done
! xwininfo -name "Chronex under Wine" >/dev/null 2>&1 || fail "Xephyr's window left"
echo "RunWindows: passed"
