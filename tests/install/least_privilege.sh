#!/usr/bin/env bash
# Who holds the right to set the clock, and as whom each part of the programs runs, read from
# /proc while each waits on servers that never answer, so that nothing is ever set:
# - chronex-sync and Chronex given cap_sys_time=p (an administrator's choice) and run as nobody:
#   a keeper and its partner; the keeper holds CAP_SYS_TIME and one socket, the partner (the
#   network sockets, the display connection) no capability, no_new_privs and a seccomp filter;
# - chronex-sync started as root: no process of it is root; the keeper holds CAP_SYS_TIME
#   alone, both are filtered and may gain nothing, and a probe in the part that reads the
#   network can change no root-owned file; root's --query holds no capability at all;
# - Chronex as an ordinary user: one process without any capability (it asks for a keeper only
#   when it moves the clock); started as root for a user (SUDO_UID), its window is that user's
#   and no process of it is root;
# - the dialog's keeper program started with a file it should not have: it holds none.
# Processes are counted by the program they run, so that helpers that Qt starts (dbus-launch)
# do not count.
# Usage: least_privilege.sh BUILD_DIR SOURCE_DIR WRITE_PROBE
set -euo pipefail
source "$(dirname "$0")/common.sh"
build=$1
source_dir=$2
probe=$3
needs_root
needs setcap libcap2-bin
needs setpriv util-linux
needs python3 python3

