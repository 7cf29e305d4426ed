#!/usr/bin/env bash
# Where the Measure menu's windows open in the real program under a window
# manager (openbox), on a 1024x768 and a 1600x1000 screen: each wholly on the
# screen, the second never on top of the first, none grown past the screen
# by a tab switch; and what the eye costs while it runs, paused and
# minimised. Screenshots of both screens go to SCREENSHOT_DIR.
#
#   measure_placement_test.sh PR4SCOPE [SCREENSHOT_DIR]
set -euo pipefail
scope=$(realpath "$1")
shots=${2:-$(mktemp -d)}
mkdir -p "$shots"
source "$(dirname "$0")/virtual_display.sh"
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR

wm=""
stop_wm() {
    [ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
    wm=""
    return 0
}
trap 'stop_wm; cleanup' EXIT

wait_for() {
    local tries=$(($1 * 10))
    shift
    for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.1; done
    return 1
}
shown() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }
is_shown() { [ -n "$(shown "$1")" ]; }

# frame WID: sets FX FY FW FH, the window's frame (title bar and borders
# included) on the screen.
frame() {
    local x y w h left right top bottom
    # xwininfo's absolute corner is the client area's, with any window
    # manager; xdotool's position is off by the frame under one.
    x=$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {print $NF}')
    y=$(xwininfo -id "$1" | awk '/Absolute upper-left Y/ {print $NF}')
    w=$(xwininfo -id "$1" | awk '/Width:/ {print $NF}')
    h=$(xwininfo -id "$1" | awk '/Height:/ {print $NF}')
    read -r left right top bottom < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    FX=$((x - left)) FY=$((y - top)) FW=$((w + left + right)) FH=$((h + top + bottom))
}
on_screen() { frame "$1"; is "FX >= 0 && FY >= 0 && FX + FW <= SW && FY + FH <= SH"; }
describe() { frame "$1"; echo "${FW}x${FH}+${FX}+${FY}"; }

# open_item N TITLE: Measure's item N (0 the first) from the scope; sets the
# variable named by TITLE's first word to its window.
open_item() {
    xdotool windowfocus --sync "$window"
    xdotool key alt+m
    sleep 0.4
    for _ in $(seq "$1"); do xdotool key Down; done
    xdotool key Return
    wait_for 30 is_shown "$2" && shown "$2"
}

for size in 1024x768 1600x1000; do
    echo "# a ${size} screen"
    SW=${size%x*} SH=${size#*x}
    start_display "${size}x24"
    openbox >/dev/null 2>&1 &
    wm=$!
    sleep 1
    start_program "$scope" "$shots/stderr-$size.txt"

    rates=$(open_item 0 '^Error rates')
    check "Error rates opens wholly on the screen ($(describe "$rates"))" on_screen "$rates"
    eye=$(open_item 1 '^Eye diagram$')
    check "Eye diagram opens wholly on the screen ($(describe "$eye"))" on_screen "$eye"
    frame "$rates"
    RX=$FX RY=$FY RW=$FW RH=$FH
    frame "$eye"
    if is "SW >= RW + FW"; then
        check "... beside Error rates, not over it" is "FX + FW <= RX || FX >= RX + RW || FY + FH <= RY || FY >= RY + RH"
    else
        check "... leaving the corner of Error rates in view" is "!(RX + 8 >= FX && RX + 8 < FX + FW && RY + 8 >= FY && RY + 8 < FY + FH)"
    fi
    import -window root "$shots/placement-$size.png"

    # Each tab in turn: the window stays as it was.
    before=$(describe "$rates")
    xdotool windowfocus --sync "$rates"
    xdotool key ctrl+Tab
    sleep 0.5
    check "the events tab leaves Error rates as it was ($(describe "$rates"))" [ "$(describe "$rates")" = "$before" ]
    xdotool key ctrl+Tab
    check "... and so does the rates tab" [ "$(describe "$rates")" = "$before" ]

    if [ "$size" = 1600x1000 ]; then
        # The eye's cost: the process's CPU time over 5 s, in hundredths of
        # a core, while the eye builds, paused and minimised.
        ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
        cpu() {
            local a b
            a=$(ticks)
            sleep 5
            b=$(ticks)
            echo $(((b - a) * 100 / $(getconf CLK_TCK) / 5))
        }
        building=$(cpu)
        xdotool windowfocus --sync "$eye"
        xdotool key alt+p
        sleep 0.5
        paused=$(cpu)
        xdotool key alt+p
        xdotool windowminimize --sync "$eye"
        sleep 0.5
        minimised=$(cpu)
        echo "# the program's CPU use, in % of a core: eye building $building, paused $paused, minimised $minimised"
        check "the eye costs no CPU paused (${paused}% of a core)" is "paused <= 1"
        check "... nor minimised (${minimised}% of a core)" is "minimised <= 1"
    fi

    exit_through_menu
    check "the program ends with exit code 0" [ "$exit_status" -eq 0 ]
    check "nothing on stderr" [ ! -s "$shots/stderr-$size.txt" ]
    stop_wm
    stop_display
done

echo "screenshots in $shots"
finish
