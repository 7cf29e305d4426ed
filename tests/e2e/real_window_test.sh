#!/usr/bin/env bash
# Starts the built program in a real X window on a virtual display and uses
# it as a person would: looks at it, presses Enter, clicks the display, and
# leaves through File > Exit, checking screenshots along the way.
#
#   real_window_test.sh PROGRAM [SCREENSHOT_DIR]
set -euo pipefail

program=$(realpath "$1")
shots=${2:-$(mktemp -d)}
mkdir -p "$shots"
title="Sliding Window PR4 Detector"
source "$(dirname "$0")/checks.sh"

# A display of our own, so that the test never touches a real desktop.
for n in $(seq 91 140); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done

QT_QPA_PLATFORM=xcb "$program" &
pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1)
sleep 0.5  # let the first frame be painted
eval "$(xdotool getwindowgeometry --shell "$window")"  # X Y WIDTH HEIGHT
menubar=$((HEIGHT - 418))
clientX=$X
clientY=$((Y + menubar))
screen_w=$(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1] }')
screen_h=$(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[2] }')

shot() { import -window root "$shots/$1.png"; }
# "r,g,b" of screen pixel (x, y) in a screenshot.
pixel() {
    convert "$shots/$1.png" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}
# A face pixel (c, r), row 0 at the bottom, is client pixel (8 + c, 407 - r).
face() { pixel "$1" $((clientX + 8 + $2)) $((clientY + 407 - $3)); }
# A canvas pixel (x, y) of the display is client pixel (8 + x, 8 + y).
canvas() { pixel "$1" $((clientX + 8 + $2)) $((clientY + 8 + $3)); }
# The trace's area of the display, cut out of a screenshot.
trace_area() { convert "$shots/$1.png" -crop "512x320+$((clientX + 72))+$((clientY + 40))" +repage "$shots/$1-trace.png"; }
differ() {  # differ A B: the trace areas of two screenshots differ
    trace_area "$1"
    trace_area "$2"
    local n
    n=$(compare -metric AE "$shots/$1-trace.png" "$shots/$2-trace.png" null: 2>&1 || true)
    [ "${n%% *}" != "0" ]
}
same() { ! differ "$1" "$2"; }
count_colour() {  # count_colour SHOT R,G,B X Y W H: pixels of that colour in the area
    convert "$shots/$1.png" -crop "$5x$6+$3+$4" +repage -fill black +opaque "rgb($2)" \
        -fill white -opaque "rgb($2)" -format "%[fx:int(mean*w*h+0.5)]" info:
}

shot start
check "the window is titled '$title'" [ "$(xdotool getwindowname "$window")" = "$title" ]
# Each check is one command, so that every condition of it counts.
check "the client area is 622 x 418 under a menu bar" [ $((WIDTH == 622 && menubar > 10)) -eq 1 ]
check "the window is centred on the screen" \
    [ $((X + WIDTH / 2 - screen_w / 2 <= 1 && screen_w / 2 - X - WIDTH / 2 <= 1 \
         && Y + HEIGHT / 2 - screen_h / 2 <= 1 && screen_h / 2 - Y - HEIGHT / 2 <= 1)) -eq 1 ]
menu_ink=$(convert "$shots/start.png" -crop "100x${menubar}+${X}+${Y}" +repage -colorspace gray \
    -format "%[fx:minima < 0.4 && maxima > 0.6]" info:)
check "the menu bar shows its captions" [ "$menu_ink" = "1" ]
check "the frame's outer corner is yellow" [ "$(face start 60 33)" = "255,255,0" ]
check "the frame's inner line reaches row 34" [ "$(face start 62 34)" = "255,255,0" ]
check "between the frame's top lines it is black" [ "$(face start 62 387)" = "0,0,0" ]
check "the long tick at the zero line is white" [ "$(face start 49 209)" = "255,255,255" ]
check "the zero line of the trace is green" [ "$(face start 300 208)" = "0,255,0" ]
check "the prompt's last character is white" [ "$(face start 504 12)" = "255,255,255" ]

