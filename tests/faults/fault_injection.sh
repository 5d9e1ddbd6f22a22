#!/usr/bin/env bash
# Fault injection on the qn2 tool: kill -9 in the middle of despikes, exports and copies (plain,
# compressing, expanding), two despikes at once on two sub-graphs of one set, three compressing
# and three expanding copies at once, and copies taken while a despike runs. Prints figures and
# fails when a kill left a set that does not open, a file half-written under its final name, a
# counter that disagrees with its point file after the next edit, a lost update between
# concurrent edits, a copy that reports success but holds other samples than its source's, a
# copy holding a state between two edits, or a compression program that outlived its caller.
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
# ---- Copies. Three sets of different VODs, each also compressed once.
"$makeset" "$work/sets" a --quiet --noise 1 --segment 6:5100 >/dev/null
"$makeset" "$work/sets" b --quiet --noise 2 --segment 6:6100 >/dev/null
"$makeset" "$work/sets" c --quiet --noise 3 --segment 6:7100 >/dev/null
for s in a b c; do
    "$qn2" copy "$work/sets/$s.qn2" --to "$work/sets" --name "${s}z" --compress >/dev/null ||
        fail "could not compress set $s"
done
expanded_equal() { # compressed set $1 expands to the raw data file $2
    rm -rf "$work/x" && mkdir -p "$work/x"
    "$qn2" copy "$1" --to "$work/x" --name x >/dev/null 2>&1 && cmp -s "$work/x/x.raw" "$2"
}

# ---- Three compressing copies at once, then three expanding copies at once.
mixed=0 refused=0 copies=0
for i in $(seq 1 "$rounds"); do
    rm -rf "$work/cc" && mkdir -p "$work/cc"
    pids=()
    for s in a b c; do
        "$qn2" copy "$work/sets/$s.qn2" --to "$work/cc" --name "$s" --compress >/dev/null 2>&1 &
        pids+=($!)
    done
    for s in a b c; do
        "$qn2" copy "$work/sets/${s}z.qn2" --to "$work/cc" --name "${s}e" >/dev/null 2>&1 &
        pids+=($!)
    done
    k=0
    for s in a b c a b c; do
        wait "${pids[$k]}"
        rc=$?
        name=$([ "$k" -lt 3 ] && echo "$s" || echo "${s}e")
        k=$((k + 1))
        copies=$((copies + 1))
        if [ "$rc" -ne 0 ]; then
            refused=$((refused + 1))
            continue
        fi
        if [ "$name" = "$s" ]; then
            expanded_equal "$work/cc/$s.qn2" "$work/sets/$s.raw" && continue
        else
            cmp -s "$work/cc/$name.raw" "$work/sets/$s.raw" && continue
        fi
        mixed=$((mixed + 1))
        fail "concurrent conversion round $i: copy $name reported success without the samples of $s"
    done
done
echo "concurrent conversions: $copies copies in $rounds rounds of three compressing and three expanding at once, $refused reported failure, $mixed reported success with other samples"

# ---- A copy while a despike runs: the copy holds the state before or after it, never between.
torn=0 before=0 after=0
for i in $(seq 1 "$rounds"); do
    fresh "$work/d"
    rm -rf "$work/dc" && mkdir -p "$work/dc"
    # Either may start first.
    if [ $((i % 2)) -eq 0 ]; then
        "$qn2" despike "$work/d/shot.qn2" --graph 2 >/dev/null 2>&1 &
        a=$!
        sleep "0.0$((RANDOM % 60 + 5))"
        "$qn2" copy "$work/d/shot.qn2" --to "$work/dc" --name copy >/dev/null 2>&1
        rc=$?
    else
        "$qn2" copy "$work/d/shot.qn2" --to "$work/dc" --name copy >/dev/null 2>&1 &
        c=$!
        sleep "0.0$((RANDOM % 30))"
        "$qn2" despike "$work/d/shot.qn2" --graph 2 >/dev/null 2>&1 &
        a=$!
        wait "$c"
        rc=$?
    fi
    wait "$a"
    if [ "$rc" -ne 0 ]; then
        fail "despike round $i: the copy failed"
        continue
    fi
    infile=$(in_file "$work/dc/copy.qn2" 2)
    count=$(counter "$work/dc/copy.qn2" Event1)
    if [ "$infile" = 0 ] && [ "$count" = 0 ]; then
        before=$((before + 1))
    elif [ "$infile" = "$ref2" ] && [ "$count" = "$ref2" ]; then
        after=$((after + 1))
    else
        torn=$((torn + 1))
        fail "despike round $i: the copy holds $infile moved points in its files and Moved=$count, expected 0 or $ref2"
    fi
