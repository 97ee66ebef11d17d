#!/usr/bin/env bash
# The Debian package: name, version, dependencies (libcap2-bin and, from dpkg-shlibdeps, Qt
# Widgets and, for the TLS module, OpenSSL), the whole layout with the programs at mode 0750, and an executable postinst. The
# postinst, run on the unpacked package, gives the programs to the administrators' group with
# the permitted capability to set the clock; where setcap fails it says so and still succeeds.
# Usage: package.sh BUILD_DIR VERSION GROUP APP_ID
set -euo pipefail
source "$(dirname "$0")/common.sh"
build=$1 version=$2 group=$3 id=$4
needs_root
needs dpkg-shlibdeps dpkg-dev
needs file file # CPack runs it to find the programs whose libraries dpkg-shlibdeps reads
needs setpriv util-linux
needs getcap libcap2-bin

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
deb=$(build_deb "$build" "$tmp/out")

[ "$(dpkg-deb -f "$deb" Package)" = chronex ] || fail "Package is $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version is $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
for dep in libcap2-bin libqt6widgets6 libssl3; do
    grep -qE "(^|, )$dep( |,|$)" <<<"$depends" || fail "Depends lacks $dep: $depends"
done

listing=$(dpkg-deb -c "$deb")
for f in $(layout "$id"); do
    mode=$(awk -v f="./usr/$f" '$6 == f { print $1 }' <<<"$listing")
    [ -n "$mode" ] || fail "the package lacks /usr/$f"
    case $f in
    bin/*) [ "$mode" = -rwxr-x--- ] || fail "/usr/$f has mode $mode, not -rwxr-x---" ;;
    esac
done
dpkg-deb -e "$deb" "$tmp/control"
postinst=$tmp/control/postinst
[ -f "$postinst" ] && [ -x "$postinst" ] || fail "the package has no executable postinst"

# The postinst on unpacked copies of the package: as root, and as a root that may not set file
# capabilities, so that setcap fails.
for run in granted no_setfcap; do
    root=$tmp/$run
    dpkg-deb -x "$deb" "$root"
    limit=()
    [ $run = no_setfcap ] && limit=(setpriv --bounding-set=-setfcap)
    out=$(DPKG_ROOT=$root "${limit[@]}" "$postinst" configure 2>&1) ||
        fail "postinst ($run) failed: $out"
    for p in Chronex chronex-sync; do
        path=$root/usr/bin/$p
        if [ $run = granted ]; then
            check_clock_right "$path" "$group"
        else
            owner=$(stat -c '%a %U %G' "$path")
            [ "$owner" = "750 root $group" ] || fail "$path is '$owner', not '750 root $group'"
            [ -z "$(getcap "$path")" ] || fail "$path has a capability: $(getcap "$path")"
            grep -qF "could not give $path the right to set the clock" <<<"$out" ||
                fail "postinst said nothing of the failed setcap on $p: $out"
        fi
    done
    [ $run = no_setfcap ] || [ -z "$out" ] ||
        fail "postinst said something when all went well: $out"
done
echo "package: fields, dependencies, layout and postinst as expected"
