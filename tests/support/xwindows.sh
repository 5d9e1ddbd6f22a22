# Window helpers for the end-to-end scripts, sourced under an X server without a window
# manager. The caller sets $pid to the program's process before wait_exit.

# Waits for a top-level window whose name matches; prints its id.
wait_window() {
    local name="$1" id=""
    for _ in $(seq 1 150); do
        id="$(xdotool search --onlyvisible --name "$name" 2>/dev/null | tail -1 || true)"
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}
# Without a window manager keys go to the window under the pointer.
key_in() {
    local id="$1"
    shift
    eval "$(xdotool getwindowgeometry --shell "$id")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
    sleep 0.2
    xdotool key "$@"
}
# Waits up to ten seconds for the program to end; answers its exit status (124 when it did not).
wait_exit() {
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || { wait "$pid"; return $?; }
        sleep 0.1
    done
    return 124
}
