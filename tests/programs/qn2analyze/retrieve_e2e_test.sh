#!/usr/bin/env bash
# End to end under an X server without a window manager (run through xvfb-run): the program
# retrieves the simulated recorder's test through its retrieval window and opens it with
# Analyze; with no recorder Program reports it; a download that breaks off is reported and
# nothing is claimed as stored.
#   retrieve_e2e_test.sh QN2ANALYZE QN2
set -euo pipefail
app="$1"
qn2="$2"
work="$(mktemp -d)"
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
. "$(dirname "$0")/../../support/xwindows.sh"
export HOME="$work" XDG_DOCUMENTS_DIR="$work/docs" XDG_CONFIG_HOME="$work/config"
export QUENLO2_SIMULATOR="$work/sim" QN2_MESSAGE_LOG="$work/messages.log"
mkdir -p "$work/docs"
: >"$QN2_MESSAGE_LOG"
fail() {
    echo "FAIL: $*" >&2
    echo "messages shown:" >&2
    cat "$QN2_MESSAGE_LOG" >&2
    exit 1
}

gone_window() {
    for _ in $(seq 1 50); do
        xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    return 1
}
# Waits for a line of the message log ("title|text"), up to the given seconds.
wait_message() {
    local line="$1" seconds="${2:-15}"
    for _ in $(seq 1 $((seconds * 10))); do
        grep -qxF "$line" "$QN2_MESSAGE_LOG" && return 0
        sleep 0.1
    done
    return 1
}
# Types a name and a unit resistance into the retrieval window and chooses "Retrieve &Data";
# the reminder is answered with OK.
retrieve_as() {
    local name="$1" win
    win="$(wait_window 'Enter a New File Name')" || fail "Retrieve showed no retrieval window"
    sleep 0.5
    key_in "$win" ctrl+a
    xdotool type --delay 30 "$name"
    xdotool key alt+u
    xdotool type --delay 30 "10"
    xdotool key alt+d
    local reminder
    reminder="$(wait_window 'Reminder')" || fail "no reminder"
    key_in "$reminder" Return
}
leave() {
    local intro
    intro="$(wait_window 'Main Menu')" || fail "no intro box to leave from"
    key_in "$intro" x
    wait_exit || fail "the program did not end"
    pid=""
}

"$qn2" simulator make --vod 6100 --unit-res 10 --arrival-ms 0.1 >/dev/null
data="$("$app" --data-folder)"

# 1. Retrieve, then Analyze opens the new set; its VOD is the simulated one.
"$app" &
pid=$!
intro="$(wait_window 'Main Menu')" || fail "no intro box at start"
key_in "$intro" r
retrieve_as e2eshot
wait_message "  Message|Test fully downloaded" 30 || fail "the test was not stored"
key_in "$(wait_window 'Message')" Return
gone_window 'Enter a New File Name' || fail "the retrieval window stayed"
set="$data/e2eshot.qn2"
[ -f "$set" ] && [ "$(stat -c %s "$data/e2eshot.raw")" -eq 2097152 ] || fail "no data set $set"
grep -q "^Errors=F" "$set" || fail "the set file says the download had errors"
intro="$(wait_window 'Main Menu')" || fail "no intro box after the test was stored"
key_in "$intro" a
dialog="$(wait_window 'Choose QuenloII file')" || fail "Analyze showed no open-set dialog"
sleep 0.5
key_in "$dialog" Return
gone_window 'Choose QuenloII file' || fail "the new set was not chosen for opening"
wait_message "  Message|All graphs drawn." 30 || fail "the new set did not open"
vod="$("$qn2" vod "$set" --from 0.25 --to 0.95 --json | python3 -c 'import json,sys; print(json.load(sys.stdin)["vod"])')"
python3 -c "import sys; v=float('$vod'); sys.exit(0 if abs(v - 6100) < 0.02 * 6100 else 1)" ||
    fail "VOD of the retrieved set is $vod, not 6100 m/s"
echo "retrieved and opened: VOD $vod m/s"
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
pid=""

# 2. No recorder: Program reports it and the intro box comes back.
: >"$QN2_MESSAGE_LOG"
QUENLO2_SIMULATOR=none "$app" &
pid=$!
intro="$(wait_window 'Main Menu')" || fail "no intro box at start"
key_in "$intro" p
wait_message "  Message|Error - could not find QuenloII." || fail "no report of the missing recorder"
key_in "$(wait_window 'Message')" Return
grep -q "not available" "$QN2_MESSAGE_LOG" && fail "Program said it is not available"
leave

# 3. A download that breaks off at 40 %: reported, and nothing claimed as stored.
: >"$QN2_MESSAGE_LOG"
"$qn2" simulator fail --at 40 >/dev/null
"$app" &
pid=$!
intro="$(wait_window 'Main Menu')" || fail "no intro box at start"
key_in "$intro" r
retrieve_as broken
# The system's message, and on the next line why and which files were kept.
wait_message "  Message|Error - data not stored[nl]The download broke off at 40 %: 629146 of the \
1048576 samples were never received. Kept: $data/broken.qn2 and $data/broken.raw; the set file \
names them, leaves them out of the analysis and says the download had errors." 30 ||
    fail "the broken download was not reported with its cause"
grep -q "Test fully downloaded" "$QN2_MESSAGE_LOG" && fail "a broken download was claimed as stored"
key_in "$(wait_window 'Message')" Return
win="$(wait_window 'Enter a New File Name')" || fail "the retrieval window did not stay open"
grep -q "^Errors=T" "$data/broken.qn2" || fail "the broken set does not say Errors=T"
grep -q "^PtsNotReceived=[0-9]" "$data/broken.qn2" ||
    fail "the broken set does not name the samples never received"
key_in "$win" Escape
leave
echo "retrieval end-to-end test passed"
