#!/usr/bin/env bash
# Install as root into a staging directory: every file of the layout; the programs and the
# clock keeper root's, mode 0755, with no capability, and nothing said beyond cmake's own
# lines; the polkit action naming the keeper where it is installed; a desktop entry and
# metainfo that validate and carry the project's version and id; icons of the sizes their
# directories name.
# Usage: staged_install.sh BUILD_DIR VERSION APP_ID
set -euo pipefail
source "$(dirname "$0")/common.sh"
build=$1 version=$2 id=$3
needs_root
needs desktop-file-validate desktop-file-utils
needs appstreamcli appstream
needs getcap libcap2-bin

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
out=$(DESTDIR=$stage cmake --install "$build" --prefix /usr 2>&1) || fail "install failed: $out"
extra=$(grep -v '^-- ' <<<"$out" || true)
[ -z "$extra" ] || fail "install said more than its usual lines: $extra"

prefix=$stage/usr
check_layout "$prefix" "$id"
for p in bin/Chronex bin/chronex-sync libexec/chronex/chronex-clock-keeper; do
    check_no_right "$prefix/$p"
done
action=$prefix/share/polkit-1/actions/$id.policy
grep -qF "<action id=\"$id.set-clock\">" "$action" || fail "$action lacks the action $id.set-clock"
grep -qF '<annotate key="org.freedesktop.policykit.exec.path">/usr/libexec/chronex/chronex-clock-keeper</annotate>' \
    "$action" || fail "$action does not name the keeper at /usr/libexec/chronex: $(cat "$action")"
grep -qF '<allow_active>auth_admin_keep</allow_active>' "$action" ||
    fail "$action does not ask the active session for an administrator's password once"

desktop=$prefix/share/applications/$id.desktop
report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"
grep -qx "X-Chronex-Version=$version" "$desktop" ||
    fail "desktop entry lacks X-Chronex-Version=$version"
grep -qx "Icon=$id" "$desktop" || fail "desktop entry lacks Icon=$id"

metainfo=$prefix/share/metainfo/$id.metainfo.xml
report=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $report"
# The tree as a whole: the metainfo's launchable is the installed desktop entry.
report=$(appstreamcli validate-tree --no-net "$stage" 2>&1) ||
    fail "appstreamcli validate-tree: $report"
grep -q "<id>$id</id>" "$metainfo" || fail "metainfo lacks <id>$id</id>"
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo lacks release $version"
# What software centres show: authenticated time, the status as it is, and a screenshot.
for said in "Authenticate with NTS" "two-line status" '<screenshot type="default">'; do
    grep -qF "$said" "$metainfo" || fail "metainfo does not say '$said'"
done

for s in $icon_sizes; do
    png=$prefix/share/icons/hicolor/${s}x${s}/apps/$id.png
    size=$(png_size "$png")
    [ "$size" = "${s}x${s}" ] || fail "$png is $size, not ${s}x${s}"
done
echo "staged install: layout, rights, desktop entry, metainfo and icons as expected"
