#!/bin/bash
# End to end: the testbed's panel and editor in a real window under Xvfb, with real
# mouse events. A click in the panel's scene list switches to the zones scene; the
# iterations' "+" button makes 3 iterations, which the overlay's settings line says
# (the testbed prints it whenever it changes); a wheel step over the scene zooms in;
# in the editor, three clicks make a zone of three vertices, the panel's buttons save
# it into the data folder, clear it and load it back. Escape ends it with exit code 0.
# Usage: testbed_panel.sh TESTBED-BINARY   (run from the repository root)
set -u
TESTBED=$(readlink -f "$1")
E2E_SECONDS=100 E2E_SCREEN=1024x768x24  # run again under Xvfb (lib.sh)
. "$(dirname "$0")/lib.sh"

export XDG_DATA_HOME="$WORK/data"
"$TESTBED" >"$WORK/out" 2>"$WORK/err" &
PID=$!

# A click with the button held long enough for a frame to see it: click X Y [BUTTON]
click() {
    xdotool mousemove --window "$WIN" "$1" "$2"
    sleep 0.1
    xdotool mousedown "${3:-1}"
    sleep 0.1
    xdotool mouseup "${3:-1}"
    sleep 0.2
}

WIN=$(wait_window 1024 768) || fail "no 1024x768 testbed window"
wait_line '^settings: ' || fail "no first frame"
xdotool windowfocus --sync "$WIN" 2>/dev/null
sleep 1  # the first frames take their time under the sanitizers

# The panel: its scene list, then the World tab's iterations.
click 880 57
wait_line '^scene: zones$' || fail "the scene list did not open the zones scene"
wait_line '^settings: iterations 2 ' || fail "no settings line for the zones scene"
click 871 207
wait_line '^settings: iterations 3 ' || fail "the iterations' + did not make 3: $(grep settings "$WORK/out" | tail -1)"

# The wheel over the scene zooms in about the cursor.
BEFORE=$(grep '^settings: ' "$WORK/out" | tail -1 | sed -n 's/.*zoom \([0-9.]*\).*/\1/p')
xdotool mousemove --window "$WIN" 360 400
sleep 0.1
xdotool click 4
wait_line '^zoom: ' || fail "no zoom after a wheel step"
sleep 0.3
AFTER=$(grep '^settings: ' "$WORK/out" | tail -1 | sed -n 's/.*zoom \([0-9.]*\).*/\1/p')
awk -v a="$BEFORE" -v b="$AFTER" 'BEGIN { exit !(b > a) }' ||
    fail "the zoom went from $BEFORE to $AFTER"

# The editor: three clicks make a zone, saved, cleared and loaded back.
click 766 141
wait_line '^scene: editor$' || fail "the scene list did not open the editor"
click 200 300
click 520 320
click 360 560
wait_line '^editor: vertex 2 at' || fail "three clicks did not make three vertices: $(grep editor: "$WORK/out")"
click 900 276
wait_line '^editor: saved zone .*(3 vertices)' || fail "no save: $(grep editor: "$WORK/out" | tail -1)"
[ -s "$XDG_DATA_HOME/sprymesh-testbed/zone.smz" ] || fail "no zone file in the data folder"
click 935 230
click 980 276
wait_line '^editor: loaded zone .*(3 vertices)' || fail "no load: $(grep editor: "$WORK/out" | tail -1)"
[ ! -e zone.smz ] || fail "a file was written into the working folder"

quit_game
echo "PASS: $(grep -c '^settings: ' "$WORK/out") settings lines, zoom $BEFORE -> $AFTER;" \
    "$(grep '^editor: loaded' "$WORK/out")"
