#!/usr/bin/env bash
# The Debian package: name, version, dependencies (adduser, pkexec, libpsl5, ca-certificates and, from dpkg-shlibdeps, Qt
# Widgets and, for the TLS module, OpenSSL), a description that tells how the right is asked
# for, the whole layout with the programs and the keeper at mode 0755 and the links, every file
# dated by the last commit, programs without the compiler's notes (.comment), and an executable
# postinst, which makes the service user _chronex once (in an overlay of /etc).
# Usage: package.sh BUILD_DIR VERSION APP_ID SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/common.sh"
build=$1 version=$2 id=$3 source=$4
needs_root
needs dpkg-shlibdeps dpkg-dev
needs file file # CPack runs it to find the programs whose libraries dpkg-shlibdeps reads
needs setpriv util-linux
needs adduser adduser
needs readelf binutils

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
deb=$(build_deb "$build" "$tmp/out")

[ "$(dpkg-deb -f "$deb" Package)" = chronex ] || fail "Package is $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version is $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
for dep in adduser pkexec libpsl5 ca-certificates libqt6widgets6 libssl3; do
    grep -qE "(^|, )$dep( |,|$)" <<<"$depends" || fail "Depends lacks $dep: $depends"
done

description=$(dpkg-deb -f "$deb" Description)
grep -qF "through polkit" <<<"$description" ||
    fail "the description does not say how the right is asked for: $description"

listing=$(TZ=UTC0 dpkg-deb -c "$deb")
for f in $(layout "$id"); do
    mode=$(awk -v f="./usr/$f" '$6 == f { print $1 }' <<<"$listing")
    [ -n "$mode" ] || fail "the package lacks /usr/$f"
    case $f in
    bin/* | libexec/*) [ "$mode" = -rwxr-xr-x ] || fail "/usr/$f has mode $mode, not -rwxr-xr-x" ;;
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
for f in bin/Chronex bin/chronex-sync libexec/chronex/chronex-clock-keeper "$nts_module"; do
    ! readelf -SW "$tmp/files/usr/$f" | grep -qF ' .comment ' || fail "$f has a .comment section"
done
dpkg-deb -e "$deb" "$tmp/control"
postinst=$tmp/control/postinst
[ -f "$postinst" ] && [ -x "$postinst" ] || fail "the package has no executable postinst"

# The postinst, in a mount namespace of its own where /etc is an overlay whose changes land in
# a folder of the test's: it makes the service user once, a system user without a home or a
# shell, and says nothing.
mkdir "$tmp/upper" "$tmp/overlay-work"
machine_users=$(md5sum </etc/passwd)
if getent passwd _chronex >/dev/null; then
    echo "package.sh: skipped, this machine has a user _chronex already"
    exit 77
fi
out=$(unshare --mount --propagation private bash -c '
    mount -t overlay overlay -o "lowerdir=/etc,upperdir=$1/upper,workdir=$1/overlay-work" /etc &&
    "$2" configure && "$2" configure' - "$tmp" "$postinst" 2>&1) || fail "postinst failed: $out"
[ -z "$out" ] || fail "postinst said something: $out"
[ -f "$tmp/upper/passwd" ] || fail "the postinst changed no user file"
user=$(grep '^_chronex:' "$tmp/upper/passwd") || fail "postinst made no user _chronex"
IFS=: read -r _ _ uid gid _ home shell <<<"$user"
[ "$uid" -lt 1000 ] || fail "_chronex is no system user: $user"
[ "$home" = /nonexistent ] || fail "_chronex has the home $home"
[ "$shell" = /usr/sbin/nologin ] || fail "_chronex has the shell $shell"
grep -q "^_chronex:[^:]*:$gid:" "$tmp/upper/group" || fail "_chronex has no group of its own"
[ "$(grep -c '^_chronex:' "$tmp/upper/passwd")" -eq 1 ] || fail "_chronex made twice"
[ "$(md5sum </etc/passwd)" = "$machine_users" ] || fail "the machine's own user files were changed"
echo "package: fields, dependencies, layout and postinst as expected"
