#!/usr/bin/env bash
# Times one SNTP query by chronex-sync, Debian's rdate (C) and ntpdig (Python) as
# whole processes against a private chronyd on loopback, and checks the targets:
#   chronex median wall <= rdate's, chronex median wall < ntpdig's / 20,
#   chronex peak RSS <= rdate's + 1024 KiB.
# Every tool only queries: chronyd runs with -x, rdate with -p, ntpdig without -s/-S/-j.
# Usage: bench/query_vs_peers.sh   (RUNS, WARMUP and RSS_RUNS may be set in the environment)
set -euo pipefail

cd "$(dirname "$0")/.."
source bench/common.sh
server=127.0.4.1
runs=${RUNS:-200}
warmup=${WARMUP:-10}
rss_runs=${RSS_RUNS:-20}

bench_build
bench_tmp run
bench_chronyd "$server"

names=(chronex rdate ntpdig)
declare -A cmd=(
    [chronex]="$sync --query $server"
    [rdate]="rdate -n -p $server"
    [ntpdig]="ntpdig $server"
)

# --shell=none: the figures are the tools' own, with no shell start-up added.
hyperfine --shell=none --warmup "$warmup" --runs "$runs" --style basic \
    --export-json build/bench/query_vs_peers.json --export-csv "$tmp/times.csv" \
    -n chronex "${cmd[chronex]}" -n rdate "${cmd[rdate]}" -n ntpdig "${cmd[ntpdig]}" >&2

declare -A wall rss
for n in "${names[@]}"; do
    wall[$n]=$(awk -F, -v n="$n" '$1 == n { printf "%.3f", $4 * 1000 }' "$tmp/times.csv")
    rss[$n]=$(for _ in $(seq "$rss_runs"); do
        # shellcheck disable=SC2086 # the command line is meant to split into words
        /usr/bin/time -f %M -o "$tmp/rss" ${cmd[$n]} >/dev/null
        cat "$tmp/rss"
    done | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
verdict() { awk "BEGIN { exit !($1) }" && echo PASS || echo FAIL; }

echo
echo "| tool | median wall (ms) | peak RSS (KiB, median of $rss_runs) | chronex-sync / tool (wall) |"
echo "| --- | ---: | ---: | ---: |"
for n in "${names[@]}"; do
    echo "| \`${cmd[$n]}\` | ${wall[$n]} | ${rss[$n]} | $(ratio "${wall[chronex]}" "${wall[$n]}") |"
done
echo
echo "- wall <= rdate: $(verdict "${wall[chronex]} <= ${wall[rdate]}") (${wall[chronex]} ms vs ${wall[rdate]} ms)"
echo "- wall < ntpdig / 20: $(verdict "${wall[chronex]} < ${wall[ntpdig]} / 20") (${wall[chronex]} ms vs $(awk -v x="${wall[ntpdig]}" 'BEGIN { printf "%.3f", x / 20 }') ms)"
echo "- peak RSS <= rdate + 1024 KiB: $(verdict "${rss[chronex]} <= ${rss[rdate]} + 1024") (${rss[chronex]} KiB vs $((${rss[rdate]%.*} + 1024)) KiB)"
