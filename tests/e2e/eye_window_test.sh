#!/usr/bin/env bash
# Opens Measure > Eye diagram in the real program on a virtual display and
# looks at the eye as a person would: at 30 dB two open eyes between the three
# levels; at 14 dB the eyes closed; back at 30 dB open again, which only a
# cleared map can show. Then closes the window, opens it again, starts the
# bathtub and leaves the program through File > Exit while it measures.
#
#   eye_window_test.sh PROGRAM [SCREENSHOT_DIR]
set -euo pipefail
program=$(realpath "$1")
shots=${2:-$(mktemp -d)}
mkdir -p "$shots"
source "$(dirname "$0")/virtual_display.sh"

start_display 1600x1000x24
errors="$shots/stderr.txt"
start_program "$program" 2>"$errors"
sleep 0.5

# sent_to WINDOW KEYS...: keys typed into a window of the program.
sent_to() {
    xdotool windowfocus --sync "$1"
    shift
    for key in "$@"; do
        xdotool key "$key"
        sleep 0.4
    done
}
eye_window() { xdotool search --onlyvisible --name '^Eye diagram$' 2>/dev/null | head -n 1 || true; }
# choose_snr N: the Nth item of the SNR menu, from File's menu one to the right.
choose_snr() {
    local downs=()
    for _ in $(seq $(($1 - 1))); do downs+=(Down); done
    sent_to "$window" alt+f Right "${downs[@]}" Return
}

sent_to "$window" alt+m Down Return  # Measure > Eye diagram..., the second item
eye=$(timeout 20 xdotool search --sync --onlyvisible --name '^Eye diagram$' | head -n 1)
check "Measure > Eye diagram opens the eye window" [ -n "$eye" ]

# The eye's plot, found by its two magenta dashed lines, the fixed
# threshold's boundaries at +50 and -50, which span the plot's width. Sets
# left and right (the times -1 and +1 bit) and the rows of +50 and -50.
find_plot() {
    convert "$1" -fill black +opaque "rgb(255,0,255)" -fill white -opaque "rgb(255,0,255)" \
        -depth 8 txt:- | awk -F'[,: ]+' '/#FFFFFF/ { n[$2]++; if (!($2 in lo) || $1 < lo[$2]) lo[$2] = $1;
                                                     if ($1 > hi[$2]) hi[$2] = $1 }
        END { for (y in n) if (n[y] > 100) print y, lo[y], hi[y] }' | sort -n >"$shots/magenta.txt"
    plus50=$(head -n 1 "$shots/magenta.txt" | cut -d' ' -f1)
    minus50=$(tail -n 1 "$shots/magenta.txt" | cut -d' ' -f1)
    left=$(head -n 1 "$shots/magenta.txt" | cut -d' ' -f2)
    right=$(head -n 1 "$shots/magenta.txt" | cut -d' ' -f3)
}
# inked SHOT TIME VALUE: how many pixels of the density lie in the 5 x 5 box
# around the point of that time (bits) and value (display units).
inked() {
    local x y
    x=$(awk -v l="$left" -v r="$right" -v t="$2" 'BEGIN { printf "%d", l + (t + 1) / 2 * (r - l) }')
    y=$(awk -v p="$plus50" -v m="$minus50" -v v="$3" 'BEGIN { printf "%d", (p + m) / 2 - v * (m - p) / 100 }')
    convert "$1" -crop "5x5+$((x - 2))+$((y - 2))" +repage -depth 8 txt:- |
        awk 'NR > 1 && !/#000000/ && !/#FFFFFF/ && !/#AAAAAA/ && !/#FF00FF/ { n++ } END { print n + 0 }'
}
# The eyes at 0.06 bit after the bit instant, right of the sampling line:
# ink on the three levels, none between them.
eyes_open() {
    local v
    for v in -100 0 100; do [ "$(inked "$1" 0.06 $v)" -gt 0 ] || return 1; done
    for v in -65 -35 35 65; do [ "$(inked "$1" 0.06 $v)" -eq 0 ] || return 1; done
}
eyes_closed() { [ "$(inked "$1" 0.06 35)" -gt 0 ] && [ "$(inked "$1" 0.06 -35)" -gt 0 ]; }
eye_shot() {
    sleep "$2"
    import -window "$eye" "$shots/$1.png"
}

eye_shot eye30 3
find_plot "$shots/eye30.png"
check "the eye's plot and its threshold lines are found" \
    [ $(( ${plus50:-0} > 0 && ${minus50:-0} - ${plus50:-0} > 50 && ${right:-0} - ${left:-0} > 300 )) -eq 1 ]
check "at 30 dB the eye shows two open eyes between the three levels" eyes_open "$shots/eye30.png"

choose_snr 8  # 14 dB
eye_shot eye14 3
check "at 14 dB the noise closes the eyes" eyes_closed "$shots/eye14.png"
choose_snr 2  # 30 dB
eye_shot eye30-again 3
check "back at 30 dB the eyes are open: the change cleared the map" eyes_open "$shots/eye30-again.png"

sent_to "$eye" ctrl+w
sleep 0.5
check "Ctrl+W closes the eye window" [ -z "$(eye_window)" ]
check "the scope lives on" alive

sent_to "$window" alt+m Down Return
eye=$(timeout 20 xdotool search --sync --onlyvisible --name '^Eye diagram$' | head -n 1)
sent_to "$eye" alt+m  # Measure bathtub
sleep 1.5
import -window "$eye" "$shots/measuring.png"
exit_through_menu
check "File > Exit during a bathtub ends the program with exit code 0" [ "$exit_status" -eq 0 ]
check "... and nothing on stderr about threads" [ -z "$(grep -i thread "$errors" || true)" ]

echo "screenshots in $shots"
finish
