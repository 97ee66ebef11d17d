#!/usr/bin/env bash
# The Debian package: name, version, dependencies (libcap2-bin and, from dpkg-shlibdeps, Qt
# Widgets and, for the TLS module, OpenSSL), a description that tells who may run the
# programs, the whole layout with the programs at mode 0750 and the links, every file dated by
# the last commit, programs without the compiler's notes (.comment), and an executable
# postinst. The
# postinst, run on the unpacked package, gives the programs to the administrators' group with
# the permitted capability to set the clock; where setcap fails it says so and still succeeds.
# Usage: package.sh BUILD_DIR VERSION GROUP APP_ID SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/common.sh"
build=$1 version=$2 group=$3 id=$4 source=$5
needs_root
needs dpkg-shlibdeps dpkg-dev
needs file file # CPack runs it to find the programs whose libraries dpkg-shlibdeps reads
needs setpriv util-linux
needs getcap libcap2-bin
needs readelf binutils

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
deb=$(build_deb "$build" "$tmp/out")

[ "$(dpkg-deb -f "$deb" Package)" = chronex ] || fail "Package is $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version is $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
for dep in libcap2-bin libqt6widgets6 libssl3; do
    grep -qE "(^|, )$dep( |,|$)" <<<"$depends" || fail "Depends lacks $dep: $depends"
done

description=$(dpkg-deb -f "$deb" Description)
grep -qF "mode 0750" <<<"$description" || fail "the description does not give the mode: $description"
grep -qF "group ($group)" <<<"$description" ||
    fail "the description does not name the group $group: $description"

listing=$(TZ=UTC0 dpkg-deb -c "$deb")
for f in $(layout "$id"); do
    mode=$(awk -v f="./usr/$f" '$6 == f { print $1 }' <<<"$listing")
    [ -n "$mode" ] || fail "the package lacks /usr/$f"
    case $f in
    bin/*) [ "$mode" = -rwxr-x--- ] || fail "/usr/$f has mode $mode, not -rwxr-x---" ;;
    esac
done
while read -r link target; do
    grep -qF " ./usr/$link -> $target" <<<"$listing" || fail "the package lacks /usr/$link -> $target"
done < <(links)
# Dated by the last commit, where the sources are a git checkout.
if commit=$(TZ=UTC0 git -C "$source" log -1 --date=format-local:'%Y-%m-%d %H:%M' --format=%cd 2>/dev/null); then
    dates=$(awk '{ print $4, $5 }' <<<"$listing" | sort -u)
    [ "$dates" = "$commit" ] || fail "files dated '$dates', not by the last commit, $commit"
fi
dpkg-deb -x "$deb" "$tmp/files"
for f in bin/Chronex bin/chronex-sync "$nts_module"; do
    ! readelf -SW "$tmp/files/usr/$f" | grep -qF ' .comment ' || fail "$f has a .comment section"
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
