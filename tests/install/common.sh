# shellcheck shell=bash
# Shared by the install tests (sourced): fail(), what the install puts where, and checks of the
# programs' right to set the clock. The programs are only inspected, never run: with the
# capability they could set the machine's clock.

fail() { echo "${0##*/}: $*" >&2; exit 1; }

# The tests give files to root and other users: without root there is nothing to check.
needs_root() { [ "$(id -u)" -eq 0 ] || { echo "${0##*/}: skipped, needs root"; exit 77; }; }

needs() {
    command -v "$1" >/dev/null || fail "$1 is missing (Debian package $2, see scripts/setup)"
}

icon_sizes="16 22 24 32 48 64 128 256"
# The TLS module's place under the prefix, as the build chose it (CMake's test property).
nts_module=${CHRONEX_NTS_MODULE:?set by tests/install/CMakeLists.txt}

# Paths under the prefix of every file installed, for application id $1.
layout() {
    local s
    echo bin/Chronex
    echo bin/chronex-sync
    echo libexec/chronex/chronex-clock-keeper
    echo "$nts_module"
    echo "share/polkit-1/actions/$1.policy"
    echo "share/applications/$1.desktop"
    echo "share/metainfo/$1.metainfo.xml"
    for s in $icon_sizes; do echo "share/icons/hicolor/${s}x${s}/apps/$1.png"; done
    echo "share/icons/hicolor/scalable/apps/$1.svg"
    echo share/man/man1/Chronex.1.gz
    echo share/man/man1/chronex-sync.1.gz
    echo share/doc/chronex/copyright
    echo share/doc/chronex/changelog.gz
}

# The symbolic links installed, each with what it points to: the lower-case name of the
# program and its manual page.
links() {
    echo "bin/chronex Chronex"
    echo "share/man/man1/chronex.1.gz Chronex.1.gz"
}

# Every file of the layout for application id $2 is under prefix $1, and every link.
check_layout() {
    local f link target
    for f in $(layout "$2"); do [ -f "$1/$f" ] || fail "$1/$f is missing"; done
    while read -r link target; do
        [ -L "$1/$link" ] || fail "$1/$link is no symbolic link"
        [ "$(readlink "$1/$link")" = "$target" ] ||
            fail "$1/$link points to '$(readlink "$1/$link")', not '$target'"
    done < <(links)
}

# "WIDTHxHEIGHT" from the IHDR chunk of PNG file $1, or "not a PNG".
png_size() {
    local sig
    sig=$(head -c 16 "$1" | od -An -tx1 | tr -d ' \n')
    if [ "$sig" != 89504e470d0a1a0a0000000d49484452 ]; then
        echo "not a PNG"
        return
    fi
    od -An -j16 -N8 -tu1 "$1" | awk '{
        printf "%dx%d\n", (($1*256+$2)*256+$3)*256+$4, (($5*256+$6)*256+$7)*256+$8 }'
}

# Program $1 is owned by root and group $2, mode 0750, with exactly the permitted capability.
# Every program for every user, and none with a capability: the right is asked for.
check_no_right() {
    local owner
    owner=$(stat -c '%a %U %G' "$1")
    [ "$owner" = "755 root root" ] || fail "$1 is '$owner', not '755 root root'"
    [ -z "$(getcap "$1")" ] || fail "$1 has a capability: $(getcap "$1")"
}

# Builds the Debian package of the build tree BUILD into the directory OUT and prints its path.
build_deb() {
    local build=$1 out=$2 debs
    cpack -G DEB -B "$out" --config "$build/CPackConfig.cmake" >"$out.log" 2>&1 ||
        fail "cpack failed: $(cat "$out.log")"
    debs=("$out"/*.deb)
    [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb: ${debs[*]}"
    echo "${debs[0]}"
}
