#!/usr/bin/env bash
# The dialog's first synchronisation's extra cost: its keeper started through pkexec, with a
# system bus and polkitd of the test's own whose rules answer yes (tests/polkit/with-polkit), so
# that no password is typed; the keeper beside the bench program is built with the clock's
# stand-in and sets nothing. Needs root (a mount namespace of its own).
# Usage: bench/keeper_through_pkexec.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-50}
scripts/setup --tests >/dev/null
cmake -S . -B build/bench -DCHRONEX_BENCH=ON -DCHRONEX_TESTS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    >/dev/null
cmake --build build/bench --target keeper-start polkit_keeper_stand_in -j "$(nproc)" >/dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
chmod 755 "$tmp"
cp build/bench/bench/keeper-start build/bench/tests/polkit/programs/chronex-clock-keeper "$tmp/"
tests/polkit/with-polkit res/org.chronex.Chronex.policy.in "$tmp/chronex-clock-keeper" YES \
    "$tmp/keeper-start" "$rounds"
