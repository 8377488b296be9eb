#!/bin/bash
# End to end: full screen fits the window the game really gets. Under Xvfb with no
# window manager a desktop-sized window keeps the size and place it asked for; the
# picture must still fill that window, and fill it again (letterboxed) when the window
# is resized. In every full-screen mode the HUD title's pixels must stand where the
# 800 x 600 window has them, relative to the picture.
# Usage: fullscreen_fit.sh GAME-BINARY   (run from the repository root)
set -u
GAME=$(readlink -f "$1")
E2E_SECONDS=230 E2E_SCREEN=1280x1024x24  # run again under Xvfb (lib.sh)
. "$(dirname "$0")/lib.sh"

# The title (0, 0, 255), not its underline (0, 31, 255) nor the logo's blue, which
# lies in the bottom right corner.
TITLE='b>200 && r<60 && g<16'

# Starts mode $1 of $2 x $3 pixels; sets PID and WIN.
start_mode() {
    "$GAME" --mode "$1" >"$WORK/out" 2>"$WORK/err" &
    PID=$!
    WIN=$(wait_window "$2" "$3") || fail "mode $1: no $2x$3 window"
    # The window can show before its first frame is presented.
    for _ in $(seq 50); do
        shot first "$WIN"
        [ "$(count first 200 100 0 0 "$TITLE")" -gt 50 ] && return 0
        sleep 0.1
    done
    fail "mode $1: no HUD in the top left"
}

# The title's box relative to the picture (found as "x y w h" in shot $1), in the
# picture's own pixels (its width is $2 of them): prints "x0 y0 x1 y1", rounded.
title_box() {
    read -r px py pw ph <<<"$(picture "$1")"
    [ -n "${ph:-}" ] || fail "$1: nothing drawn"
    # The title lies within 300 x 40 pixels of the picture's top left corner.
    read -r tx0 ty0 tx1 ty1 <<<"$(bbox "$1" $((pw * 300 / $2)) $((pw * 40 / $2)) "$px" "$py" "$TITLE")"
    [ -n "${ty1:-}" ] || fail "$1: no HUD title in the top left of the picture"
    awk -v s="$2 / $pw" -v px="$px" -v py="$py" -v a="$tx0" -v b="$ty0" -v c="$tx1" -v d="$ty1" \
        'BEGIN { split(s, q, " / "); s = q[1] / q[2]
                 printf "%d %d %d %d\n", (a-px)*s+0.5, (b-py)*s+0.5, (c-px)*s+0.5, (d-py)*s+0.5 }'
}

# Two boxes within 2 picture pixels on every side: near "A B C D" "E F G H"
near() {
    read -r a0 a1 a2 a3 <<<"$1"
    read -r b0 b1 b2 b3 <<<"$2"
    for d in $((a0 - b0)) $((a1 - b1)) $((a2 - b2)) $((a3 - b3)); do
        [ "${d#-}" -le 2 ] || return 1
    done
}

# The reference: the 800 x 600 window.
start_mode 1 800 600
shot m1 "$WIN"
REF=$(title_box m1 800) || fail "$REF"
quit_game
echo "800x600 window: title at $REF"

for spec in "2 800 600" "3 1024 768" "4 1280 768"; do
    read -r MODE W H <<<"$spec"
    start_mode "$MODE" "$W" "$H"
    shot "m$MODE" "$WIN"
    # The picture fills the window it got.
    PIC=$(picture "m$MODE")
    [ "$PIC" = "0 0 $W $H" ] || fail "mode $MODE: picture (x y w h) $PIC in the ${W}x$H window"
    BOX=$(title_box "m$MODE" "$W") || fail "$BOX"
    near "$BOX" "$REF" || fail "mode $MODE: title at $BOX, the 800x600 window has it at $REF"
    echo "mode $MODE (${W}x$H window): title at $BOX"

    # A window manager (or a person) resizes it: the picture follows, letterboxed.
    xdotool windowsize "$WIN" 1000 700
    for _ in $(seq 50); do
        eval "$(xdotool getwindowgeometry --shell "$WIN")"
        [ "$WIDTH" = 1000 ] && [ "$HEIGHT" = 700 ] && break
        sleep 0.1
    done
    sleep 0.3
    shot "r$MODE" "$WIN"
    PIC=$(picture "r$MODE")
    # Scaled by the smaller ratio and centred.
    read -r px py pw ph <<<"$PIC"
    awk -v w="$pw" -v h="$ph" -v W="$W" -v H="$H" -v x="$px" -v y="$py" 'BEGIN {
        s = (1000 / W < 700 / H) ? 1000 / W : 700 / H
        ok = (w - W * s) ^ 2 <= 4 && (h - H * s) ^ 2 <= 4 &&
             (x - (1000 - w) / 2) ^ 2 <= 4 && (y - (700 - h) / 2) ^ 2 <= 4
        exit !ok }' || fail "mode $MODE resized to 1000x700: picture (x y w h) $PIC"
    BOX=$(title_box "r$MODE" "$W") || fail "$BOX"
    near "$BOX" "$REF" || fail "mode $MODE resized: title at $BOX, the 800x600 window has it at $REF"
    echo "mode $MODE resized to 1000x700: picture (x y w h) $PIC, title at $BOX"
    quit_game
done
echo "PASS: every full-screen mode fills the window it really has, the HUD title where 800x600 has it"
