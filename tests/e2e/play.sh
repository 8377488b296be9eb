#!/bin/bash
# End to end: the game in a real window under Xvfb, driven by X key events.
# Menu, mode 1 (an 800 x 600 window), Enter, two seconds of Right, Escape.
# Usage: play.sh GAME-BINARY   (run from the repository root)
set -u
GAME=$(readlink -f "$1")
E2E_SECONDS=90 E2E_SCREEN=1280x1024x24  # run again under Xvfb (lib.sh)
. "$(dirname "$0")/lib.sh"

START=$(date +%s%N)
"$GAME" >"$WORK/out" 2>"$WORK/err" &
PID=$!

wait_menu
xdotool mousemove --window "$MENU" 200 150
xdotool windowfocus --sync "$MENU" 2>/dev/null
xdotool key --window "$MENU" 1
sleep 0.3
xdotool key --window "$MENU" Return

GAMEWIN=$(wait_window 800 600) || fail "no 800x600 game window after Enter"
echo "first game window after $(( ($(date +%s%N) - START) / 1000000 )) ms"
wait_grey "$GAMEWIN" 780 40

xdotool keydown Right
sleep 2
xdotool keyup Right
sleep 0.2
shot rolled "$GAMEWIN"
[ "$(pixel rolled 780 40)" = "127,127,127" ] || fail "background lost while rolling"
# The HUD title in blue at (15, 15).
BLUE=$(count rolled 280 16 15 15 'b>200 && r<60 && g<60')
[ "$BLUE" -gt 100 ] || fail "HUD title not on screen ($BLUE blue pixels)"
# The blob (wherever it rolled): its green body texture and the whites of its face's
# eyes (left of the white logo text).
BODY=$(count rolled 800 600 0 0 'g>140 && b>100 && r<150 && g>r+40 && g!=127')
EYES=$(count rolled 600 600 0 0 'r>235 && g>235 && b>235')
[ "$BODY" -gt 200 ] || fail "blob body not on screen ($BODY pixels)"
[ "$EYES" -gt 10 ] || fail "blob face not on screen ($EYES pixels)"
# The black outline and scenery edges.
[ "$(count rolled 800 600 0 0 'r<20 && g<20 && b<20')" -gt 500 ] || fail "no outlines"

quit_game
echo "PASS: menu, grey background, HUD, blob body ($BODY px) and face ($EYES px), exit 0"