done
echo "copy during despike: $rounds rounds, $before copies of the state before, $after of the state after, $torn torn"

# ---- kill -9 during plain, compressing and expanding copies.
config="$XDG_DOCUMENTS_DIR/Zandor/zandor_stn.ini"
orphans() { # compression programs still running on this run's exchange
    local n=0 p
    for p in /proc/[0-9]*; do
        tr '\0' ' ' 2>/dev/null <"$p/cmdline" | grep -qF "expandv $config" && n=$((n + 1))
    done
    echo "$n"
}
for kind in plain compressing expanding; do
    case "$kind" in
    # The kill comes within limit ms of the start.
    plain) source="$work/ref/shot.qn2" samples="$work/ref/shot.raw" args=() limit=60 ;;
    compressing) source="$work/ref/shot.qn2" samples="$work/ref/shot.raw" args=(--compress) limit=250 ;;
    expanding) source="$work/sets/bz.qn2" samples="$work/sets/b.raw" args=() limit=120 ;;
    esac
    nothing=0 whole=0 partial=0 wrong=0 left=0 orphaned=0 blocked=0
    for i in $(seq 1 "$rounds"); do
        rm -rf "$work/kc" && mkdir -p "$work/kc"
        "$qn2" copy "$source" --to "$work/kc" --name k "${args[@]}" >/dev/null 2>&1 &
        pid=$!
        sleep "0.$(printf '%03d' $((RANDOM % limit + 1)))"
        kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        for _ in $(seq 1 100); do
            [ "$(orphans)" -eq 0 ] && break
            sleep 0.05
        done
        if [ "$(orphans)" -ne 0 ]; then
            orphaned=$((orphaned + 1))
            fail "$kind copy round $i: a compression program outlived its caller"
        fi
        names=$(cd "$work/kc" && ls -A | grep -E '^k(\.|$)' | sort | tr '\n' ' ')
        ls -A "$work/kc" | grep -q '^\.qn2-copy-' && left=$((left + 1))
        if [ -z "$names" ]; then
            nothing=$((nothing + 1))
        elif [ ! -e "$work/kc/k.qn2" ]; then
            partial=$((partial + 1))
            fail "$kind copy round $i: files without their set file under the final names: $names"
        else
            ok=1
            "$qn2" info "$work/kc/k.qn2" >/dev/null 2>&1 || ok=0
            if [ "$kind" = compressing ]; then
                expanded_equal "$work/kc/k.qn2" "$samples" || ok=0
            else
                cmp -s "$work/kc/k.raw" "$samples" || ok=0
            fi
            if [ "$ok" -eq 1 ]; then
                whole=$((whole + 1))
            else
                wrong=$((wrong + 1))
                fail "$kind copy round $i: the set under the final names does not open or holds other samples ($names)"
            fi
        fi
        # What the kill left must not block the name: a whole copy goes first; files without
        # their set are the next copy's to take back.
        [ -e "$work/kc/k.qn2" ] && rm -f "$work/kc"/k "$work/kc"/k.*
        "$qn2" copy "$source" --to "$work/kc" --name k "${args[@]}" >/dev/null 2>&1 || {
            blocked=$((blocked + 1))
            fail "$kind copy round $i: the next copy of the name failed"
        }
        ls -A "$work/kc" | grep -q '^\.qn2-copy-' && fail "$kind copy round $i: the next copy left its staging folder"
    done
    echo "kill -9 during $kind copies: $rounds rounds, $nothing left nothing under the final names, $whole a whole set, $partial files without their set, $wrong a set that does not open or holds other samples, $left left a hidden staging folder (removed by the next copy: $((rounds - blocked)) of $rounds next copies succeeded), $orphaned orphaned compression programs"
done
echo "fault injection: $failures failures"
[ "$failures" -eq 0 ]
