#!/bin/bash
# End to end: the game as started with no options and Enter pressed at once in the
# menu: 1024 x 768 full screen (a desktop-sized window; the Xvfb screen is that size),
# the grey background, then Escape and exit code 0.
# Usage: default_mode.sh GAME-BINARY   (run from the repository root)
set -u
GAME=$(readlink -f "$1")
E2E_SECONDS=90 E2E_SCREEN=1024x768x24  # run again under Xvfb (lib.sh)
. "$(dirname "$0")/lib.sh"

"$GAME" >"$WORK/out" 2>"$WORK/err" &
PID=$!

wait_menu
xdotool key Return
GAMEWIN=$(wait_window 1024 768) || fail "no 1024x768 full-screen window after Enter"
wait_grey "$GAMEWIN" 1000 40
quit_game
echo "PASS: menu, Enter, full screen 1024x768 with the grey background, exit 0"
