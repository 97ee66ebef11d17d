#!/usr/bin/env bash
# The programs as the package installs them (cap_sys_time=p) and as an ordinary user runs them:
# while each waits on a server that never answers, no process of theirs that holds a socket or
# a display connection has CAP_SYS_TIME in any set; --query holds it nowhere; the clock keeper,
# which does hold it, has no socket but the one to its partner. Nothing here can set the clock:
# the servers never answer, and the dialog is only shown.
# Usage: least_privilege.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/common.sh"
build=$1
source_dir=$2
needs_root
needs setcap libcap2-bin
needs setpriv util-linux
needs python3 python3

work=$(mktemp -d)
servers=()
cleanup() {
    for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
cp "$build/chronex-sync" "$build/Chronex" "$build/chronex-nts.so" "$work/"
for p in chronex-sync Chronex; do setcap cap_sys_time=p "$work/$p"; done

# Servers that never answer: a UDP port 123 that reads nothing, and a TCP port 4460 whose
# connections are never accepted by a program, so that a TLS handshake waits.
address=127.0.11.1
python3 -c '
import socket, sys, time
u = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); u.bind((sys.argv[1], 123))
t = socket.socket(); t.bind((sys.argv[1], 4460)); t.listen(8)
print("ready", flush=True); time.sleep(120)' "$address" >"$work/servers.log" 2>&1 &
servers+=($!)
for _ in $(seq 100); do grep -qs ready "$work/servers.log" && break; sleep 0.1; done
grep -qs ready "$work/servers.log" || fail "the silent servers did not start: $(cat "$work/servers.log")"

as_user() { exec setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }

clock_bit=$((1 << 25)) # CAP_SYS_TIME
# The sets of process $1 that hold CAP_SYS_TIME, by name (none: empty).
sets_with_clock() {
    local name value
    while read -r name value; do
        case $name in CapInh: | CapPrm: | CapEff: | CapAmb:)
            (((16#$value & clock_bit) != 0)) && echo -n "${name%:} "
            ;;
        esac
    done <"/proc/$1/status"
    return 0
}
sockets() { find "/proc/$1/fd" -lname 'socket:*' 2>/dev/null | wc -l; }
# The process $1 and its descendants.
tree() {
    local child
    echo "$1"
    for child in $(pgrep -P "$1" || true); do tree "$child"; done
}
# Waits until process $1's tree has $2 processes holding $3 sockets between them: the keeper's
# pair, and the one the program waits on.
wait_for() {
    local n
    for _ in $(seq 150); do
        n=$(tree "$1" | wc -l)
        if [ "$n" -ge "$2" ] && [ "$(tree "$1" | while read -r p; do sockets "$p"; done |
            awk '{s += $1} END {print s + 0}')" -ge "$3" ]; then
            return 0
        fi
        sleep 0.1
    done
    fail "$4: the program did not get to its wait ($(tree "$1" | wc -l) processes)"
}

check_split() { # PID WHAT
    local keeper=$1 what=$2 pids p
    pids=$(tree "$keeper")
    [ "$(wc -l <<<"$pids")" -eq 2 ] || fail "$what: $(wc -l <<<"$pids") processes, not a keeper and its partner"
    [ "$(sockets "$keeper")" -eq 1 ] || fail "$what: the keeper holds $(sockets "$keeper") sockets"
    [ -n "$(sets_with_clock "$keeper")" ] || fail "$what: the keeper lacks the right it is for"
    for p in $pids; do
        [ "$p" = "$keeper" ] && continue
        [ -z "$(sets_with_clock "$p")" ] || fail "$what: the partner holds CAP_SYS_TIME in $(sets_with_clock "$p")"
        grep -q '^NoNewPrivs:[[:space:]]*1' "/proc/$p/status" || fail "$what: the partner may gain privileges"
        grep -q '^Seccomp:[[:space:]]*2' "/proc/$p/status" || fail "$what: the partner has no seccomp filter"
    done
}

# A synchronisation, plain and with NTS.
for args in "$address" "--nts $address"; do
    # shellcheck disable=SC2086
    as_user "$work/chronex-sync" $args >/dev/null 2>&1 &
    pid=$!
    wait_for "$pid" 2 3 "chronex-sync $args"
    check_split "$pid" "chronex-sync $args"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
done

# A query holds the right nowhere: one process, without it.
as_user "$work/chronex-sync" --query "$address" >/dev/null 2>&1 &
pid=$!
wait_for "$pid" 1 1 "chronex-sync --query"
[ "$(tree "$pid" | wc -l)" -eq 1 ] || fail "--query: more than one process"
[ -z "$(sets_with_clock "$pid")" ] || fail "--query holds CAP_SYS_TIME in $(sets_with_clock "$pid")"
kill "$pid"
wait "$pid" 2>/dev/null || true

# The dialog, shown on an X server of its own: the partner holds the display connection.
as_user_dialog() {
    as_user "$work/Chronex" >/dev/null 2>&1 &
    local pid=$!
    wait_for "$pid" 2 3 "Chronex"
    check_split "$pid" "Chronex"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}
export -f as_user as_user_dialog wait_for check_split tree sockets sets_with_clock fail
export work clock_bit
"$source_dir/tests/support/with-display" bash -c as_user_dialog
echo "least_privilege.sh: the right to set the clock is held by the keepers alone"
