#!/usr/bin/env bash
# Holds Enter down, as a careless user does: thousands of presses queue up
# faster than the program makes frames. The program must live through them,
# handle them in order, and still answer Enter and File > Exit.
#
#   key_storm_test.sh PROGRAM [SCREENSHOT_DIR]
set -euo pipefail
program=$(realpath "$1")
shots=${2:-$(mktemp -d)}
mkdir -p "$shots"
source "$(dirname "$0")/virtual_display.sh"

start_display 1024x768x24
start_program "$program"
sleep 0.5  # let the first frame be painted
clientX=$X
clientY=$((Y + HEIGHT - 418))
shot() { import -window root "$shots/$1.png"; }
differ() {  # differ A B: the trace areas of two screenshots differ
    local n
    n=$(compare -metric AE \
        <(convert "$shots/$1.png" -crop "512x320+$((clientX + 72))+$((clientY + 40))" +repage ppm:-) \
        <(convert "$shots/$2.png" -crop "512x320+$((clientX + 72))+$((clientY + 40))" +repage ppm:-) \
        null: 2>&1 || true)
    [ "${n%% *}" != "0" ]
}

# Pressed without --window, the keys queue up as a held key's do.
xdotool windowfocus --sync "$window"
xdotool key --repeat 6000 --delay 0 Return
# Alt+F waits behind every press: once its menu shows, all have been handled.
xdotool key alt+f
menu=""
for _ in $(seq 600); do
    alive || break
    # The menu is the program's one other window.
    menu=$(xdotool search --onlyvisible --class '^pr4scope$' 2>/dev/null | grep -vx "$window" || true)
    [ -n "$menu" ] && break
    sleep 0.1
done
check "the program lives through 6000 queued Enter presses" alive
check "the File menu opens once the presses before it are handled" [ -n "$menu" ]
alive || finish

xdotool key Escape
sleep 0.3
shot after-storm
xdotool key Return
sleep 0.5
shot enter
check "Enter still draws a new frame" differ after-storm enter

exit_through_menu
check "File > Exit ends the program with exit code 0" [ "$exit_status" -eq 0 ]
finish
