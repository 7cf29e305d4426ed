#!/usr/bin/env bash
# Measure > Error rates in the real program on a virtual display, used as a
# person would, by keyboard: opens the window on the screen, runs a short
# sweep and looks at the curves, saves the CSV and the JSON through the file
# dialog and repeats the run with pr4ber --config, stops a run, closes the
# window during one, and ends the program during another with File > Exit.
#
#   measure_window_test.sh PR4SCOPE PR4BER [SCREENSHOT_DIR]
set -euo pipefail
scope=$(realpath "$1")
pr4ber=$(realpath "$2")
shots=${3:-$(mktemp -d)}
mkdir -p "$shots"
rm -f "$shots"/*.csv "$shots"/*.json
source "$(dirname "$0")/virtual_display.sh"

# Qt's own notice about a missing runtime folder is no concern here; with one
# set, anything on stderr is the program's.
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR

start_display 1920x1080x24
start_program "$scope" "$shots/stderr.txt"

# wait_for SECONDS COMMAND...: polls the command until it succeeds.
wait_for() {
    local tries=$(($1 * 10))
    shift
    for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.1; done
    return 1
}
titled() { [[ "$(xdotool getwindowname "$measure" 2>/dev/null)" == $1 ]]; }
# shown TITLE_PATTERN: the id of the visible window so titled, if there is one.
shown() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }
is_shown() { [ -n "$(shown "$1")" ]; }
# press KEYS...: keys for the error-rate window.
press() {
    xdotool windowfocus --sync "$measure"
    xdotool key "$@"
}
# fill MNEMONIC TEXT: types TEXT into the field that alt+MNEMONIC reaches.
fill() {
    press "alt+$1" ctrl+a
    xdotool type "$2"
}
open_window() {
    xdotool windowfocus --sync "$window"
    xdotool key alt+m
    sleep 0.4
    xdotool key Return  # Measure > Error rates..., the first item
    measure=""
    if wait_for 30 is_shown '^Error rates'; then measure=$(shown '^Error rates'); fi
}
# save NAME: saves through the file dialog into the screenshot folder.
save() {
    press alt+v
    wait_for 10 is_shown '^Save the error rates$' || return 1
    sleep 0.5  # until the file-name box has the focus
    xdotool windowfocus --sync "$(shown '^Save the error rates$')"
    xdotool key ctrl+a
    xdotool type "$shots/$1"
    xdotool key Return
    wait_for 20 test -s "$shots/$1" || true
}
# count_colour SHOT R,G,B: pixels of exactly that colour in the screenshot.
count_colour() {
    convert "$shots/$1.png" -fill black +opaque "rgb($2)" -fill white -opaque "rgb($2)" \
        -format "%[fx:int(mean*w*h+0.5)]" info:
}
# grown BEFORE AFTER: each detector's colour covers at least 200 more
# pixels in the screenshot AFTER than in BEFORE.
grown() {
    local colour
    for colour in 31,119,180 230,120,0 40,150,40; do
        is "$(count_colour "$2" "$colour") >= $(count_colour "$1" "$colour") + 200" || return 1
    done
}

open_window
check "Measure > Error rates... opens the window" [ -n "$measure" ]
eval "$(xdotool getwindowgeometry --shell "$measure" | sed 's/^/M/')"  # MX MY MWIDTH MHEIGHT
# Where exactly under a window manager, measure_placement_test.sh sees.
check "the window lies wholly on the screen" is "MX >= 0 && MY >= 0 && MX + MWIDTH <= 1920 && MY + MHEIGHT <= 1080"
check "it is titled 'Error rates'" titled "Error rates"
import -window "$measure" "$shots/opened.png"

# A short sweep: 14 to 20 dB, at most two million bits a point.
fill b 2e6
press alt+r
check "the sweep runs to its end" wait_for 60 titled "Error rates: 7 points measured"
sleep 0.5  # the last drawing
import -window "$measure" "$shots/swept.png"
# Before, the plot shows the theory and the legend alone.
check "the three detectors' curves are drawn" grown opened swept

save rates.csv
check "Save writes the CSV" [ -s "$shots/rates.csv" ]
check "... with pr4ber's columns" \
    grep -q "^snr_db,sigma,detector,bits,errors,events,ber,ber_low,ber_high,theory,stop,incomplete," "$shots/rates.csv"
check "... a row for each point and detector, all complete" \
    [ "$(awk -F, 'NR > 1 && $12 == 0' "$shots/rates.csv" | wc -l)" -eq 21 ]
save rates.json
"$pr4ber" --config "$shots/rates.json" --quiet --csv "$shots/again.csv"
check "pr4ber --config repeats the window's run with the same counts" \
    cmp <(cut -d, -f1-10 "$shots/rates.csv") <(cut -d, -f1-10 "$shots/again.csv")

# A point that ends at once by its errors, then one that never ends.
fill f 14
fill t 27
fill p 13
fill b 1e15
press alt+r
check "a run that never ends comes to its second point" wait_for 60 titled "Error rates: 27 dB, point 2 of 2"
press alt+s
check "Stop ends it" wait_for 30 titled "Error rates: stopped at 27 dB"
save stopped.csv
check "... keeping the first point whole and the second marked incomplete" \
    [ "$(cut -d, -f1,12 "$shots/stopped.csv" | tail -n +2 | sort -u | tr '\n' ' ')" = "14,0 27,1 " ]

press alt+r
check "the run starts again" wait_for 60 titled "Error rates: 27 dB, point 2 of 2"
press ctrl+w
check "Ctrl+W closes the window during the run" wait_for 30 eval '! is_shown "^Error rates"'
check "... and the program goes on" alive

open_window
check "the window opens again" [ -n "$measure" ]
press alt+r
check "a run of the last sweep, its settings remembered, starts" wait_for 30 titled "Error rates: * dB, point * of 2"
exit_through_menu
check "File > Exit during a run ends the program with exit code 0" [ "$exit_status" -eq 0 ]
check "nothing on stderr" [ ! -s "$shots/stderr.txt" ]
sed 's/^/       /' "$shots/stderr.txt"

echo "screenshots in $shots"
finish
