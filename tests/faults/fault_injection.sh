#!/usr/bin/env bash
# Fault injection on the qn2 tool: kill -9 in the middle of despikes and exports, and two
# despikes at once on two sub-graphs of one set. Prints figures and fails when a kill left a set
# that does not open, a file half-written under its final name, a counter that disagrees with
# its point file after the next edit, or a lost update between concurrent edits.
#   tests/faults/fault_injection.sh QN2 QN2-MAKESET [ROUNDS]
# Kill timing is random, so the figures vary from run to run; it is not part of ctest.
set -uo pipefail
qn2="$1"
makeset="$2"
rounds="${3:-20}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_DOCUMENTS_DIR="$work/docs"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# A set with two sub-graphs over a noisy detonation: thousands of dips to raise in each.
"$makeset" "$work/base" shot --quiet --noise 3 --spikes 400 >/dev/null
base="$work/base/shot.qn2"
python3 - "$base" <<'PY'
import sys
p = sys.argv[1]
t = open(p, "rb").read().replace(b"[settings]\r\n", b"[settings]\r\nNrEventGraphs=2\r\n", 1)
for n in (1, 2):
    t += (f"[Event{n}]\r\nEventTitle=Part {n}\r\nEventChannelNr=1\r\n"
          f"StartTimeInMilliSec={n - 1}.0\r\nEndTimeMilliSec={n + 0.9}\r\n").encode()
open(p, "wb").write(t)
PY

fresh() { # fresh copy of the base set in folder $1
    rm -rf "$1" && mkdir -p "$1" && cp "$work/base/shot.qn2" "$work/base/shot.raw" "$1/"
}
in_file() { # the moved points of graph $2 of set $1 as its point files count them
    "$qn2" info "$1" --json | python3 -c '
import json, sys
print([x for x in json.load(sys.stdin)["graphs"] if x["number"] == int(sys.argv[1])][0]["moved"])' "$2"
}
counter() { # the "Moved" key of section $2 as the set file holds it
    python3 -c '
import sys
sec = None
for line in open(sys.argv[1], "rb").read().decode("cp1252").splitlines():
    if line.startswith("["):
        sec = line.strip("[]").lower()
    elif sec == sys.argv[2].lower() and line.lower().startswith("moved="):
        print(line.split("=", 1)[1]); break
else:
    print(0)' "$1" "$2"
}

# ---- Reference: one despike of each graph without faults.
fresh "$work/ref"
ref2=$("$qn2" despike "$work/ref/shot.qn2" --graph 2 --json | python3 -c 'import json,sys; print(json.load(sys.stdin)["moved"])')
ref3=$("$qn2" despike "$work/ref/shot.qn2" --graph 3 --json | python3 -c 'import json,sys; print(json.load(sys.stdin)["moved"])')
echo "reference: graph 2 moves $ref2 points, graph 3 moves $ref3"

# ---- kill -9 during despike, then the next despike corrects the counter.
killed=0 unreadable=0 behind=0 corrected=0 start_ns=$(date +%s%N)
for i in $(seq 1 "$rounds"); do
    fresh "$work/k"
    "$qn2" despike "$work/k/shot.qn2" --graph 2 >/dev/null 2>&1 &
    pid=$!
    sleep "0.0$((RANDOM % 90 + 5))"
    kill -9 "$pid" 2>/dev/null && killed=$((killed + 1))
    wait "$pid" 2>/dev/null
    if ! "$qn2" info "$work/k/shot.qn2" >/dev/null 2>&1; then
        unreadable=$((unreadable + 1))
        fail "round $i: the set does not open after the kill"
        continue
    fi
    infile=$(in_file "$work/k/shot.qn2" 2)
    [ "$(counter "$work/k/shot.qn2" Event1)" != "$infile" ] && behind=$((behind + 1))
    "$qn2" despike "$work/k/shot.qn2" --graph 2 >/dev/null 2>&1
    infile=$(in_file "$work/k/shot.qn2" 2)
    if [ "$(counter "$work/k/shot.qn2" Event1)" = "$infile" ] && [ "$infile" = "$ref2" ]; then
        corrected=$((corrected + 1))
    else
        fail "round $i: after the next despike Moved=$(counter "$work/k/shot.qn2" Event1), point file $infile, expected $ref2"
    fi
done
ms=$((($(date +%s%N) - start_ns) / 1000000))
echo "kill -9 during despike: $rounds rounds ($killed killed while running), $unreadable sets unreadable, $behind counters behind their point file after the kill, $corrected of $rounds right after the next despike ($ms ms)"

# ---- kill -9 during exports: nothing half-written under the final name, the leftovers go.
partial=0 leftovers=0
for i in $(seq 1 "$rounds"); do
    out="$work/exp/out$i.txt"
    mkdir -p "$work/exp"
    "$qn2" export "$work/ref/shot.qn2" --output "$out" >/dev/null 2>&1 &
    pid=$!
    sleep "0.0$((RANDOM % 60 + 5))"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    if [ -e "$out" ]; then
        lines=$(wc -l <"$out")
        [ "$lines" -ne 1048575 ] && [ "$lines" -ne 0 ] && partial=$((partial + 1)) &&
            fail "export round $i: $out holds $lines lines"
    fi
done
before=$(find "$work/exp" -name '.*.part' | wc -l)
"$qn2" export "$work/ref/shot.qn2" --from 1 --to 1.1 --output "$work/exp/last.txt" >/dev/null 2>&1
leftovers=$(find "$work/exp" -name '.*.part' | wc -l)
echo "kill -9 during export: $rounds rounds, $partial half-written files, $before temporary files left by the kills, $leftovers after the next export"
[ "$leftovers" -ne 0 ] && fail "temporary files of killed exports remain"

# ---- Two despikes at once on two sub-graphs of one set.
lost=0
for i in $(seq 1 "$rounds"); do
    fresh "$work/c"
    "$qn2" despike "$work/c/shot.qn2" --graph 2 >/dev/null 2>&1 &
    a=$!
    "$qn2" despike "$work/c/shot.qn2" --graph 3 >/dev/null 2>&1 &
    b=$!
    wait "$a"
    ra=$?
    wait "$b"
    rb=$?
    m2=$(counter "$work/c/shot.qn2" Event1)
    m3=$(counter "$work/c/shot.qn2" Event2)
    if [ "$ra" -ne 0 ] || [ "$rb" -ne 0 ] || [ "$m2" != "$ref2" ] || [ "$m3" != "$ref3" ]; then
        lost=$((lost + 1))
        fail "concurrent round $i: exits $ra $rb, Moved $m2 and $m3, expected $ref2 and $ref3"
    fi
done
echo "concurrent despikes: $rounds rounds, $lost with lost or wrong counts"
echo "fault injection: $failures failures"
[ "$failures" -eq 0 ]
