#!/usr/bin/env bash
# Times one query by chronex-sync.exe under Wine beside the native chronex-sync, both against
# a private chronyd, in a network namespace of the script's own, without CAP_SYS_TIME. For
# information only: under Wine the time is mostly Wine's own start-up. Two Wine figures: a
# cold start (a wineserver started and ended with each query, as the tests run it) and a warm
# one (one wineserver kept running, as on a desktop where Wine already runs). Then, warm, a
# synchronisation, whose exchange runs in a second chronex-sync.exe under a restricted token:
# what that child costs is the difference. Without CAP_SYS_TIME the clock is never set (Wine
# leaves a clock alone that is already within the second, and else fails).
# Usage: bench/query_under_wine.sh   (RUNS may be set in the environment)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if [ "${CHRONEX_IN_PRIVATE_NETWORK:-}" != 1 ]; then
    scripts/setup --windows
    for preset in default windows64; do
        [ -f "build/$preset/CMakeCache.txt" ] || cmake --preset "$preset" >/dev/null
        cmake --build --preset "$preset" --target chronex-sync >/dev/null
    done
    exec tests/wine/in-private-network capsh --drop=cap_sys_time -- "$0" "$@"
fi

runs=${RUNS:-20}
server=127.0.2.50
export WINEPREFIX=$root/build/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
tmp=$(mktemp -d "$root/build/bench-wine.XXXXXX")
chrony_pid=""
cleanup() {
    wineserver -k 2>/dev/null || true
    if [ -n "$chrony_pid" ]; then
        kill "$chrony_pid" 2>/dev/null || true
        wait "$chrony_pid" 2>/dev/null || true
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT

cat >"$tmp/chrony.conf" <<CONF
local stratum 8
allow 127.0.0.0/8
bindaddress $server
cmdport 0
pidfile $tmp/chronyd.pid
CONF
build/peers/chrony/usr/sbin/chronyd -d -x -u root -f "$tmp/chrony.conf" >"$tmp/chronyd.log" 2>&1 &
chrony_pid=$!
for _ in $(seq 50); do
    build/default/chronex-sync --query "$server" >/dev/null 2>&1 && break
    sleep 0.1
done

# The median of RUNS wall times of a command, in milliseconds.
median_ms() {
    local i start times=()
    for i in $(seq "$runs"); do
        start=$(date +%s%N)
        "$@" >/dev/null
        times+=($((($(date +%s%N) - start) / 1000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%.1f", t[int((NR + 1) / 2)] / 1000 }'
}
cold() { wine build/windows64/chronex-sync.exe --query "$server"; wineserver -k; }

native=$(median_ms build/default/chronex-sync --query "$server")
cold=$(median_ms cold)
wineserver -p # persistent for the warm runs
wine build/windows64/chronex-sync.exe --query "$server" >/dev/null
warm=$(median_ms wine build/windows64/chronex-sync.exe --query "$server")
synchronise() { wine build/windows64/chronex-sync.exe "$server" || true; }
warm_sync=$(median_ms synchronise)
echo "median of $runs queries: native ${native} ms, under Wine cold ${cold} ms, warm ${warm} ms"
echo "median of $runs synchronisations under Wine, warm, the exchange in a restricted child: ${warm_sync} ms"
wine build/windows64/chronex-sync.exe --query "$server" | tr -d '\r'
