#!/usr/bin/env bash
# Runs Chronex's setup program under Wine silently, as an administrator's script would, checks
# what it put where, uninstalls the way Apps (Add or Remove Programs) does, and checks that
# nothing it installed is left. Twice: into the default folder, and into one given with /D.
#
# Runs in a network namespace of its own (tests/wine/in-private-network), with a wineserver of
# its own and without CAP_SYS_TIME, in the Wine prefix the other tests use (build/wine-prefix
# unless WINEPREFIX is set), which it leaves as it found it.
# Usage: install_uninstall.sh SETUP.exe Chronex.exe chronex-sync.exe
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
if [ "${CHRONEX_IN_PRIVATE_NETWORK:-}" != 1 ]; then
    exec "$here/../wine/in-private-network" "$0" "$@"
fi
setup=$1 gui=$2 cli=$3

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
# The keys as the registry file writes them.
uninstall_key='Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Chronex'
session_manager_key='System\\CurrentControlSet\\Control\\Session Manager'
# Both install folders, Windows path and where it lies in the prefix.
default_folder='C:\Program Files\Chronex'
chosen_folder='C:\Chronex-test'

fail() {
    echo "install_uninstall: $*" >&2
    exit 1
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

pending_renames() {
    registry_values "$session_manager_key" | grep -q '^"PendingFileRenameOperations"='
}

uninstaller_copies() {
    find "$drive_c"/users/*/Temp -maxdepth 1 -name '~nsu*.tmp' 2>/dev/null | sort
}

# Removes whatever an install, a failed one included, or the uninstaller's copy left behind.
clean_up() {
    rm -rf "$(unix_path "$default_folder")" "$(unix_path "$chosen_folder")" "$shortcut"
    comm -13 <(echo "$copies_before") <(uninstaller_copies) | while read -r copy; do
        rm -rf "$copy"
    done
    local edits=()
    if has_key "$uninstall_key"; then
        edits+=("[-HKEY_LOCAL_MACHINE\\${uninstall_key//\\\\/\\}]")
    fi
    # The copy asks to be deleted at the system's next start. A request that was there before
    # is someone else's and stays.
    if [ "$renames_before" = no ] && pending_renames; then
        edits+=("[HKEY_LOCAL_MACHINE\\${session_manager_key//\\\\/\\}]"
            '"PendingFileRenameOperations"=-')
    fi
    if [ ${#edits[@]} -gt 0 ]; then
        local file=$drive_c/chronex-clean-up.reg
        printf '%s\r\n' REGEDIT4 "${edits[@]}" >"$file"
        run regedit /S 'C:\chronex-clean-up.reg'
        rm -f "$file"
    fi
}

copies_before=$(uninstaller_copies)
renames_before=no
pending_renames && renames_before=yes
trap clean_up EXIT

check_installed() {
    local folder=$1 unix
    unix=$(unix_path "$folder")
    cmp "$gui" "$unix/Chronex.exe" || fail "$folder\\Chronex.exe is not the program built"
    cmp "$cli" "$unix/chronex-sync.exe" || fail "$folder\\chronex-sync.exe is not the program built"
    [ -f "$unix/Uninstall.exe" ] || fail "no uninstaller in $folder"
    [ -f "$shortcut" ] || fail "no Start-menu shortcut"
    grep -qaF "$folder\\Chronex.exe" "$shortcut" ||
        fail "the Start-menu shortcut does not lead to $folder\\Chronex.exe"
    # The entry in Apps, as the registry file writes it (backslashes and quotes escaped).
    local entry escaped=${folder//\\/\\\\}
    entry=$(registry_values "$uninstall_key")
    for value in '"DisplayName"="Chronex"' "\"InstallLocation\"=\"$escaped\"" \
        "\"UninstallString\"=\"\\\"$escaped\\\\Uninstall.exe\\\"\""; do
        grep -qxF "$value" <<<"$entry" || fail "the uninstall entry lacks $value; it holds: $entry"
    done
}

check_removed() {
    local folder=$1
    local unix
    unix=$(unix_path "$folder")
    [ ! -e "$unix" ] || fail "$folder is still there, holding: $(ls -A "$unix")"
    [ ! -e "$shortcut" ] || fail "the Start-menu shortcut is still there"
    ! has_key "$uninstall_key" || fail "the uninstall entry is still there"
}

for folder in "$default_folder" "$chosen_folder"; do
    options=(/S)
    [ "$folder" = "$default_folder" ] || options+=("/D=$folder")
    run "$setup" "${options[@]}"
    check_installed "$folder"
    # As Apps (Add or Remove Programs) runs it, silently.
    run "$folder\\Uninstall.exe" /S
    check_removed "$folder"
    echo "installed into $folder and removed"
done
