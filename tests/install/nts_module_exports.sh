#!/usr/bin/env bash
# The TLS module as the build makes it: the C++ runtime inside (neither libstdc++ nor libgcc_s
# among the libraries it needs: loading libstdc++ cost more than all the rest of the module),
# and nothing exported but its two entries, so that none of its copies of the runtime, the core
# or the platform layer stands in for the program's.
# Usage: nts_module_exports.sh BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/common.sh"
needs readelf binutils
module=$1/chronex-nts.so
[ -f "$module" ] || fail "no module at $module"

# Each listing read whole before it is searched (pipefail: see lintian.sh).
needed=$(readelf -dW "$module" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
! grep -qE '^lib(stdc\+\+|gcc_s)\.so' <<<"$needed" || fail "the module needs $(tr '\n' ' ' <<<"$needed")"
symbols=$(readelf --dyn-syms -W "$module")
exported=$(awk '$1 ~ /^[0-9]+:$/ && $7 != "UND" && $5 != "LOCAL" { print $8 }' <<<"$symbols" |
    sort | tr '\n' ' ')
[ "$exported" = "ChronexKeepPemCertificates ChronexPrepareNtsQueries " ] ||
    fail "the module exports: $exported"
echo "nts module: the C++ runtime inside, its two entries alone exported"
