#!/usr/bin/env bash
# The desktop entry's StartupWMClass is the class of the dialog's window under X11, so that a
# dock shows the running window as the entry. The built Chronex, started without the right to
# set the clock on a private X server (Xvfb), is asked nothing: its window's WM_CLASS is read.
# Usage: window_class.sh BUILD_DIR APP_ID
set -euo pipefail
source "$(dirname "$0")/common.sh"
build=$1 id=$2
needs Xvfb xvfb
needs xwininfo x11-utils
needs xprop x11-utils
needs capsh libcap2-bin

wm_class=$(sed -n 's/^StartupWMClass=//p' "$build/generated/$id.desktop")
[ -n "$wm_class" ] || fail "the desktop entry has no StartupWMClass"

# On a private X server: the script runs again inside tests/support/with-display.
if [ "${CHRONEX_WINDOW_CLASS_DISPLAY:-}" != "${DISPLAY:-none}" ]; then
    exec "$(dirname "$0")/../support/with-display" --screen 800x600x24 bash -c \
        'CHRONEX_WINDOW_CLASS_DISPLAY=$DISPLAY exec bash "$0" "$@"' "$0" "$@"
fi

tmp=$(mktemp -d)
program=
cleanup() {
    [ -z "$program" ] || kill "$program" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT

QT_QPA_PLATFORM=xcb capsh --drop=cap_sys_time -- -c 'exec "$0"' "$build/Chronex" \
    >"$tmp/chronex.log" 2>&1 &
program=$!

# The top-level windows that have a class: the dialog's, once it is shown. A sanitizer build
# on a loaded machine takes many seconds to show it.
classes=
end=$((SECONDS + 90))
while [ $SECONDS -lt $end ] && kill -0 "$program" 2>/dev/null; do
    for window in $(xwininfo -root -children 2>/dev/null | awk '/^ +0x/ { print $1 }'); do
        class=$(xprop -id "$window" WM_CLASS 2>/dev/null | sed -n 's/^WM_CLASS(STRING) = //p')
        [ -z "$class" ] || classes+="$class"$'\n'
    done
    [ -z "$classes" ] || break
    sleep 0.1
done
[ -n "$classes" ] || fail "no window with a class appeared: $(cat "$tmp/chronex.log")"
# WM_CLASS is the instance and then the class; StartupWMClass names the class.
while read -r class; do
    [ -z "$class" ] || [ "$(sed -E 's/^"[^"]*", "(.*)"$/\1/' <<<"$class")" = "$wm_class" ] ||
        fail "a window's WM_CLASS is $class, the desktop entry's StartupWMClass $wm_class"
done <<<"$classes"
echo "window class: $(head -n1 <<<"$classes") matches StartupWMClass=$wm_class"
