#!/usr/bin/env bash
# Two builds of the same sources make the same package, byte for byte: the build tree under
# test, and a second one made here from a copy of the sources at another path, with other file
# dates, configured plainly as a packager would (no options but the build type and the package's
# names: the group and the maintainer, taken from the tree under test; and the release time).
# Packaging that plain configuration must build the programs alone, not the tests. Both
# packages are dated alike (SOURCE_DATE_EPOCH, as the last commit dates them by default).
# Usage: reproducible.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/common.sh"
build=$1 source=$2
needs dpkg-shlibdeps dpkg-dev
needs file file

# The files of the sources as they stand, new ones too, but no build tree: git's list in a
# clone, every file but build/ in a tree unpacked from a source archive.
source_files() {
    if [ -e "$source/.git" ]; then
        needs git git
        (cd "$source" && git ls-files -z --cached --others --exclude-standard |
            while IFS= read -r -d '' f; do [ ! -f "$f" ] || printf '%s\0' "$f"; done)
    else
        (cd "$source" && find . -path ./build -prune -o -type f -print0)
    fi
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Copied, so newly dated.
copy=$tmp/a-second-copy-of-the-sources
mkdir -p "$copy"
source_files | tar -C "$source" --null -T - -cf - | tar -C "$copy" --touch -xf - ||
    fail "could not copy the sources"
second=$copy/build
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
# The copy is no git checkout, so it is told the release time that the tree under test took
# from its last commit, as a packager building from a source archive would be.
release_time=$(sed -n 's/^#define CHRONEX_RELEASE_TIME \([0-9]*\)$/\1/p' "$build/generated/version.h")
[ -n "$release_time" ] || fail "no release time in $build/generated/version.h"
SOURCE_DATE_EPOCH=$release_time cmake -S "$copy" -B "$second" \
    -DCMAKE_BUILD_TYPE="$(cached CMAKE_BUILD_TYPE)" \
    -DCHRONEX_PACKAGE_MAINTAINER="$(cached CHRONEX_PACKAGE_MAINTAINER)" \
    >"$tmp/configure.log" 2>&1 || fail "configuring the copy failed: $(cat "$tmp/configure.log")"

export SOURCE_DATE_EPOCH=1765886400 # any date, the same for both
MAKEFLAGS=-j$(nproc)
export MAKEFLAGS
first_deb=$(build_deb "$build" "$tmp/first")
second_deb=$(build_deb "$second" "$tmp/second")
[ ! -e "$second/tests" ] || fail "packaging a plain configuration built the tests"

if ! cmp -s "$first_deb" "$second_deb"; then
    for n in first second; do
        mkdir "$tmp/$n-files"
        dpkg-deb -R "$tmp/$n"/*.deb "$tmp/$n-files"
    done
    differ=$(diff -rq "$tmp/first-files" "$tmp/second-files" 2>&1 || true)
    fail "the two packages differ: ${differ:-in the archive alone, not in any file}"
fi
echo "reproducible: the two builds made the same package, and the plain one built no tests"
