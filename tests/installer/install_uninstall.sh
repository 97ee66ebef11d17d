#!/usr/bin/env bash
# Runs Chronex's setup program under Wine silently, as an administrator's script would, checks
# what it put where, uninstalls, and checks that nothing it installed is left. Twice: into the
# default folder, uninstalled by the entry's QuietUninstallString, which must have removed
# everything but itself when it returns, without a copy of itself in Temp; and into a folder
# given with /D, uninstalled as Apps (Add or Remove Programs) does, with the UninstallString.
# Then, while the installed Chronex.exe runs, a silent setup and a silent uninstall each fail
# with status 2 and change nothing.
#
# Runs in a network namespace of its own (tests/wine/in-private-network), on an X server of its
# own (tests/support/with-display), with a wineserver of its own and without CAP_SYS_TIME, in
# the Wine prefix the other tests use (build/wine-prefix unless WINEPREFIX is set), which it
# leaves as it found it.
# The uninstaller the setup program writes must carry Chronex's icon (ICON, the build's .ico);
# the programs installed are the shipped ones (Chronex.exe and chronex-sync.exe, without debug
# sections), and the entry says the publisher and version of Chronex.exe's version record.
# Usage: install_uninstall.sh SETUP.exe Chronex.exe chronex-sync.exe ICON
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
display=yes
source "$here/isolated.sh"
setup=$1 gui=$2 cli=$3 icon=$4

name=install_uninstall
source "$here/wine_prefix.sh"

# The keys as the registry file writes them.
uninstall_key='Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Chronex'
session_manager_key='System\\CurrentControlSet\\Control\\Session Manager'
# Both install folders, Windows path and where it lies in the prefix.
default_folder='C:\Program Files\Chronex'
chosen_folder='C:\Chronex-test'

# Runs a command line as cmd.exe does in a batch file, which waits for the program it starts;
# the line reaches the program as written (the uninstaller's _?= takes the rest of the line
# unquoted, which Wine's own command line would quote). Returns the program's status.
run_line() {
    local file=$drive_c/chronex-run.bat
    printf '@%s\r\n@exit /b %%ERRORLEVEL%%\r\n' "$1" >"$file"
    local status=0
    without_clock_right wine cmd /c 'C:\chronex-run.bat' || status=$?
    rm -f "$file"
    return $status
}

# The entry's QuietUninstallString for FOLDER: in place, so that it waits until it is done.
quiet_uninstall() { run_line "\"$1\\Uninstall.exe\" /S _?=$1"; }

pending_renames() {
    registry_values "$session_manager_key" | grep -q '^"PendingFileRenameOperations"='
}

uninstaller_copies() {
    find "$drive_c"/users/*/Temp -maxdepth 1 -name '~nsu*.tmp' 2>/dev/null | sort
}

# Removes whatever an install, a failed one included, or the uninstaller's copy left behind.
clean_up() {
    [ -z "$chronex" ] || kill "$chronex" 2>/dev/null || true
    rm -rf "$(unix_path "$default_folder")" "$(unix_path "$chosen_folder")" "$shortcut"
    comm -13 <(echo "$copies_before") <(uninstaller_copies) | while read -r copy; do
        rm -rf "$copy"
    done
    # The copy asks to be deleted at the system's next start. A request that was there before
    # is someone else's and stays.
    local renames=()
    if [ "$renames_before" = no ] && pending_renames; then
        renames=(--values "$session_manager_key" PendingFileRenameOperations)
    fi
    remove_registry "$uninstall_key" "${renames[@]}"
}

chronex=""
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
    "$here/check-installer-files" --icon "$unix/Uninstall.exe" "$icon" ||
        fail "the uninstaller lacks the icon"
    [ -f "$shortcut" ] || fail "no Start-menu shortcut"
    grep -qaF "$folder\\Chronex.exe" "$shortcut" ||
        fail "the Start-menu shortcut does not lead to $folder\\Chronex.exe"
    # The entry in Apps, as the registry file writes it (backslashes and quotes escaped).
    local entry escaped=${folder//\\/\\\\}
    entry=$(registry_values "$uninstall_key")
    for value in '"DisplayName"="Chronex"' "\"InstallLocation\"=\"$escaped\"" \
        "\"UninstallString\"=\"\\\"$escaped\\\\Uninstall.exe\\\"\"" \
        "\"QuietUninstallString\"=\"\\\"$escaped\\\\Uninstall.exe\\\" /S _?=$escaped\""; do
        grep -qxF "$value" <<<"$entry" || fail "the uninstall entry lacks $value; it holds: $entry"
    done
    check_publisher_and_version "$entry" "$unix/Chronex.exe"
    check_shipped_programs "$folder"
    # The size in kilobytes: the two programs and the uninstaller.
    local size expected
    size=$(sed -n 's/^"EstimatedSize"=dword:\([0-9a-f]*\)$/\1/p' <<<"$entry")
    [ -n "$size" ] || fail "the uninstall entry has no EstimatedSize; it holds: $entry"
    expected=$(du -sk --apparent-size "$unix" | cut -f1)
    [ $((16#$size)) -ge $((expected - 8)) ] && [ $((16#$size)) -le $((expected + 8)) ] ||
        fail "EstimatedSize is $((16#$size)) KB, the folder holds $expected KB"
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
    if [ "$folder" = "$default_folder" ]; then
        # The QuietUninstallString, checked as soon as it returns: in place, it leaves only
        # itself and so the folder, which its caller deletes.
        quiet_uninstall "$folder" || fail "the silent uninstall ended with status $?"
        unix=$(unix_path "$folder")
        left=$(ls -A "$unix")
        [ "$left" = Uninstall.exe ] || fail "the silent uninstall returned leaving: $left"
        [ "$(uninstaller_copies)" = "$copies_before" ] ||
            fail "the silent uninstall left a copy in Temp: $(uninstaller_copies)"
        without_clock_right wineserver -w
        rm "$unix/Uninstall.exe"
        rmdir "$unix"
    else
        # As Apps (Add or Remove Programs) runs it, silently: it hands over to a copy of itself
        # in Temp and returns at once.
        run "$folder\\Uninstall.exe" /S
    fi
    check_removed "$folder"
    echo "installed into $folder and removed"
done

# While Chronex runs: its window found, or its program file in use.
run "$setup" /S
check_installed "$default_folder"
without_clock_right wine "$default_folder\\Chronex.exe" >/dev/null 2>&1 &
chronex=$!
for _ in $(seq 1200); do
    xwininfo -name "Chronex v1.08" >/dev/null 2>&1 && break
    kill -0 "$chronex" 2>/dev/null || fail "the installed Chronex.exe ended at start"
    sleep 0.1
done
xwininfo -name "Chronex v1.08" >/dev/null 2>&1 || fail "the installed Chronex.exe showed no window"
for step in setup uninstall; do
    status=0
    if [ $step = setup ]; then
        without_clock_right wine "$setup" /S || status=$?
    else
        quiet_uninstall "$default_folder" || status=$?
    fi
    [ $status -eq 2 ] || fail "the silent $step while Chronex runs ended with status $status, not 2"
    kill -0 "$chronex" 2>/dev/null || fail "Chronex no longer runs after the silent $step"
done
# Ends Chronex and the processes Wine started beside it (its desktop's); runs on the prefix take
# turns, so all of them are this run's.
kill "$chronex"
wait "$chronex" 2>/dev/null || true
chronex=""
without_clock_right wineserver -k 2>/dev/null || true
without_clock_right wineserver -w
check_installed "$default_folder"
echo "a silent setup and uninstall while Chronex runs changed nothing (status 2)"

