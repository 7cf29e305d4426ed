#!/usr/bin/env bash
# Starts the built program where it cannot be shown, or only just: without a
# display, on an 8-bit screen, on a screen smaller than the window, and on
# the other screen depths it must keep working on.
#
#   odd_displays_test.sh PROGRAM
set -euo pipefail
program=$(realpath "$1")
source "$(dirname "$0")/virtual_display.sh"
out=$(mktemp -d)

# refused DESCRIPTION WORDS ENV...: the program, started with that
# environment, exits with 1 after one line on stderr that contains WORDS and
# shows how to run it under xvfb-run.
refused() {
    local what=$1 words=$2
    shift 2
    local status=0
    timeout 20 env "$@" "$program" >"$out/stdout" 2>"$out/stderr" || status=$?
    check "$what: exit code 1" [ "$status" -eq 1 ]
    check "$what: one line on stderr" [ "$(wc -l <"$out/stderr")" -eq 1 ]
    check "$what: the line says why" grep -q "$words" "$out/stderr"
    check "$what: the line shows xvfb-run" grep -qF "xvfb-run -a -s '-screen 0 1024x768x24' $program" "$out/stderr"
    check "$what: nothing on stdout" [ ! -s "$out/stdout" ]
    sed 's/^/       /' "$out/stderr"
}

refused "no DISPLAY" "needs a graphical display" \
    -u DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE
# A display number with neither a server nor a lock names no display.
nowhere=900
while [ -e "/tmp/.X$nowhere-lock" ] || [ -e "/tmp/.X11-unix/X$nowhere" ]; do nowhere=$((nowhere + 1)); done
refused "DISPLAY names no display" "cannot open the display ':$nowhere'" \
    DISPLAY=":$nowhere" QT_QPA_PLATFORM=xcb

start_display 1024x768x8
refused "an 8-bit screen" "at least 15 bits per pixel" DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb
stop_display

# On a screen smaller than the window the window's top-left corner, and with
# it the menu bar, stays on the screen.
start_display 320x240x24
start_program "$program"
check "on a 320 x 240 screen the window's top-left corner is on the screen" \
    is "X >= 0 && X < 320 && Y >= 0 && Y < 240"
menubar=$((HEIGHT - 418))
import -window root "$out/small.png"
menu_ink=$(convert "$out/small.png" -crop "100x${menubar}+${X}+${Y}" +repage -colorspace gray \
    -format "%[fx:minima < 0.4 && maxima > 0.6]" info:)
check "on a 320 x 240 screen the menu bar shows its captions" [ "$menu_ink" = "1" ]
exit_through_menu
check "on a 320 x 240 screen File > Exit ends the program with exit code 0" [ "$exit_status" -eq 0 ]
stop_display

# The scope's colours on the other depths, each exact in its screenshot.
for depth in 15 16 30; do
    start_display "1024x768x$depth"
    start_program "$program"
    sleep 0.5  # let the first frame be painted
    import -window root "$out/depth$depth.png"
    # Face pixel (c, r), row 0 at the bottom, is client pixel (8 + c, 407 - r).
    face() { pixel "$out/depth$depth.png" $((X + 8 + $1)) $((Y + HEIGHT - 418 + 407 - $2)); }
    check "on a $depth-bit screen the window is centred" is "X == (1024 - WIDTH) / 2 && Y == (768 - HEIGHT) / 2"
    check "on a $depth-bit screen the frame is yellow" [ "$(face 60 33)" = "255,255,0" ]
    check "on a $depth-bit screen the long tick is white" [ "$(face 49 209)" = "255,255,255" ]
    check "on a $depth-bit screen the zero line is green" [ "$(face 300 208)" = "0,255,0" ]
    exit_through_menu
    check "on a $depth-bit screen File > Exit ends the program with exit code 0" [ "$exit_status" -eq 0 ]
    stop_display
done

rm -rf "$out"
finish
