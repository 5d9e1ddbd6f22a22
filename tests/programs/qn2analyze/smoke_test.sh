#!/usr/bin/env bash
# End to end under an X server without a window manager (run through xvfb-run, screen
# 1280x900): the program opens a data set of known VOD from its command line, the user zooms
# into the detonation twice, clicks two data points and chooses them as Point 1 and Point 2 in
# the points box, presses "LR VOD", saves the view as a sub-graph (whose plot file then holds
# the label drawn), exports it as a JPEG picture and leaves; the program is started again and
# shows the sub-graph.
#   smoke_test.sh QN2ANALYZE QN2_MAKESET QN2 [SCREENSHOT_FOLDER]
set -euo pipefail
app="$1"
makeset="$2"
qn2="$3"
shots="${4:-}"
work="$(mktemp -d)"
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
. "$(dirname "$0")/../../support/xwindows.sh"
export HOME="$work" XDG_DOCUMENTS_DIR="$work/docs" XDG_CONFIG_HOME="$work/config"
fail() {
    echo "FAIL: $*" >&2
    shot failure || true
    exit 1
}
shot() { [ -z "$shots" ] || import -window root "$shots/smoke_$1.png"; }
now_ms() { date +%s%3N; }

click() { xdotool mousemove "$1" "$2" click 1; sleep 0.4; }
drag() {
    xdotool mousemove "$1" "$2" mousedown 1 mousemove $((($1 + $3) / 2)) $((($2 + $4) / 2)) \
        mousemove "$3" "$4" mouseup 1
    sleep 0.8
}
# Whether a window of that name shows up within about a second; prints its id.
appears() {
    local id=""
    for _ in $(seq 1 12); do
        id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1 || true)"
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}
# The box is given the keyboard as a window manager would on a click.
box_keys() {
    xdotool windowfocus --sync "$ptsbox"
    sleep 0.1
    xdotool key "$@"
}
# Clicks in a column of the chart, from where the front is expected outwards, until a click
# lands on a data point: the box's keys (Alt+1, Alt+2 ...) then show no "Message" (a miss says
# that no point, or the same point again, was clicked).
pick_point() {
    local x="$1" expected="$2" keys="$3" d y msg
    for d in 0 12 -12 24 -24 36 -36 48 -48 60 -60 72 -72 84 -84 96 -96 108 -108 120 -120; do
        y=$((expected + d))
        xdotool mousemove "$x" "$y" click 1
        sleep 0.15
        box_keys $keys
        if msg="$(appears '^  Message$')"; then
            key_in "$msg" Return
            sleep 0.2
        else
            return 0
        fi
    done
    return 1
}

data="$("$app" --data-folder)"
"$makeset" "$data" Smoke --quiet --comment "Smoke test: 5200 m/s booster, 6100 m/s column"
set="$data/Smoke.qn2"

start=$(now_ms)
"$app" "$set" &
pid=$!
box="$(wait_window 'Message')" || fail "the data set did not open"
echo "from start to the drawn channel graph: $(($(now_ms) - start)) ms"
shot opened
key_in "$box" Return
sleep 0.5

# Two drag zooms into the detonation at about 1 ms.
click 400 300
xdotool key ctrl+z
drag 272 120 290 590
xdotool key ctrl+z
drag 370 140 470 585
shot zoomed

# Show Data Value (the fifth of the palette's ten tools), a point of the rising front as Point 1,
# a later one as Point 2 (Avg then tells a new point from the same one), then LR VOD.
tools="$(wait_window '^Tools$')" || fail "no tool palette"
eval "$(xdotool getwindowgeometry --shell "$tools")"
click $((X + WIDTH / 2)) $((Y + HEIGHT * 9 / 20))
ptsbox="$(wait_window '^Current Point$')" || fail "Show Data Value opened no points box"
pick_point 360 490 alt+1 || fail "no data point found for Point 1"
pick_point 560 216 "alt+2 alt+v" || fail "no data point found for Point 2"
box_keys alt+l
sleep 0.5
shot lrvod

