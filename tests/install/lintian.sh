#!/usr/bin/env bash
# The Debian package as lintian sees it: no tag at all, down to pedantic and experimental ones,
# but those its overrides name (the status text's spelling quoted in the manual pages, and the
# TLS module's unfortified calls), each override used and none unused. Then the programs in it,
# hardened as Debian hardens its own: position-independent, relocations read-only and bound at
# start-up, the stack protector and fortified C library calls; and on x86 every object file of
# the build made with control-flow protection (the linked programs cannot show it: Debian's C
# start-up files lack the mark). The package is built here, in a directory of this test's own.
# Usage: lintian.sh BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/common.sh"
build=$1
needs lintian lintian
needs readelf binutils
needs dpkg-shlibdeps dpkg-dev
needs file file

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
deb=$(build_deb "$build" "$tmp/out")

# Every tag down to pedantic, with the overrides shown (O:) and their own checks (I:).
report=$(lintian --display-level '>=pedantic' --display-experimental --show-overrides \
    --no-tag-display-limit "$deb" 2>"$tmp/lintian.err") ||
    fail "lintian failed: $(cat "$tmp/lintian.err") $report"
bad=$(grep -E '^[A-Z]: ' <<<"$report" | grep -vE '^[ON]: ' || true)
[ -z "$bad" ] || fail "lintian reports tags beyond the overridden ones: $bad"
bad=$(grep -E ': (unused-override|mismatched-override|malformed-override) ' <<<"$report" || true)
[ -z "$bad" ] || fail "the lintian overrides do not fit the package: $bad"
overridden=$(grep '^O: ' <<<"$report" |
    sed -E 's/^O: chronex: ([a-z-]+) .*\[([^]:]*)(:[0-9]+)?\]$/\1 \2/' | sort -u)
expected=$({
    for p in Chronex chronex-sync; do
        echo "typo-in-manual-page usr/share/man/man1/$p.1.gz"
    done
} | sort)
[ "$overridden" = "$expected" ] || fail "overridden: '$overridden', expected: '$expected'"

dpkg-deb -x "$deb" "$tmp/root"
for p in bin/Chronex bin/chronex-sync libexec/chronex/chronex-clock-keeper; do
    program=$tmp/root/usr/$p
    readelf -hW "$program" | grep -q 'Type: *DYN ' || fail "$p is not position-independent"
    dynamic=$(readelf -dW "$program")
    grep -qE '\(FLAGS_1\) +Flags:.* PIE' <<<"$dynamic" || fail "$p is not marked PIE: $dynamic"
    grep -qE '\(FLAGS\) +.*BIND_NOW' <<<"$dynamic" || fail "$p is not bound at start-up"
    readelf -lW "$program" | grep -q GNU_RELRO || fail "$p has no read-only relocations"
    symbols=$(readelf --dyn-syms -W "$program")
    grep -qw __stack_chk_fail <<<"$symbols" || fail "$p has no stack protector"
    grep -qE '__[a-z]+_chk\b' <<<"$symbols" || fail "$p calls no fortified function"
done
# The TLS module, which the programs load: bound at loading, read-only relocations, and a stack
# protector.
# Each listing read whole before it is searched: grep -q ends at the first match, and under
# pipefail the listing cut off by it would count as a failure.
module=$tmp/root/usr/$nts_module
dynamic=$(readelf -dW "$module")
grep -qE '\(FLAGS\) +.*BIND_NOW' <<<"$dynamic" || fail "the module is not bound at loading"
readelf -lW "$module" | grep -q GNU_RELRO || fail "the module has no read-only relocations"
symbols=$(readelf --dyn-syms -W "$module")
grep -qw __stack_chk_fail <<<"$symbols" || fail "the module has no stack protector"
# Control-flow protection is an x86 mark, on each object file the build compiles now (as its
# compilation database lists them: older ones may lie about).
if readelf -hW "$tmp/root/usr/bin/Chronex" | grep -q 'Machine: *Advanced Micro Devices X86-64'; then
    objects=$(awk -F'"' '
        $2 == "directory" { dir = $4 }
        $2 == "command" && match($0, / -o [^ ]+ -c /) { print dir "/" substr($0, RSTART + 4, RLENGTH - 8) }
        ' "$build/compile_commands.json")
    [ -n "$objects" ] || fail "no object files in $build/compile_commands.json"
    for o in $objects; do
        readelf -nW "$o" | grep -q 'x86 feature: IBT, SHSTK' ||
            fail "$o is not built with control-flow protection"
    done
fi
echo "lintian: no tag beyond the overridden ones; programs hardened"
