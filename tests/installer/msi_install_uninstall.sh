#!/usr/bin/env bash
# Installs Chronex's Windows Installer package under Wine as a deployment tool would
# (msiexec /i PACKAGE /qn), checks the programs, the Start-menu shortcut and the entry in Apps,
# removes it (msiexec /x PACKAGE /qn) and checks that nothing of it is left. The programs
# installed are the shipped ones (Chronex.exe and chronex-sync.exe, without debug sections), and
# the entry says the publisher and version of Chronex.exe's version record.
#
# Runs in a network namespace of its own (tests/wine/in-private-network), with a wineserver of
# its own and without CAP_SYS_TIME, in the Wine prefix the other tests use, which it leaves as it
# found it.
# Usage: msi_install_uninstall.sh PACKAGE.msi Chronex.exe chronex-sync.exe
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
display=no
source "$here/isolated.sh"
package=$(realpath "$1") gui=$2 cli=$3

name=msi_install_uninstall
source "$here/wine_prefix.sh"

folder='C:\Program Files\Chronex'
unix=$(unix_path "$folder")
product=$(msiinfo export "$package" Property | tr -d '\r' | awk -F '\t' '$1 == "ProductCode" { print $2 }')
[ -n "$product" ] || fail "no ProductCode in $package"
# The keys as the registry file writes them: the entry in Apps, and the shortcut's key path.
# Windows puts a per-machine package's shortcut in the Start menu of all users; Wine 8 puts it
# in the installing user's, which is checked instead (the package's ALLUSERS is checked by
# check-installer-files).
user_shortcut=$(echo "$drive_c"/users/*/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs)/Chronex.lnk
[ ! -e "$user_shortcut" ] || fail "a Start-menu shortcut of the user's is there already"
entry_key="Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\$product"
shortcut_key='Software\\Chronex'
# Wine's drive Z: is the root of the file system.
windows_package="Z:${package//\//\\}"

clean_up() {
    if has_key "$entry_key"; then
        without_clock_right wine msiexec /x "$windows_package" /qn || true
        without_clock_right wineserver -w
    fi
    rm -rf "$unix" "$shortcut" "$user_shortcut" "$drive_c/windows/Installer/$product"
    remove_registry "$entry_key" "$shortcut_key"
}
trap clean_up EXIT
! has_key "$entry_key" || fail "the package is installed already"

run msiexec /i "$windows_package" /qn
cmp "$gui" "$unix/Chronex.exe" || fail "$folder\\Chronex.exe is not the program built"
cmp "$cli" "$unix/chronex-sync.exe" || fail "$folder\\chronex-sync.exe is not the program built"
if [ ! -f "$shortcut" ] && [ -f "$user_shortcut" ]; then
    echo "the shortcut is in the user's Start menu, as Wine puts it"
    shortcut=$user_shortcut
fi
[ -f "$shortcut" ] || fail "no Start-menu shortcut"
grep -qaF "$folder\\Chronex.exe" "$shortcut" ||
    fail "the Start-menu shortcut does not lead to $folder\\Chronex.exe"
entry=$(registry_values "$entry_key")
grep -qxF '"DisplayName"="Chronex"' <<<"$entry" || fail "no entry in Apps; it holds: $entry"
check_publisher_and_version "$entry" "$unix/Chronex.exe"
check_shipped_programs "$folder"
# The entry's icon (ARPPRODUCTICON), which Windows Installer keeps in the product's folder of
# its own.
icon="$drive_c/windows/Installer/$product/chronex.ico"
[ -f "$icon" ] || fail "no icon for the entry in Apps ($icon)"
echo "installed by msiexec /i into $folder, with the shortcut and the entry in Apps"

run msiexec /x "$windows_package" /qn
[ ! -e "$unix" ] || fail "$folder is still there, holding: $(ls -A "$unix")"
[ ! -e "$shortcut" ] || fail "the Start-menu shortcut is still there"
! has_key "$entry_key" || fail "the entry in Apps is still there"
! has_key "$shortcut_key" || fail "the shortcut's registry key is still there"
[ ! -e "$icon" ] || fail "the entry's icon is still there"
echo "removed by msiexec /x, all of it"
