#!/usr/bin/env bash
# The wall time of one authenticated query as a whole process: chronex-sync --nts --query
# against chronex-sync --query (plain) and chronyd's own one-shot NTS client (chronyd -Q), all
# against one private chronyd serving NTS with a test CA's certificate, in a network namespace
# of the script's own and without CAP_SYS_TIME; chronyd -Q only prints the offset. Targets: the
# NTS query within 3x the plain one, and under 0.2x chronyd's.
# Usage: bench/nts_query.sh   (RUNS may be set in the environment)
set -euo pipefail

cd "$(dirname "$0")/.."
source bench/common.sh
if [ "${CHRONEX_IN_PRIVATE_NETWORK:-}" != 1 ]; then
    bench_build
    bench_private_network "$0" "$@"
fi

runs=${RUNS:-50}
server=127.0.4.3
bench_tmp nts
tests/support/make-test-certificates "$tmp" "$server"
bench_chronyd "$server" "ntsservercert $tmp/server.pem" "ntsserverkey $tmp/server.key" \
    "ntsprocesses 0" "ntsdumpdir $tmp"
for _ in $(seq 200); do
    "$sync" --nts --query "$server" --ca-file "$tmp/ca.pem" >/dev/null 2>&1 && break
    sleep 0.1
done

# chronyd's one-shot client: one server with NTS, trusting the test CA, printing the offset.
cat >"$tmp/client.conf" <<CONF
server $server iburst nts
ntstrustedcerts $tmp/ca.pem
ntsdumpdir $tmp/client
cmdport 0
pidfile $tmp/client.pid
CONF
mkdir -p "$tmp/client"

hyperfine --shell=none --warmup 3 --runs "$runs" --style basic \
    --export-csv "$tmp/times.csv" \
    -n plain "build/default/chronex-sync --query $server" \
    -n nts "build/default/chronex-sync --nts --query $server --ca-file $tmp/ca.pem" \
    -n chronyd "$chronyd -Q -u root -f $tmp/client.conf" >&2

wall() { awk -F, -v n="$1" '$1 == n { printf "%.3f", $4 * 1000 }' "$tmp/times.csv"; }
plain=$(wall plain) nts=$(wall nts) chrony=$(wall chronyd)
verdict() { awk "BEGIN { exit !($1) }" && echo PASS || echo FAIL; }
echo
echo "| query | median wall (ms) |"
echo "| --- | ---: |"
echo "| \`chronex-sync --query\` (plain) | $plain |"
echo "| \`chronex-sync --nts --query\` | $nts |"
echo "| \`chronyd -Q 'server ... iburst nts'\` | $chrony |"
echo
echo "- NTS within 3x plain: $(verdict "$nts <= 3 * $plain") ($(awk -v a="$nts" -v b="$plain" 'BEGIN { printf "%.2f", a / b }')x)"
echo "- NTS under 0.2x chronyd's: $(verdict "$nts < 0.2 * $chrony") ($(awk -v a="$nts" -v b="$chrony" 'BEGIN { printf "%.3f", a / b }')x)"
