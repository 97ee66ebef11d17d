#!/usr/bin/env bash
# What --samples buys on a busy machine: the offsets that chronex-sync --query measures against
# a private chronyd on loopback (unshifted, so the true offset is 0), RUNS single queries
# against RUNS best-of-SAMPLES queries, taken in turns, with two busy loops beside them
# (scripts/under-load) on this 2-core machine. For each: the range of the offsets, their
# spread, the median and worst size, and the median delay of the answer used. Target: the
# best-of's worst offset at most half the single queries' worst.
# Usage: bench/samples_under_load.sh   (RUNS, SAMPLES and INTERVAL, in seconds, may be set)
set -euo pipefail

cd "$(dirname "$0")/.."
source bench/common.sh
if [ "${CHRONEX_IN_PRIVATE_NETWORK:-}" != 1 ]; then
    bench_build
    exec scripts/under-load tests/wine/in-private-network capsh --drop=cap_sys_time -- "$0" "$@"
fi

runs=${RUNS:-20}
samples=${SAMPLES:-4}
interval=${INTERVAL:-1}
server=127.0.4.4
bench_tmp samples
bench_chronyd "$server"

# One line a query: its kind, the offset and the delay of the answer used, in seconds.
for _ in $(seq "$runs"); do
    "$sync" --query "$server" --json |
        python3 -c 'import json, sys; r = json.load(sys.stdin); print("single", r["offset"], r["delay"])'
    "$sync" --query "$server" --json --samples "$samples" --interval "$interval" |
        python3 -c 'import json, sys; r = json.load(sys.stdin); print("best", r["offset"], r["delay"])'
done >"$tmp/offsets"

python3 - "$tmp/offsets" "$runs" "$samples" "$interval" <<'PY'
import statistics, sys
path, runs, samples, interval = sys.argv[1:]
rows = {"single": [], "best": []}
for line in open(path):
    kind, offset, delay = line.split()
    rows[kind].append((float(offset) * 1000, float(delay) * 1000))
names = {"single": "single query", "best": f"best of {samples} ({interval} s apart)"}
print(f"{runs} queries of each kind, taken in turns, with two busy loops beside them.")
print()
print("| query | lowest offset (ms) | highest offset (ms) | spread (ms) | median size (ms) "
      "| worst size (ms) | median delay (ms) |")
print("| --- | ---: | ---: | ---: | ---: | ---: | ---: |")
worst = {}
for kind in ("single", "best"):
    offsets = [o for o, _ in rows[kind]]
    sizes = [abs(o) for o in offsets]
    worst[kind] = max(sizes)
    print(f"| {names[kind]} | {min(offsets):+.3f} | {max(offsets):+.3f} | "
          f"{max(offsets) - min(offsets):.3f} | {statistics.median(sizes):.3f} | "
          f"{worst[kind]:.3f} | {statistics.median(d for _, d in rows[kind]):.3f} |")
print()
ok = worst["best"] <= worst["single"] / 2
print(f"- best-of worst offset <= half the single queries' worst: {'PASS' if ok else 'FAIL'} "
      f"({worst['best']:.3f} ms vs {worst['single'] / 2:.3f} ms)")
PY