# Graph, Save As ...: the title proposed is replaced.
click 67 51
click 104 94
ask="$(wait_window 'New Graph Name')" || fail "Save As asked nothing"
key_in "$ask" ctrl+a
xdotool type "Smoke sub"
xdotool key Return
for _ in $(seq 1 50); do
    grep -q "EventTitle=Smoke sub" "$set" && break
    sleep 0.1
done
grep -q "EventTitle=Smoke sub" "$set" || fail "no sub-graph was saved"
shot subgraph
read -r t1 t2 < <(awk -F= '/^StartTimeInMilliSec=/{a=$2} /^EndTimeMilliSec=/{b=$2} END{print a, b}' \
    "$set" | tr -d '\r')
awk -v a="$t1" -v b="$t2" 'BEGIN{exit !(a < 1.0 && b > 2.0 && b - a < 10)}' ||
    fail "the sub-graph spans $t1 to $t2 ms, not the zoomed detonation"

# The sub-graph (the active window, one step down and right) exports a JPEG picture.
click 139 79
xdotool mousemove 211 166
sleep 0.5
xdotool mousemove 458 166 mousemove 458 210
sleep 0.3
click 458 210
box="$(wait_window 'Message')" || fail "no report of the picture"
key_in "$box" Return
jpeg="$data/Smoke_C1G02.jpg"
[ -s "$jpeg" ] || fail "no picture $jpeg"
[ "$(head -c 3 "$jpeg" | od -An -tx1 | tr -d ' \n')" = "ffd8ff" ] || fail "$jpeg is no JPEG"

# File, Exit goes back to the intro box; X leaves the program.
click 52 79
# Exit is the File menu's last item, which Up chooses in a menu just opened.
xdotool key Up Return
sleep 0.4
intro="$(wait_window 'Main Menu')" || fail "no intro box after File, Exit"
shot intro
key_in "$intro" x
wait_exit || fail "the program did not end (status $?)"
pid=""
grep -q "MainTitle=QuenloII VOD Data" "$data/Smoke.plot001" ||
    fail "the sub-graph's chart state was not kept"
# The LR VOD label went with the view into the sub-graph's plot file: a column of 5200 to
# 6100 m/s.
vod="$(tr -d '\r' <"$data/Smoke.plot001" | sed -n 's/^Text=\(-\{0,1\}[0-9.]*\) m\/s$/\1/p' | tail -1)"
[ -n "$vod" ] || fail "no LR VOD label was drawn"
awk -v v="$vod" 'BEGIN{exit !(v > 4500 && v < 6800)}' || fail "the LR VOD label reads $vod m/s"
echo "LR VOD label: $vod m/s"

# Started again from its intro box: Analyze, the data set chosen in the open-set dialog, and
# the sub-graph is back with its title.
"$qn2" info "$set" 2>/dev/null | grep -q '"Smoke sub"' || fail "qn2 info does not list the sub-graph"
"$app" &
pid=$!
intro="$(wait_window 'Main Menu')" || fail "no intro box at start"
key_in "$intro" a
dialog="$(wait_window 'Choose QuenloII file')" || fail "Analyze showed no open-set dialog"
sleep 0.5
shot openset
eval "$(xdotool getwindowgeometry --shell "$dialog")"
# The data set list and the Open button, placed by the dialog's layout.
click $((X + 510)) $((Y + 59))
click $((X + 50)) $((Y + 537))
box="$(wait_window 'Message')" || fail "the data set did not open again"
key_in "$box" Return
sleep 0.5
shot reopened
click 52 79
# Exit is the File menu's last item, which Up chooses in a menu just opened.
xdotool key Up Return
sleep 0.4
intro="$(wait_window 'Main Menu')" || fail "no intro box after reopening"
key_in "$intro" x
wait_exit || fail "the program did not end after reopening"
pid=""
echo "smoke test passed"
