# What the installer tests share: the Wine prefix the other tests use (build/wine-prefix unless
# WINEPREFIX is set), taken in turns, and how they run programs in it and read its registry.
# Sourced by a script that has set here (its folder) and name (for its messages).

export WINEPREFIX=${WINEPREFIX:-$(cd "$here/../.." && pwd)/build/wine-prefix}
export WINEDEBUG=${WINEDEBUG:--all}
# No .NET or Gecko to install, and no desktop entries made from the Start-menu shortcut.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
# Runs on the one prefix take turns, as in tests/wine/run-in-wine.
mkdir -p "$WINEPREFIX"
exec 9>"$WINEPREFIX.lock"
flock 9

drive_c=$WINEPREFIX/drive_c
shortcut="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Chronex.lnk"
registry=$WINEPREFIX/system.reg

fail() {
    echo "$name: $*" >&2
    exit 1
}

# The programs as installed are the shipped ones: no debug sections, and each under 6 MB, half
# of what the debug information made a 64-bit one (12 MB). Read with OBJDUMP's -h (the 64-bit
# MinGW objdump unless given).
check_shipped_programs() {
    local folder=$1 unix program debug size
    unix=$(unix_path "$folder")
    for program in Chronex.exe chronex-sync.exe; do
        debug=$("${OBJDUMP:-x86_64-w64-mingw32-objdump}" -h "$unix/$program" |
            awk '$2 ~ /^\.debug/ { print $2 }') || fail "objdump cannot read $folder\\$program"
        [ -z "$debug" ] || fail "$folder\\$program has debug sections:" $debug
        size=$(stat -c %s "$unix/$program")
        [ "$size" -lt $((6 * 1024 * 1024)) ] || fail "$folder\\$program has $size bytes"
        echo "$folder\\$program: $size bytes, no debug sections"
    done
}

# An entry in Apps (its values, as registry_values gives them) says the publisher and the
# version of PROGRAM's version record, as both installers' entries must.
check_publisher_and_version() {
    local entry=$1 program=$2 record
    record=$("$here/check-installer-files" --version-record "$program") ||
        fail "cannot read the version record of $program"
    local publisher=${record%%$'\n'*} version=${record#*$'\n'}
    for value in "\"Publisher\"=\"$publisher\"" "\"DisplayVersion\"=\"$version\""; do
        grep -qxF "$value" <<<"$entry" || fail "the entry in Apps lacks $value; it holds: $entry"
    done
    echo "the entry in Apps says \"$publisher\" and $version, as the version record does"
}

without_clock_right() { capsh --drop=cap_sys_time -- -c 'exec "$@"' - "$@" 9>&-; }

# Runs a Windows program and waits until every Wine process has ended: the uninstaller hands
# over to a copy of itself in the temporary folder and returns at once. The wineserver saves
# the registry file when it ends.
run() {
    without_clock_right wine "$@" || fail "$1 ended with status $?"
    without_clock_right wineserver -w
}

unix_path() {
    local path=${1#C:\\}
    echo "$drive_c/${path//\\//}"
}

# The values of KEY in the registry file, one a line.
registry_values() {
    [ -f "$registry" ] || return 0
    # Through the environment: awk -v would read the backslashes as escapes.
    key="[$1] " awk 'index($0, ENVIRON["key"]) == 1 { found = 1; next }
                     found && /^$/ { exit }
                     found && !/^#/' "$registry"
}

has_key() { [ -f "$registry" ] && grep -qF "[$1] " "$registry"; }

# Deletes registry keys (as the registry file names them, under HKEY_LOCAL_MACHINE) and values
# ("KEY" "NAME" pairs after --values).
remove_registry() {
    local edits=() file=$drive_c/chronex-clean-up.reg
    while [ $# -gt 0 ] && [ "$1" != --values ]; do
        has_key "$1" && edits+=("[-HKEY_LOCAL_MACHINE\\${1//\\\\/\\}]")
        shift
    done
    [ $# -eq 0 ] || shift
    while [ $# -gt 1 ]; do
        edits+=("[HKEY_LOCAL_MACHINE\\${1//\\\\/\\}]" "\"$2\"=-")
        shift 2
    done
    [ ${#edits[@]} -gt 0 ] || return 0
    printf '%s\r\n' REGEDIT4 "${edits[@]}" >"$file"
    run regedit /S 'C:\chronex-clean-up.reg'
    rm -f "$file"
}
