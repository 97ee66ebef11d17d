# shellcheck shell=bash
# What the benchmarks against a private chronyd share (sourced from the repository's root):
# building chronex-sync as the code stands, a network namespace of their own without the right
# to set the clock, a directory for their files, and chronyd serving on one loopback address
# until the script ends. Every tool they run only queries: chronyd runs with -x.

chronyd=$PWD/build/peers/chrony/usr/sbin/chronyd
sync=build/default/chronex-sync # relative: tables show it as typed
chronyd_env=()

# Installs what is missing, unpacks chrony, and builds chronex-sync (configuring once, without
# the tests; the build itself is incremental, so the binary measured is the current code). The
# build tree is shared: the build holds its lock, so that no program is replaced while another's
# test runs it.
bench_build() {
    scripts/setup --tests
    [ -f build/default/CMakeCache.txt ] || cmake --preset default >/dev/null
    flock /tmp/chronex-build.lock cmake --build --preset default --target chronex-sync >/dev/null
}

# bench_c_program SOURCE NAME [OPTION...]: builds the benchmarks' own C program bench/SOURCE.c
# as build/bench/NAME, as a C program of the system is built, with the compiler's options given
# (libraries, definitions).
bench_c_program() {
    local source=$1 name=$2
    shift 2
    mkdir -p build/bench
    cc -O2 -Wall -Wextra -std=c11 -D_GNU_SOURCE "bench/$source.c" -o "build/bench/$name" "$@"
}

# Runs the command given (the script itself, again) in a network namespace of its own and
# without CAP_SYS_TIME.
bench_private_network() {
    exec tests/wine/in-private-network capsh --drop=cap_sys_time -- "$@"
}

# Makes $tmp, a directory under build/bench named after $1, removed at the end with every
# chronyd bench_chronyd started.
bench_tmp() {
    mkdir -p build/bench
    tmp=$(mktemp -d "$PWD/build/bench/$1.XXXXXX")
    chrony_pids=()
    trap bench_cleanup EXIT
    trap 'exit 130' INT TERM
}
bench_cleanup() {
    # End only the chronyd this script started.
    local pid
    for pid in ${chrony_pids[@]+"${chrony_pids[@]}"}; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$tmp"
}

# bench_chronyd ADDRESS [CONFIG_LINE...]: chronyd serving NTP on ADDRESS, with the lines given
# added to its configuration and the NAME=VALUE entries of the array chronyd_env, if set, in its
# environment; returns once it answers chronex-sync --query (for NTS the caller waits for its
# key exchange itself). Several may run, each on an address of its own.
bench_chronyd() {
    local address=$1
    shift
    {
        echo "local stratum 8"
        echo "allow 127.0.0.0/8"
        echo "bindaddress $address"
        echo "cmdport 0"
        echo "pidfile $tmp/chronyd-$address.pid"
        printf '%s\n' "$@"
    } >"$tmp/chrony-$address.conf"
    env ${chronyd_env[@]+"${chronyd_env[@]}"} "$chronyd" -d -x -u root \
        -f "$tmp/chrony-$address.conf" >"$tmp/chronyd-$address.log" 2>&1 &
    local pid=$!
    chrony_pids+=("$pid")
    # chronyd answers only once its local reference is up; wait for it, but not forever.
    for _ in $(seq 100); do
        "$sync" --query "$address" >/dev/null 2>&1 && return 0
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    cat "$tmp/chronyd-$address.log" >&2
    echo "chronyd on $address does not answer" >&2
    exit 1
}

# bench_peak_rss RUNS COMMAND...: the median of the command's peak resident memory over RUNS
# runs, in KiB (/usr/bin/time), its output dropped.
bench_peak_rss() {
    local runs=$1
    shift
    for _ in $(seq "$runs"); do
        /usr/bin/time -f %M -o "$tmp/rss" "$@" >/dev/null
        cat "$tmp/rss"
    done | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# bench_rounds ROUNDS RUNS NAME COMMAND [NAME COMMAND...]: times each command RUNS times in all
# (no shell between), in ROUNDS hyperfine invocations whose order of commands turns by one each
# round, so that a machine that slows down or speeds up meanwhile weighs on every command
# alike. Each run's wall time lands in $tmp/times, a line "NAME SECONDS" each.
bench_rounds() {
    local rounds=$1 runs=$2
    shift 2
    local names=() commands=()
    while [ $# -gt 0 ]; do
        names+=("$1") commands+=("$2")
        shift 2
    done
    local n=${#names[@]} per=$(((runs + rounds - 1) / rounds)) round i k
    : >"$tmp/times"
    for ((round = 0; round < rounds; round++)); do
        local order=()
        for ((i = 0; i < n; i++)); do
            k=$(((i + round) % n))
            order+=(-n "${names[k]}" "${commands[k]}")
        done
        hyperfine --shell=none --warmup 3 --runs "$per" --style basic \
            --export-json "$tmp/round.json" "${order[@]}" >&2
        # Each command's times, one a line, in hyperfine's JSON.
        awk '/"command":/ { sub(/.*"command": "/, ""); sub(/",?$/, ""); name = $0 }
            /"times":/ { inside = 1; next }
            inside && /]/ { inside = 0 }
            inside { gsub(/[ ,]/, ""); print name, $0 }' "$tmp/round.json" >>"$tmp/times"
    done
}

# bench_median NAME: the median wall time in ms of NAME's runs in $tmp/times.
bench_median() {
    awk -v n="$1" '$1 == n { print $2 * 1000 }' "$tmp/times" | sort -g |
        awk '{ v[NR] = $1 } END { printf "%.3f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
