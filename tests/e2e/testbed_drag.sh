#!/bin/bash
# End to end: the testbed in a real window under Xvfb. Key 4 picks the creature scene;
# a mass of the creature is dragged up with real mouse events (button down, moves,
# button up); the testbed's own lines say which mass it picked and how far the mass
# moved. Escape ends it with exit code 0.
# Usage: testbed_drag.sh TESTBED-BINARY   (run from the repository root)
set -u
TESTBED=$(readlink -f "$1")
E2E_SECONDS=90 E2E_SCREEN=1024x768x24  # run again under Xvfb (lib.sh)
. "$(dirname "$0")/lib.sh"

"$TESTBED" >"$WORK/out" 2>"$WORK/err" &
PID=$!

WIN=$(wait_window 1024 768) || fail "no 1024x768 testbed window"
wait_line '^scene: rings$' || fail "no first scene"
xdotool mousemove --window "$WIN" 100 300
xdotool windowfocus --sync "$WIN" 2>/dev/null
xdotool key --window "$WIN" 4
wait_line '^scene: creature$' || fail "key 4 did not open the creature scene"
sleep 1.5  # the creature settles on the floor

# The creature rests on the floor in the middle of the scene's part of the window
# (left of the panel); find a mass under the cursor by clicking down that column.
X=362
PICKED=""
for y in 620 630 640 650 660 670 680 690 700; do
    xdotool mousemove --window "$WIN" $X "$y" mousedown 1
    sleep 0.2
    if grep -q '^pick: ' "$WORK/out"; then PICKED=$y; break; fi
    xdotool mouseup 1
    sleep 0.1
done
[ -n "$PICKED" ] || fail "no mass picked along x = $X"
# Drag it up and to the side with the button held, hold it there, let go.
for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove --window "$WIN" $((X + 15 * step)) $((PICKED - 25 * step))
    sleep 0.05
done
sleep 1.2
xdotool mouseup 1
wait_line '^drop: ' || fail "no drop line after the button went up"

PICK=$(grep '^pick: ' "$WORK/out" | head -1)
DROP=$(grep '^drop: ' "$WORK/out" | tail -1)
MOVED=$(echo "$DROP" | sed -n 's/.* moved \([0-9.]*\)$/\1/p')
[ -n "$MOVED" ] || fail "cannot read the drop line: $DROP"
awk -v m="$MOVED" 'BEGIN { exit !(m > 60) }' || fail "the mass moved only $MOVED ($PICK / $DROP)"

quit_game
echo "PASS: key 4 opened the creature scene; $PICK; $DROP; exit 0"
