#!/usr/bin/env bash
# qn2 links no Qt; its drawing commands are listed in its help and run in qn2-draw beside it.
#   qn2_split_test.sh QN2 [QN2-DRAW]
set -euo pipefail
qn2="$1"
draw="${2:-}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

qt="$(ldd "$qn2" | grep -i 'libQt\|qcustomplot\|libicu' || true)"
[ -z "$qt" ] || fail "qn2 loads GUI libraries: $qt"

help="$("$qn2" --help)"
for cmd in info vod average integral despike export retrieve program simulator plot; do
    grep -qE "^ +$cmd( |$)" <<<"$help" || fail "qn2 --help does not list $cmd"
done

# Without qn2-draw beside it, a drawing command fails with a clear line; others still work.
cp "$qn2" "$work/qn2"
rc=0; err="$("$work/qn2" plot x.qn2 --output x.png 2>&1)" || rc=$?
[ "$rc" = 1 ] || fail "plot without qn2-draw gives $rc"
grep -q "plot needs $work/qn2-draw" <<<"$err" || fail "unclear failure: $err"
"$work/qn2" --help >/dev/null || fail "qn2 --help needs qn2-draw"

if [ -n "$draw" ]; then
    # The drawing command's own help, reached through qn2, names it as a qn2 command.
    help="$("$qn2" plot --help)" || fail "qn2 plot --help fails"
    grep -q -- "--output" <<<"$help" || fail "qn2 plot --help lacks its options: $help"
    grep -q "qn2 plot" <<<"$help" || fail "qn2 plot --help does not say qn2 plot: $help"
    # Arguments reach qn2-draw unchanged, spaces and all; its exit codes come back.
    rc=0; err="$("$qn2" plot "$work/no such set.qn2" --output "$work/a b.png" 2>&1)" || rc=$?
    [ "$rc" = 1 ] || fail "plot of a missing set gives $rc"
    grep -q "no such set.qn2" <<<"$err" || fail "the set's name was not passed whole: $err"
    rc=0; "$qn2" plot "$work/x.qn2" --output "$work/x.gif" 2>/dev/null || rc=$?
    [ "$rc" = 2 ] || fail "bad usage of plot gives $rc"
    # Every command qn2-draw has is one qn2 lists.
    for cmd in $("$draw" --help | awk '/^Subcommands:/{s=1;next} s&&NF{print $1}'); do
        grep -qE "^ +$cmd( |$)" <<<"$("$qn2" --help)" || fail "qn2 --help does not list $cmd"
    done
fi
echo "qn2 split: all checks passed"
