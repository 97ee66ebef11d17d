#!/usr/bin/env bash
# The wall time of one authenticated query as a whole process: chronex-sync --nts --query
# against chronex-sync --query (plain), against bench/nts_client.c (a minimal C client doing the
# same work on the same OpenSSL: the key exchange verified against the same CA file and the
# address, one query sealed and opened with AES-SIV), for information against that client
# starting OpenSSL as chronex-sync does, and against chronyd's own one-shot NTS client
# (chronyd -Q, which only prints the offset); all against one private chronyd serving NTS with a
# test CA's certificate, in a network namespace of the script's own and without CAP_SYS_TIME.
# The first four run RUNS times each, side by side in ROUNDS rounds (common.sh, bench_rounds);
# chronyd -Q, whose 4 s are all waiting for its burst, CHRONYD_RUNS times. Then the peak memory
# of the NTS query and of the C client, RSS_RUNS times each.
# Targets: NTS within 1.05x the C client; its peak memory no more than 9240 KiB (the median
# before the module carried its own C++ runtime); NTS within 3x plain and under 0.2x chronyd's.
# Usage: bench/nts_query.sh   (RUNS, ROUNDS, CHRONYD_RUNS and RSS_RUNS may be set in the
# environment)
set -euo pipefail

cd "$(dirname "$0")/.."
source bench/common.sh
if [ "${CHRONEX_IN_PRIVATE_NETWORK:-}" != 1 ]; then
    bench_build
    bench_c_program nts_client nts-client -lssl -lcrypto
    bench_c_program nts_client nts-client-lean -DLEAN_START -lssl -lcrypto
    bench_private_network "$0" "$@"
fi

runs=${RUNS:-100}
rounds=${ROUNDS:-5}
chronyd_runs=${CHRONYD_RUNS:-10}
rss_runs=${RSS_RUNS:-10}
server=127.0.4.3
bench_tmp nts
tests/support/make-test-certificates "$tmp" "$server"
bench_chronyd "$server" "ntsservercert $tmp/server.pem" "ntsserverkey $tmp/server.key" \
    "ntsprocesses 0" "ntsdumpdir $tmp"
for _ in $(seq 200); do
    "$sync" --nts --query "$server" --ca-file "$tmp/ca.pem" >/dev/null 2>&1 && break
    sleep 0.1
done
client=(build/bench/nts-client "$server" "$tmp/ca.pem")
lean=(build/bench/nts-client-lean "$server" "$tmp/ca.pem")
"${client[@]}" >/dev/null || {
    echo "the C client's query was not authenticated" >&2
    exit 1
}

# chronyd's one-shot client: one server with NTS, trusting the test CA, printing the offset.
cat >"$tmp/client.conf" <<CONF
server $server iburst nts
ntstrustedcerts $tmp/ca.pem
ntsdumpdir $tmp/client
cmdport 0
pidfile $tmp/client.pid
CONF
mkdir -p "$tmp/client"

hyperfine --shell=none --runs "$chronyd_runs" --style basic \
    --export-csv "$tmp/chronyd.csv" \
    -n chronyd "$chronyd -Q -u root -f $tmp/client.conf" >&2
chrony=$(awk -F, '$1 == "chronyd" { printf "%.3f", $4 * 1000 }' "$tmp/chronyd.csv")
bench_rounds "$rounds" "$runs" plain "$sync --query $server" \
    nts "$sync --nts --query $server --ca-file $tmp/ca.pem" c-client "${client[*]}" \
    c-client-lean "${lean[*]}"
plain=$(bench_median plain) nts=$(bench_median nts) c_client=$(bench_median c-client)
c_lean=$(bench_median c-client-lean)
nts_rss=$(bench_peak_rss "$rss_runs" "$sync" --nts --query "$server" --ca-file "$tmp/ca.pem")
client_rss=$(bench_peak_rss "$rss_runs" "${client[@]}")

verdict() { awk "BEGIN { exit !($1) }" && echo PASS || echo FAIL; }
ratio() { awk -v a="$1" -v b="$2" "BEGIN { printf \"%.${3:-2}f\", a / b }"; }
echo
echo "| query | median wall (ms) | peak RSS (KiB, median of $rss_runs) |"
echo "| --- | ---: | ---: |"
echo "| \`chronex-sync --query\` (plain) | $plain | |"
echo "| \`chronex-sync --nts --query\` | $nts | $nts_rss |"
echo "| \`bench/nts_client.c\` | $c_client | $client_rss |"
echo "| \`bench/nts_client.c\`, OpenSSL started as chronex-sync starts it | $c_lean | |"
echo "| \`chronyd -Q 'server ... iburst nts'\` ($chronyd_runs runs) | $chrony | |"
echo
echo "- NTS within 1.05x the C client: $(verdict "$nts <= 1.05 * $c_client") ($(ratio "$nts" "$c_client" 3)x; $(ratio "$nts" "$c_lean" 3)x the one started as chronex-sync is)"
echo "- NTS peak RSS <= 9240 KiB: $(verdict "$nts_rss <= 9240") ($nts_rss KiB)"
echo "- NTS within 3x plain: $(verdict "$nts <= 3 * $plain") ($(ratio "$nts" "$plain")x)"
echo "- NTS under 0.2x chronyd's: $(verdict "$nts < 0.2 * $chrony") ($(ratio "$nts" "$chrony" 3)x)"
