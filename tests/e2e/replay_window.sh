#!/bin/bash
# End to end: a replay played in a real window under Xvfb ends at the same bits as
# the same replay played headless (300 frames of the finish run, about 5 s paced).
# Usage: replay_window.sh GAME-BINARY   (run from the repository root)
set -u
GAME=$(readlink -f "$1")
REPLAY=tests/replays/finish.replay
FRAMES=300
headless=$("$GAME" --replay "$REPLAY" --headless --frames $FRAMES) || {
    echo "FAIL: headless replay"; exit 1; }
window=$(SDL_VIDEODRIVER=x11 timeout 60 xvfb-run -a -s "-screen 0 1024x768x24" \
         "$GAME" --replay "$REPLAY" --frames $FRAMES) || { echo "FAIL: window replay"; exit 1; }
echo "headless: $headless"
echo "window:   $window"
[ "$headless" = "$window" ] || { echo "FAIL: the window run ended elsewhere"; exit 1; }
echo "PASS: the same positions in a window and headless"
