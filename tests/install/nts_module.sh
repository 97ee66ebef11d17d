#!/usr/bin/env bash
# chronex-sync finds its TLS module where the install puts it and, in the build tree, beside
# it; it refuses a module that others could have changed, or one in a folder that others can
# write to (126: not found). Found, the module runs the key exchange, here with a closed port
# on loopback (10061). The programs run without the right to set the clock.
# Usage: nts_module.sh BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/common.sh"
build=$1
needs capsh libcap2-bin

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The error number of a query through the key exchange by program $1, as it reports it (the
# query fails: its status is of no interest).
nts_error() {
    capsh --drop=cap_sys_time -- -c '"$0" --nts --query 127.0.0.1:1 2>&1' "$1" |
        sed -n 's/.*failed with error \([0-9]*\).*/\1/p' || true
}

expect() { # NAME EXPECTED PROGRAM
    local got
    got=$(nts_error "$3")
    [ "$got" = "$2" ] || fail "$1: error '$got', not $2"
}

out=$(DESTDIR=$work/stage cmake --install "$build" --prefix /usr --component chronex 2>&1) ||
    fail "install failed: $out"
expect "installed" 10061 "$work/stage/usr/bin/chronex-sync"

mkdir "$work/tree"
cp "$build/chronex-sync" "$build/chronex-nts.so" "$work/tree/"
expect "beside the program" 10061 "$work/tree/chronex-sync"
chmod o+w "$work/tree/chronex-nts.so"
expect "a module others may change" 126 "$work/tree/chronex-sync"
chmod o-w "$work/tree/chronex-nts.so"
chmod o+w "$work/tree"
expect "in a folder others may change" 126 "$work/tree/chronex-sync"
chmod o-w "$work/tree"
rm "$work/tree/chronex-nts.so"
expect "no module" 126 "$work/tree/chronex-sync"
echo "nts module: found installed and beside the program, refused where others could change it"