clock_bit=$((1 << 25)) # CAP_SYS_TIME
bounding=$(awk '$1 == "CapBnd:" { print $2 }' /proc/self/status)
if (((16#$bounding & clock_bit) == 0)); then
    echo "least_privilege.sh: skipped, the keeper lacks the right it is for: this machine's" \
        "bounding set has no CAP_SYS_TIME"
    exit 77
fi

work=$(mktemp -d)
servers=()
cleanup() {
    for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
mkdir "$work/plain" "$work/granted"
for dir in plain granted; do
    cp "$build/chronex-sync" "$build/Chronex" "$build/chronex-nts.so" \
        "$build/chronex-clock-keeper" "$work/$dir/"
done
for p in chronex-sync Chronex; do setcap cap_sys_time=p "$work/granted/$p"; done
# The probe's targets, root's own, and a folder where any user may leave a report.
mkdir -m 755 "$work/probe" "$work/probe/root-folder"
mkdir -m 1777 "$work/probe/reports"
echo "root's" >"$work/probe/root-file"
cp "$work/plain/chronex-sync" "$work/probe/root-program"
chmod 644 "$work/probe/root-file"
chmod 755 "$work/probe/root-program"

# Servers that never answer: a UDP port 123 that reads nothing, and a TCP port 4460 whose
# connections are never accepted by a program, so that a TLS handshake waits.
address=127.0.11.1
python3 -c '
import socket, sys, time
u = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); u.bind((sys.argv[1], 123))
t = socket.socket(); t.bind((sys.argv[1], 4460)); t.listen(8)
print("ready", flush=True); time.sleep(300)' "$address" >"$work/servers.log" 2>&1 &
servers+=($!)
for _ in $(seq 100); do grep -qs ready "$work/servers.log" && break; sleep 0.1; done
grep -qs ready "$work/servers.log" || fail "the silent servers did not start: $(cat "$work/servers.log")"

as_nobody() { exec setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }

field() { awk -v f="$2:" '$1 == f { $1 = ""; sub(/^ /, ""); print }' "/proc/$1/status"; }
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
# The process $1 and those of its descendants that run one of the test's copies.
tree() {
    local child exe
    exe=$(readlink "/proc/$1/exe" 2>/dev/null || true)
    [[ $exe == "$work"/* ]] && echo "$1"
    for child in $(pgrep -P "$1" || true); do tree "$child"; done
}
# Waits until process $1's tree has $2 processes holding $3 sockets between them: the keeper's
# pair, and the one the program waits on.
wait_for() {
    local n
    for _ in $(seq 300); do
        n=$(tree "$1" | wc -l)
        if [ "$n" -ge "$2" ] && [ "$(tree "$1" | while read -r p; do sockets "$p"; done |
            awk '{s += $1} END {print s + 0}')" -ge "$3" ]; then
            return 0
        fi
        sleep 0.1
    done
    fail "$4: the program did not get to its wait ($(tree "$1" | wc -l) processes)"
}
ends() {
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

# PID WHAT [PARTNER_UID]: a keeper and its partner, the partner (as PARTNER_UID) holding no
# capability; no process is root.
check_split() {
    local keeper=$1 what=$2 partner_uid=${3:-} pids p uids held
    pids=$(tree "$keeper")
    [ "$(wc -l <<<"$pids")" -eq 2 ] || fail "$what: $(wc -l <<<"$pids") processes, not a keeper and its partner"
    [ "$(sockets "$keeper")" -eq 1 ] || fail "$what: the keeper holds $(sockets "$keeper") sockets"
    held=$(for f in "/proc/$keeper/fd/"*; do readlink "$f"; done | grep -vE '^(/dev/null|socket:.*)$' || true)
    [ -z "$held" ] || fail "$what: the keeper holds files besides its socket: $held"
    [ -n "$(sets_with_clock "$keeper")" ] || fail "$what: the keeper lacks the right it is for"
    for p in $pids; do
        uids=$(field "$p" Uid)
        [[ " $uids " != *" 0 "* ]] || fail "$what: process $p runs as root (Uid: $uids)"
        grep -q '^NoNewPrivs:[[:space:]]*1' "/proc/$p/status" || fail "$what: process $p may gain privileges"
        grep -q '^Seccomp:[[:space:]]*2' "/proc/$p/status" || fail "$what: process $p has no seccomp filter"
        if [ "$p" = "$keeper" ]; then
            [ "$(field "$p" CapPrm)" = 0000000002000000 ] ||
                fail "$what: the keeper holds more than CAP_SYS_TIME: CapPrm $(field "$p" CapPrm)"
            continue
        fi
        [ "$(field "$p" CapPrm)$(field "$p" CapEff)" = 00000000000000000000000000000000 ] ||
            fail "$what: the partner holds capabilities: CapPrm $(field "$p" CapPrm)"
        [ -z "$partner_uid" ] || [ "${uids%%[[:space:]]*}" = "$partner_uid" ] ||
            fail "$what: the partner runs as $uids, not $partner_uid"
    done
}

# An administrator's capability, an ordinary user: a synchronisation, plain and with NTS.
for args in "$address" "--nts $address"; do
    # shellcheck disable=SC2086
    as_nobody "$work/granted/chronex-sync" $args >/dev/null 2>&1 &
    pid=$!
    wait_for "$pid" 2 3 "chronex-sync $args with the capability"
    check_split "$pid" "chronex-sync $args with the capability" 65534
    ends "$pid"
done

# Root, and a probe in the part that reads the network; the program is given a file it should
# not pass on, which its keeper must not hold.
for args in "$address" "--nts $address"; do
    rm -f "$work/probe/reports/"*
    # shellcheck disable=SC2086
    ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 LD_PRELOAD=$probe \
        CHRONEX_PROBE_DIR=$work/probe "$work/plain/chronex-sync" $args >/dev/null 2>&1 9<"$work/probe/root-file" &
    pid=$!
    wait_for "$pid" 2 3 "root's chronex-sync $args"
    check_split "$pid" "root's chronex-sync $args"
    for _ in $(seq 300); do [ -n "$(ls "$work/probe/reports")" ] && break; sleep 0.1; done
    report=$(cat "$work/probe/reports/"* 2>/dev/null) || fail "root's chronex-sync $args: the probe made no report"
    [[ $report =~ ^uid=([0-9]+)\ create=([0-9]+)\ append=([0-9]+)\ chmod=([0-9]+)$ ]] ||
        fail "root's chronex-sync $args: the probe's report is '$report'"
    [ "${BASH_REMATCH[1]}" != 0 ] || fail "root's chronex-sync $args: the network side runs as root"
    for i in 2 3 4; do
        [ "${BASH_REMATCH[$i]}" != 0 ] || fail "root's chronex-sync $args: the network side changed root's files: $report"
    done
    [ ! -e "$work/probe/root-folder/planted" ] || fail "a file was planted in root's folder"
    [ "$(stat -c %a "$work/probe/root-program")" = 755 ] || fail "root's program was made set-user-ID"
    ends "$pid"
done

# Root's query holds nothing, and may gain nothing: one process, no capability, not root.
"$work/plain/chronex-sync" --query "$address" >/dev/null 2>&1 &
pid=$!
wait_for "$pid" 1 1 "root's chronex-sync --query"
[ "$(tree "$pid" | wc -l)" -eq 1 ] || fail "root's --query: more than one process"
for set in CapInh CapPrm CapEff CapAmb; do
    [ "$(field "$pid" $set)" = 0000000000000000 ] || fail "root's --query holds $set $(field "$pid" $set)"
done
[[ " $(field "$pid" Uid) " != *" 0 "* ]] || fail "root's --query runs as root: $(field "$pid" Uid)"
grep -q '^NoNewPrivs:[[:space:]]*1' "/proc/$pid/status" || fail "root's --query may gain privileges"
ends "$pid"

# The dialog, shown on an X server of its own: with the capability, the partner holds the
# display connection; without, one process that holds no capability; as root for a user, that
# user's window.
dialogs() {
    local pid
    as_nobody "$work/granted/Chronex" >/dev/null 2>&1 &
    pid=$!
    wait_for "$pid" 2 3 "Chronex with the capability"
    check_split "$pid" "Chronex with the capability" 65534
    ends "$pid"

    as_nobody "$work/plain/Chronex" >/dev/null 2>&1 &
    pid=$!
    wait_for "$pid" 1 1 "Chronex"
    [ "$(tree "$pid" | wc -l)" -eq 1 ] || fail "Chronex without the right: more than one process"
    [ "$(field "$pid" CapPrm)$(field "$pid" CapEff)" = 00000000000000000000000000000000 ] ||
        fail "Chronex without the right holds CapPrm $(field "$pid" CapPrm)"
    ends "$pid"

    SUDO_UID=1 SUDO_GID=1 "$work/plain/Chronex" >/dev/null 2>&1 &
    pid=$!
    wait_for "$pid" 2 3 "root's Chronex"
    check_split "$pid" "root's Chronex for the user daemon" 1
    ends "$pid"
}
export -f as_nobody dialogs wait_for ends check_split tree sockets sets_with_clock field fail
export work clock_bit
"$source_dir/tests/support/with-display" bash -c dialogs

# The dialog's keeper started with an extra file: it keeps its socket alone, and it serves.
python3 - "$work/plain/chronex-clock-keeper" <<'PY' || fail "the keeper program: see above"
import os, socket, struct, subprocess, sys, time
ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
extra = os.open("/etc/hostname" if os.path.exists("/etc/hostname") else "/etc/passwd", os.O_RDONLY)
keeper = subprocess.Popen([sys.argv[1]], stdin=theirs, pass_fds=[extra])
theirs.close()
ours.settimeout(60)
def fail(what):
    print("least_privilege.sh: the keeper program: " + what, file=sys.stderr)
    keeper.kill()
    sys.exit(1)
if ours.recv(8) != struct.pack("I", 0):
    fail("it did not say it was ready")
fds = sorted(os.readlink("/proc/%d/fd/%s" % (keeper.pid, fd))
             for fd in os.listdir("/proc/%d/fd" % keeper.pid))
if fds.count("/dev/null") != 3 or len(fds) != 4 or not fds[-1].startswith("socket:"):
    fail("it holds " + ", ".join(fds))
status = dict(l.split(":", 1) for l in open("/proc/%d/status" % keeper.pid).read().splitlines())
if "0" in status["Uid"].split():
    fail("it runs as root: " + status["Uid"])
if status["CapPrm"].strip() != "0000000002000000":
    fail("it holds CapPrm " + status["CapPrm"].strip())
# An empty record and an offset no exchange measures are refused, and it keeps serving.
for record in (b"", struct.pack("d", float("nan")), b"\0" * 9):
    ours.send(record)
    if ours.recv(8) != struct.pack("I", 87):
        fail("a record of %d bytes was not refused with 87" % len(record))
ours.close()
if keeper.wait(timeout=60) != 0:
    fail("it ended with %d when its dialog closed" % keeper.returncode)
PY
echo "least_privilege.sh: the right to set the clock is held by the keepers alone, as no root"
