#!/usr/bin/env bash
# Install by a user who cannot give the right to set the clock (nobody, into a staging
# directory of its own; root without those rights where nobody cannot read the build tree): the install succeeds and places every file, the programs keep mode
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
trap 'rm -rf "$stage"' EXIT
if setpriv --reuid=$nobody --regid=$nobody --clear-groups test -r "$build/cmake_install.cmake"; then
    # nobody stands for a user installing from a build tree of their own: the one file the
    # install writes there is made theirs for the test, and given back after it.
    chown "$nobody:$nobody" "$stage"
    manifest=$build/install_manifest.txt
    [ -e "$manifest" ] || touch "$manifest"
    owner=$(stat -c %u:%g "$manifest")
    trap 'chown "$owner" "$manifest"; rm -rf "$stage"' EXIT
    chown "$nobody:$nobody" "$manifest"
    as_installer=(setpriv --reuid=$nobody --regid=$nobody --clear-groups)
else
    # A build tree that nobody cannot enter: root without the rights to give files away and
    # to set file capabilities is such a user too.
    as_installer=(setpriv --bounding-set=-chown,-fowner,-setfcap --inh-caps=-all)
fi

out=$("${as_installer[@]}" env DESTDIR="$stage" cmake --install "$build" --prefix /usr 2>&1) ||
    fail "install as ${as_installer[*]} failed: $out"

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
