#!/usr/bin/env bash
# What authenticated time from a far-off clock costs: chronex-sync --nts --query against a
# server whose certificate is valid at this clock (one key exchange, one query), and against one
# whose certificate is valid only at its own time, 200 days ahead, which two witnesses of
# --witness must confirm (three key exchanges, three queries). Four private chronyd serving NTS,
# each with a test CA of its own, the three ahead under libfaketime with their certificates
# dated at their own time; in a network namespace of the script's own, without CAP_SYS_TIME.
# Both queries also go through bench/delay_relay.c, which puts a round trip of RTT_MS (20) between
# chronex-sync and each server, as a network slower than loopback would; each certificate names
# its server's address and its relay's. The four commands run RUNS times each, side by side in
# ROUNDS rounds (common.sh, bench_rounds).
# Targets: the far-off clock's query within 1.3x the other on loopback, within 1.5x through the
# relay.
# Usage: bench/far_clock.sh   (RUNS, ROUNDS and RTT_MS may be set in the environment)
set -euo pipefail

cd "$(dirname "$0")/.."
source bench/common.sh
if [ "${CHRONEX_IN_PRIVATE_NETWORK:-}" != 1 ]; then
    bench_build
    bench_c_program delay_relay delay-relay
    bench_private_network "$0" "$@"
fi

runs=${RUNS:-40}
rounds=${ROUNDS:-4}
rtt=${RTT_MS:-20}
ahead=$((200 * 86400))
bench_tmp far-clock
faketime_lib=$(find /usr/lib -path '*/faketime/libfaketime.so.1' | head -n 1)

# nts_server ADDRESS RELAY SECONDS: chronyd serving NTS on ADDRESS, its clock SECONDS ahead,
# with a certificate of a CA of its own dated at its own time, for ADDRESS and RELAY; the CA
# joins $tmp/cas.pem.
nts_server() {
    local address=$1 relay=$2 seconds=$3 dir=$tmp/$1
    mkdir -p "$dir"
    tests/support/make-test-certificates --at "$seconds" --name "Bench CA $address" "$dir" \
        "$address" "$relay" >&2
    cat "$dir/ca.pem" >>"$tmp/cas.pem"
    chronyd_env=()
    [ "$seconds" = 0 ] || chronyd_env=(LD_PRELOAD="$faketime_lib" FAKETIME="+$seconds")
    bench_chronyd "$address" "ntsservercert $dir/server.pem" "ntsserverkey $dir/server.key" \
        "ntsprocesses 0" "ntsdumpdir $dir"
}
near=127.0.4.11 far=127.0.4.12 first=127.0.4.13 second=127.0.4.14
# Their relays, in the same order.
near_relayed=127.0.4.21 far_relayed=127.0.4.22 first_relayed=127.0.4.23 second_relayed=127.0.4.24
nts_server "$near" "$near_relayed" 0
nts_server "$far" "$far_relayed" "$ahead"
nts_server "$first" "$first_relayed" "$ahead"
nts_server "$second" "$second_relayed" "$ahead"
build/bench/delay-relay "$rtt" "$near_relayed=$near" "$far_relayed=$far" \
    "$first_relayed=$first" "$second_relayed=$second" &
relay=$!
trap 'kill "$relay" 2>/dev/null || true; bench_cleanup' EXIT

nts() { echo "$sync --nts --query $1 --ca-file $tmp/cas.pem"; }
far_off() { echo "$sync --nts --query $1 --ca-file $tmp/cas.pem --witness $2 --witness $3"; }
# The key exchanges are served once the servers have made their keys; the far-off clock's
# query must have been checked by the two witnesses, or it is not what is measured.
# run LINE: the command line's words run, split as hyperfine splits them.
run() {
    local words
    read -ra words <<<"$1"
    "${words[@]}"
}
witnessed() { run "$1 --json" 2>/dev/null | grep -q '"witnesses":2'; }
for _ in $(seq 200); do
    run "$(nts "$near")" >/dev/null 2>&1 && witnessed "$(far_off "$far" "$first" "$second")" &&
        witnessed "$(far_off "$far_relayed" "$first_relayed" "$second_relayed")" && break
    sleep 0.1
done
for command in "$(far_off "$far" "$first" "$second")" \
    "$(far_off "$far_relayed" "$first_relayed" "$second_relayed")"; do
    witnessed "$command" || {
        echo "the far-off clock's query was not checked by two witnesses: $command" >&2
        exit 1
    }
done

bench_rounds "$rounds" "$runs" nts "$(nts "$near")" far "$(far_off "$far" "$first" "$second")" \
    nts-relayed "$(nts "$near_relayed")" \
    far-relayed "$(far_off "$far_relayed" "$first_relayed" "$second_relayed")"
normal=$(bench_median nts) witnessed=$(bench_median far)
normal_relayed=$(bench_median nts-relayed) witnessed_relayed=$(bench_median far-relayed)
verdict() { awk "BEGIN { exit !($1) }" && echo PASS || echo FAIL; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo
echo "| query | loopback, median wall (ms) | ${rtt} ms round trip, median wall (ms) |"
echo "| --- | ---: | ---: |"
echo "| \`chronex-sync --nts --query\`, certificate valid at this clock | $normal | $normal_relayed |"
echo "| the same, clock 200 days off, two \`--witness\` | $witnessed | $witnessed_relayed |"
echo
echo "- Far-off clock within 1.3x on loopback: $(verdict "$witnessed <= 1.3 * $normal") ($(ratio "$witnessed" "$normal")x)"
echo "- Far-off clock within 1.5x with a ${rtt} ms round trip: $(verdict "$witnessed_relayed <= 1.5 * $normal_relayed") ($(ratio "$witnessed_relayed" "$normal_relayed")x)"
