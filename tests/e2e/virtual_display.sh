# Shared by the end-to-end tests that start the program on virtual displays of
# their own: the displays and the program's window, with the checks of
# checks.sh. Source it.

source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

title="Sliding Window PR4 Detector"
# Settings the program remembers go to a folder of the test's own, never the
# user's.
XDG_CONFIG_HOME=$(mktemp -d)
export XDG_CONFIG_HOME
xvfb=""
pid=""

# start_display WxHxDEPTH: a virtual display with one screen of that size and
# depth, on a display number the server picks itself, as DISPLAY.
start_display() {
    local number
    number=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$number" >/dev/null 2>&1 &
    xvfb=$!
    # Up to 60 s: a loaded machine can take longer than a quiet one's
    # fraction of a second to start the server.
    for _ in $(seq 1200); do [ -s "$number" ] && break; sleep 0.05; done
    export DISPLAY=":$(head -n 1 "$number")"
    rm -f "$number"
}

stop_display() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    xvfb=""
    return 0
}

alive() { kill -0 "$pid" 2>/dev/null; }

stop_program() {
    # The program's status after the kill (143) is no failure of the test.
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && { wait "$pid" 2>/dev/null || true; }
    pid=""
    return 0
}

cleanup() {
    stop_program
    stop_display
}
trap cleanup EXIT

# start_program PROGRAM [STDERR_FILE]: starts it on the current display, its
# stderr into the file if one is named, and waits for its window: sets pid
# and window, and X, Y, WIDTH and HEIGHT of the window.
start_program() {
    QT_QPA_PLATFORM=xcb "$1" 2>"${2:-/dev/stderr}" &
    pid=$!
    window=$(timeout 30 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1)
    eval "$(xdotool getwindowgeometry --shell "$window")"
}

# exit_through_menu: File > Exit through the keyboard; sets exit_status to
# the program's exit status, or to 255 if it does not end within 30 seconds.
exit_through_menu() {
    # Focus can fail on a loaded machine: then the exit status below says
    # whether the keys arrived, rather than the test ending unexplained.
    xdotool windowfocus --sync "$window" || true
    xdotool key alt+f
    sleep 0.4  # a menu closed before may still be listed for a moment
    # X only once the menu shows (the program's one other window, unless a
    # test left another open): under the sanitizers on a loaded machine a
    # fixed pause was not always enough.
    for _ in $(seq 100); do
        xdotool search --onlyvisible --class '^pr4scope$' 2>/dev/null | grep -qvx "$window" && break
        sleep 0.1
    done
    xdotool key x
    for _ in $(seq 300); do alive || break; sleep 0.1; done
    exit_status=255
    if alive; then
        stop_program
        return 0
    fi
    exit_status=0
    wait "$pid" || exit_status=$?
    pid=""
}

# "r,g,b" of screen pixel (x, y) in a screenshot.
pixel() {
    convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}
