#!/usr/bin/env bash
# How close chronex-sync --query comes to the true offset: a private chronyd on loopback runs
# with its clock shifted by a known amount (libfaketime), and chronex-sync and ntpdig (ntpsec,
# Python) each ask it RUNS times, alternately. For each tool: the offset's error against the
# shift (median of its size, 95th percentile, worst) and the fraction of negative delays. Both
# only query: chronyd runs with -x, ntpdig without -s/-S, everything without CAP_SYS_TIME, in a
# network namespace of the script's own. Where the 64-bit Windows build exists, chronex-sync.exe
# under Wine asks too, WINE_RUNS times (for information: Wine reads the clock its own way).
# Usage: bench/offset_precision.sh   (RUNS, WINE_RUNS and SHIFT, in seconds, may be set)
set -euo pipefail

cd "$(dirname "$0")/.."
root=$PWD
source bench/common.sh
if [ "${CHRONEX_IN_PRIVATE_NETWORK:-}" != 1 ]; then
    bench_build
    if [ -f build/windows64/CMakeCache.txt ]; then
        cmake --build --preset windows64 --target chronex-sync >/dev/null
    fi
    bench_private_network "$0" "$@"
fi

runs=${RUNS:-200}
wine_runs=${WINE_RUNS:-50}
shift_s=${SHIFT:-2.5}
server=127.0.4.2
faketime_lib=$(find /usr/lib -path '*/faketime/libfaketime.so.1' | head -n 1)
[ -n "$faketime_lib" ] || { echo "no libfaketime (faketime)" >&2; exit 1; }
bench_tmp precision
wine_started=""
stop_wine() {
    [ -z "$wine_started" ] || wineserver -k 2>/dev/null || true
    bench_cleanup
}
trap stop_wine EXIT
# SHIFT=0: no libfaketime, so that chronyd stamps with the kernel's receive times as it does
# when it serves for real.
preload=$faketime_lib
[ "$shift_s" != 0 ] || preload=""
chronyd_env=(LD_PRELOAD="$preload" FAKETIME="+${shift_s}s")
bench_chronyd "$server"

# One line a query: the tool, its offset and its delay in seconds ("-": ntpdig prints none).
for _ in $(seq "$runs"); do
    "$sync" --query "$server" --json |
        python3 -c 'import json, sys; r = json.load(sys.stdin); print("chronex", r["offset"], r["delay"])'
    ntpdig --json "$server" |
        python3 -c 'import json, sys; r = json.load(sys.stdin); print("ntpdig", r["offset"], "-")'
done >"$tmp/samples"

if [ "$wine_runs" -gt 0 ] && [ -f build/windows64/chronex-sync.exe ]; then
    export WINEPREFIX=$root/build/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
    # The tests' prefix, which their runs take in turns (tests/wine/run-in-wine).
    mkdir -p "$WINEPREFIX"
    exec 9>"$WINEPREFIX.lock"
    flock 9
    wine_started=1
    wineserver -p # one server for all the runs, as on a desktop where Wine already runs
    for _ in $(seq "$wine_runs"); do
        wine build/windows64/chronex-sync.exe --query "$server" --json | tr -d '\r' |
            python3 -c 'import json, sys; r = json.load(sys.stdin); print("chronex.exe", r["offset"], r["delay"])'
    done >>"$tmp/samples"
fi

python3 - "$tmp/samples" "$shift_s" <<'PY'
import statistics, sys
samples, shift = sys.argv[1], float(sys.argv[2])
rows = {}
for line in open(samples):
    tool, offset, delay = line.split()
    rows.setdefault(tool, []).append((float(offset) - shift, None if delay == "-" else float(delay)))
print("| tool | queries | median error (ms) | 95th percentile (ms) | worst (ms) | negative delays |")
print("| --- | ---: | ---: | ---: | ---: | ---: |")
summary = {}
for tool in (t for t in ("chronex", "ntpdig", "chronex.exe") if t in rows):
    errors = sorted(abs(e) * 1000 for e, _ in rows[tool])
    delays = [d for _, d in rows[tool] if d is not None]
    negative = sum(d < 0 for d in delays) / len(delays) if delays else None
    p95 = errors[min(len(errors) - 1, round(0.95 * (len(errors) - 1)))]
    summary[tool] = (statistics.median(errors), p95, errors[-1], negative)
    shown = "not printed" if negative is None else f"{negative:.1%}"
    print(f"| {tool} | {len(errors)} | {summary[tool][0]:.4f} | {p95:.4f} | {errors[-1]:.4f} | "
          f"{shown} |")
c, n = summary["chronex"], summary["ntpdig"]
verdict = lambda ok: "PASS" if ok else "FAIL"
print()
print(f"- median error <= 0.05 ms: {verdict(c[0] <= 0.05)}")
print(f"- worst error <= 0.3 ms: {verdict(c[2] <= 0.3)}")
print(f"- no negative delay: {verdict(c[3] == 0)}")
print(f"- median error no larger than ntpdig's: {verdict(c[0] <= n[0])}")
PY