xdotool windowfocus --sync "$window"
xdotool key Return
sleep 0.5
shot enter
check "Enter draws a new frame" differ start enter

# Click the display: the scope runs.
xdotool mousemove $((clientX + 300)) $((clientY + 200)) click 1
sleep 2.5
shot running1
sleep 0.6
shot running2
check "the trace scrolls while running" differ running1 running2
digits=$(count_colour running2 255,255,255 $((clientX + 72)) $((clientY + 40 + 299)) 250 21)
check "bit digits appear under the trace" [ "$digits" -gt 20 ]
overlay=$(( $(count_colour running2 0,0,255 $((clientX + 8 + 314)) $((clientY + 8 + 33)) 11 317) \
          + $(count_colour running2 255,255,255 $((clientX + 8 + 314)) $((clientY + 8 + 33)) 11 317) ))
check "the detection window is drawn over the trace" [ "$overlay" -gt 30 ]

# A second click stops it.
xdotool click 1
sleep 0.3
shot stopped1
sleep 0.6
shot stopped2
check "a second click stops the trace" same stopped1 stopped2

# The Channel and Detector menus, by keyboard. An offset of 40 leaves the fixed
# threshold a margin of 10: at 14 dB about one decision in four goes wrong,
# and a look at the last 16 decisions almost always shows one; a few looks
# make a miss as good as impossible.
decided_red() {  # red ink in the decided digits' rows (trace rows 8 to 0), left half
    count_colour "$1" 255,0,0 $((clientX + 72)) $((clientY + 40 + 311)) 262 9
}
trace_level() {  # the mean value of the cyan samples, in whole display units
    convert "$shots/$1.png" -crop "512x320+$((clientX + 72))+$((clientY + 40))" +repage \
        -fill black +opaque "rgb(0,255,255)" -fill white -opaque "rgb(0,255,255)" -depth 8 txt:- |
        awk -F'[,:]' '/#FFFFFF/ { n++; s += 159 - $2 } END { printf "%d\n", n ? s / n : -999 }'
}
xdotool key alt+c
sleep 0.4
xdotool key Down Return  # Channel > DC offset
sleep 0.5
shot offset
check "Channel > DC offset makes a new frame" differ stopped2 offset
check "the clean frame's samples lie about 0 on average" [ "$(trace_level start)" -lt 10 ]
check "the offset frame's samples lie about 40 higher" [ "$(trace_level offset)" -gt 25 ]
xdotool key alt+d
sleep 0.4
xdotool key Down Return  # Detector > Fixed threshold
sleep 0.5
xdotool key alt+f
sleep 0.4
xdotool key Right  # from File on to the SNR menu
sleep 0.4
xdotool key Up Return  # SNR > 14 dB, the last item
sleep 0.5
shot fixed14
check "the SNR menu keeps the offset" [ "$(trace_level fixed14)" -gt 25 ]
xdotool click 1
red=0
for look in 1 2 3; do
    sleep 6.5  # 16 decisions, the left half of the trace
    shot "fixed-look$look"
    red=$(decided_red "fixed-look$look")
    [ "$red" -gt 0 ] && break
done
check "under the fixed threshold the offset brings red decided digits" [ "$red" -gt 0 ]
xdotool click 1

xdotool key alt+d
sleep 0.4
xdotool key Return  # Detector > Sliding window, the first item
sleep 0.5
xdotool key alt+f
sleep 0.4
xdotool key Right
sleep 0.4
xdotool key Down Return  # SNR > 30 dB, the second item
sleep 0.5
xdotool click 1
sleep 6.5
shot window30
xdotool click 1
digits=$(count_colour window30 255,255,255 $((clientX + 72)) $((clientY + 40 + 311)) 262 9)
check "the sliding window at 30 dB decides digits" [ "$digits" -gt 20 ]
check "... and none of them red" [ "$(decided_red window30)" -eq 0 ]

# File > Exit through the keyboard.
xdotool key alt+f
sleep 0.4
shot menu
xdotool key x
status=0
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
wait "$pid" || status=$?
pid=""
check "File > Exit ends the program with exit code 0" [ "$status" -eq 0 ]

echo "screenshots in $shots"
finish
