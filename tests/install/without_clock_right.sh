#!/usr/bin/env bash
# Install by a user who cannot give the right to set the clock (nobody, into a staging
# directory of its own): the install succeeds and places every file, the programs keep mode
# 0750 and get no capability, and the install says so once for each program.
# Usage: without_clock_right.sh BUILD_DIR GROUP APP_ID
set -euo pipefail
source "$(dirname "$0")/common.sh"
build=$1 group=$2 id=$3
needs_root
needs setpriv util-linux
needs getcap libcap2-bin

nobody=65534
stage=$(mktemp -d)
chown "$nobody:$nobody" "$stage"
# nobody stands for a user installing from a build tree of their own: the one file the
# install writes there is made theirs for the test, and given back after it.
manifest=$build/install_manifest.txt
[ -e "$manifest" ] || touch "$manifest"
owner=$(stat -c %u:%g "$manifest")
trap 'chown "$owner" "$manifest"; rm -rf "$stage"' EXIT
chown "$nobody:$nobody" "$manifest"

out=$(setpriv --reuid=$nobody --regid=$nobody --clear-groups \
    env DESTDIR="$stage" cmake --install "$build" --prefix /usr 2>&1) ||
    fail "install as nobody failed: $out"

check_layout "$stage/usr" "$id"
for p in Chronex chronex-sync; do
    path=$stage/usr/bin/$p
    mode=$(stat -c %a "$path")
    [ "$mode" = 750 ] || fail "$path has mode $mode, not 750"
    [ -z "$(getcap "$path")" ] || fail "$path has a capability: $(getcap "$path")"
    said=$(grep -F "$p: could not give $path the right to set the clock (" <<<"$out" || true)
    [ "$(grep -c . <<<"$said")" -eq 1 ] || fail "no single message for $p in: $out"
    grep -qF "it will report that it has no right to set the clock" <<<"$said" ||
        fail "message for $p does not say what follows: $said"
    grep -qF "chown root:$group $path && chmod 0750 $path && setcap cap_sys_time=p $path" \
        <<<"$said" || fail "message for $p does not say how to give the right: $said"
done
echo "install without the right: files in place, no capability, one message per program"
