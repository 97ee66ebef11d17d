#!/usr/bin/env bash
# Either installer refuses to install beside the other's Chronex, under Wine: with the
# package's Chronex installed (msiexec /i), the setup program ends silently (/S) with status 3
# and, run as a user does, with a message box naming the package; with the setup program's
# Chronex installed, the package ends with 1603 (ERROR_INSTALL_FAILURE) silently (/qn) and
# with the launch condition's message box naming the setup program. Neither changes anything:
# one "Chronex" in the Uninstall keys, the same files, shortcut and entry. Each Chronex is
# then removed by its own uninstaller, and nothing of either is left.
#
# Runs in a network namespace of its own (tests/wine/in-private-network), on an X server of its
# own (tests/support/with-display), with a wineserver of its own and without CAP_SYS_TIME, in
# the Wine prefix the other tests use, which it leaves as it found it.
# Usage: either_installer.sh SETUP.exe PACKAGE.msi Chronex.exe chronex-sync.exe message_box.exe
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
display=yes
source "$here/isolated.sh"
setup=$(realpath "$1") package=$(realpath "$2") gui=$3 cli=$4 message_box=$(realpath "$5")

name=either_installer
source "$here/wine_prefix.sh"

folder='C:\Program Files\Chronex'
unix=$(unix_path "$folder")
product=$(msiinfo export "$package" Property | tr -d '\r' |
    awk -F '\t' '$1 == "ProductCode" { print $2 }')
[ -n "$product" ] || fail "no ProductCode in $package"
# Wine's drive Z: is the root of the file system.
windows() { echo "Z:${1//\//\\}"; }
# The keys as the registry file writes them: the setup program's entry, the package's and its
# shortcut's key path. Wine 8 puts the package's shortcut in the installing user's Start menu.
setup_key='Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Chronex'
package_key="Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\$product"
shortcut_key='Software\\Chronex'
user_shortcut=$(echo "$drive_c"/users/*/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs)/Chronex.lnk
batch=$drive_c/chronex-either.bat

clean_up() {
    without_clock_right wineserver -k 2>/dev/null || true
    if has_key "$package_key"; then
        without_clock_right wine msiexec /x "$(windows "$package")" /qn || true
        without_clock_right wineserver -w
    fi
    rm -rf "$unix" "$shortcut" "$user_shortcut" "$drive_c/windows/Installer/$product" "$batch"
    remove_registry "$setup_key" "$package_key" "$shortcut_key"
}

# The entries in Apps named "Chronex": the keys right under either view's Uninstall key.
chronex_entries() {
    [ -f "$registry" ] || return 0
    awk '/^\[/ { key = ""; if ($1 ~ /^\[Software\\\\(Wow6432Node\\\\)?Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\[^\\]*\]$/) key = $1 }
         key != "" && $0 == "\"DisplayName\"=\"Chronex\"" { print key }' "$registry"
}

# What an installer may change: the entries and their values, the files and shortcuts.
state() {
    local key
    for key in $(chronex_entries); do
        key=${key#[}
        echo "$key"
        registry_values "${key%]}" | sort
    done
    (cd "$drive_c" && find "${unix#"$drive_c"/}" "${shortcut#"$drive_c"/}" \
        "${user_shortcut#"$drive_c"/}" -type f -exec md5sum {} + 2>/dev/null | sort) || true
}

# The program's status in full (a Unix exit status keeps its last 8 bits), through cmd.exe.
status_of() {
    printf '@%s\r\n@echo status %%ERRORLEVEL%%\r\n' "$1" >"$batch"
    without_clock_right wine cmd /c 'C:\chronex-either.bat' | tr -d '\r' |
        sed -n 's/^status //p'
    without_clock_right wineserver -w
    rm -f "$batch"
}

# Runs COMMAND LINE as a user does, expecting a message box that shows TEXT and the status
# STATUS once its button is pressed.
expect_box() {
    local text=$1 line=$2 expected=$3 shown
    shown=$(without_clock_right wine "$(windows "$message_box")" "$text" "$line" | tr -d '\r') ||
        fail "$line showed no message box with \"$text\""
    without_clock_right wineserver -w
    grep -qxF "status $expected" <<<"$shown" ||
        fail "$line ended otherwise than with status $expected after its box: $shown"
    echo "$line showed: $(grep -F "$text" <<<"$shown" | sed 's/^shown: //')"
}

expect_one_entry() {
    local entries
    entries=$(chronex_entries)
    [ "$entries" = "[$1]" ] || fail "the entries named Chronex are: ${entries:-none}, not [$1]"
}

expect_nothing_left() {
    [ ! -e "$unix" ] || fail "$folder is still there, holding: $(ls -A "$unix")"
    [ ! -e "$shortcut" ] && [ ! -e "$user_shortcut" ] || fail "a Start-menu shortcut is left"
    [ -z "$(chronex_entries)" ] || fail "entries named Chronex are left: $(chronex_entries)"
    ! has_key "$shortcut_key" || fail "the package's registry key is left"
    [ ! -e "$drive_c/windows/Installer/$product" ] || fail "the package's icon folder is left"
}

[ ! -e "$unix" ] && [ -z "$(chronex_entries)" ] || fail "Chronex is installed already"
trap clean_up EXIT

# The package first, then the setup program.
run msiexec /i "$(windows "$package")" /qn
expect_one_entry "$package_key"
before=$(state)
status=0
without_clock_right wine "$setup" /S || status=$?
without_clock_right wineserver -w
[ $status -eq 3 ] || fail "the silent setup beside the package's Chronex ended with $status, not 3"
[ "$(state)" = "$before" ] || fail "the silent setup changed: $(diff <(echo "$before") <(state))"
expect_box "Windows Installer package" "$(windows "$setup")" 3
[ "$(state)" = "$before" ] || fail "the setup changed: $(diff <(echo "$before") <(state))"
cmp "$gui" "$unix/Chronex.exe" && cmp "$cli" "$unix/chronex-sync.exe" ||
    fail "the package's programs are not the shipped ones"
echo "the setup program refused the package's Chronex (status 3) and changed nothing"
run msiexec /x "$(windows "$package")" /qn
expect_nothing_left
echo "the package's Chronex removed by msiexec /x, all of it"

# The setup program first, then the package.
run "$setup" /S
expect_one_entry "$setup_key"
before=$(state)
status=$(status_of "msiexec /i $(windows "$package") /qn")
[ "$status" = 1603 ] || fail "the silent package beside the setup's Chronex ended with $status"
[ "$(state)" = "$before" ] || fail "the silent package changed: $(diff <(echo "$before") <(state))"
expect_box "setup program" "msiexec /i $(windows "$package")" 1603
[ "$(state)" = "$before" ] || fail "the package changed: $(diff <(echo "$before") <(state))"
echo "the package refused the setup program's Chronex (status 1603) and changed nothing"
# The entry's QuietUninstallString, in place; then the uninstaller and the folder, its
# caller's to delete.
[ "$(status_of "\"$folder\\Uninstall.exe\" /S _?=$folder")" = 0 ] || fail "the uninstall failed"
rm "$unix/Uninstall.exe"
rmdir "$unix"
expect_nothing_left
echo "the setup program's Chronex removed by its uninstaller, all of it"
