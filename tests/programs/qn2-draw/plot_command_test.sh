#!/usr/bin/env bash
# qn2 plot without a display: pictures of the channel graph and of a sub-graph with its
# annotations, and the command's refusals.
#   plot_command_test.sh QN2 QN2_MAKESET
set -euo pipefail
qn2="$1"
makeset="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_DOCUMENTS_DIR="$work/docs"
unset DISPLAY WAYLAND_DISPLAY
fail() { echo "FAIL: $*" >&2; exit 1; }

"$makeset" "$work" Plot --segment 6:6500 --quiet
set="$work/Plot.qn2"

# PNG width and height are the big-endian words at bytes 16 and 20.
"$qn2" plot "$set" --output "$work/c.png" --width 640 --height 480
[ "$(head -c 8 "$work/c.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "not a PNG"
[ "$(od -An -tu1 -j16 -N8 "$work/c.png" | tr -s ' ' | sed 's/^ //')" = "0 0 2 128 0 0 1 224" ] ||
    fail "PNG is not 640 x 480"
"$qn2" plot "$set" --from 0.5 --to 2.5 --output "$work/c.jpg"
[ "$(head -c 3 "$work/c.jpg" | od -An -tx1 | tr -d ' \n')" = "ffd8ff" ] || fail "not a JPEG"
"$qn2" plot "$set" --output "$work/c.pdf"
[ "$(head -c 5 "$work/c.pdf")" = "%PDF-" ] || fail "not a PDF"

# A sub-graph shows its own title and the annotations of its plot file.
python3 - "$set" <<'PY'
import re, sys
p = sys.argv[1]
text = open(p, newline="").read()
text = re.sub(r"NrEventGraphs=[^\r\n]*\r?\n", "", text)
text = text.replace("[settings]\r\n", "[settings]\r\nNrEventGraphs=1\r\n", 1)
text += "[Event1]\r\nStartTimeInMilliSec=1\r\nEndTimeMilliSec=2\r\nEventTitle=Column\r\n"
open(p, "w", newline="").write(text)
PY
printf '[chart]\r\nMainTitle=Sub-graph title\r\nXAxisTitle=Time (ms)\r\nYAxisTitle=Distance (m)\r\nShowAnnotations=T\r\nNrAnnotations=1\r\n[Annotation1]\r\nType=0\r\nX=1.5\r\nY=3\r\nText=VOD = 6500.0 m/s\r\nColour=0\r\n' \
    > "$work/Plot.plot001"
"$qn2" plot "$set" --graph 2 --output "$work/s.svg"
grep -q "Sub-graph title" "$work/s.svg" || fail "the sub-graph's title is missing"
grep -q "VOD = 6500.0 m/s" "$work/s.svg" || fail "the sub-graph's annotation is missing"

# Refusals and their exit codes.
rc=0; "$qn2" plot "$set" --output "$work/x.gif" 2>/dev/null || rc=$?
[ "$rc" = 2 ] || fail "an unknown picture format gives $rc"
rc=0; "$qn2" plot "$set" --from 1 --output "$work/x.png" 2>/dev/null || rc=$?
[ "$rc" = 2 ] || fail "--from without --to gives $rc"
rc=0; "$qn2" plot "$set" --graph 9 --output "$work/x.png" 2>/dev/null || rc=$?
[ "$rc" = 1 ] || fail "a missing graph gives $rc"
rc=0; "$qn2" plot "$work/absent.qn2" --output "$work/x.png" 2>/dev/null || rc=$?
[ "$rc" = 1 ] || fail "a missing data set gives $rc"
[ ! -e "$work/x.png" ] || fail "a refused plot wrote a file"
echo "qn2 plot: all checks passed"
