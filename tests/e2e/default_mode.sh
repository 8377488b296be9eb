#!/bin/bash
# End to end: the game as started with no options and Enter pressed at once in the
# menu: 1024 x 768 full screen (a desktop-sized window; the Xvfb screen is that size),
# the grey background, then Escape and exit code 0.
# Usage: default_mode.sh GAME-BINARY   (run from the repository root)
set -u
GAME=$(readlink -f "$1")
if [ -z "${SQUIDGE_E2E_INNER:-}" ]; then
    export SQUIDGE_E2E_INNER=1 SDL_VIDEODRIVER=x11
    exec timeout 90 xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$GAME"
fi

. "$(dirname "$0")/lib.sh"

"$GAME" >"$WORK/out" 2>"$WORK/err" &
PID=$!

wait_menu
xdotool key Return
GAMEWIN=$(wait_window 1024 768) || fail "no 1024x768 full-screen window after Enter"
wait_grey "$GAMEWIN" 1000 40
quit_game
echo "PASS: menu, Enter, full screen 1024x768 with the grey background, exit 0"
