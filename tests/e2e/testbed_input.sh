#!/bin/bash
# End to end: input faster than the testbed's frames is not lost. In the editor, three
# masses are placed; two Ctrl+Z a fifth of a second apart undo twice, and two Ctrl+Y
# sent back to back redo twice, the editor's lines saying what the body holds after
# each. Ctrl+A in the body file's field selects the old name, so that the name typed
# after it replaces it. A click on the Files tab and, at once, one on a sample in it
# load the sample into the editor.
# Usage: testbed_input.sh TESTBED-BINARY   (run from the repository root)
set -u
TESTBED=$(readlink -f "$1")
E2E_SECONDS=100 E2E_SCREEN=1024x768x24  # run again under Xvfb (lib.sh)
. "$(dirname "$0")/lib.sh"

export XDG_DATA_HOME="$WORK/data"
"$TESTBED" --scene editor >"$WORK/out" 2>"$WORK/err" &
PID=$!

# A click with the button held long enough for a frame to see it: click X Y
click() {
    xdotool mousemove --window "$WIN" "$1" "$2"
    sleep 0.1
    xdotool mousedown 1
    sleep 0.1
    xdotool mouseup 1
    sleep 0.2
}
# The number of the editor's lines matching a pattern.
lines() { grep -c "^editor: $1" "$WORK/out"; }
# Waits up to 6 s for N lines matching a pattern: wait_lines N PATTERN
wait_lines() {
    for _ in $(seq 60); do
        [ "$(lines "$2")" -ge "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

WIN=$(wait_window 1024 768) || fail "no 1024x768 testbed window"
wait_line '^settings: ' || fail "no first frame"
xdotool windowfocus --sync "$WIN" 2>/dev/null
sleep 1  # the first frames take their time under the sanitizers

# Three masses with the masses tool.
click 795 184
click 200 300
click 400 300
click 300 450
wait_line '^editor: mass 2$' || fail "three clicks did not make three masses: $(grep editor: "$WORK/out")"
xdotool mousemove --window "$WIN" 500 600
sleep 0.2

# Undo twice, a fifth of a second apart; redo twice at once.
xdotool key ctrl+z
sleep 0.2
xdotool key ctrl+z
wait_lines 2 'undo: ' || fail "two Ctrl+Z undid $(lines 'undo: ') times"
grep '^editor: undo: ' "$WORK/out" | tail -1 | grep -q 'body 1 mass,' ||
    fail "after two undos: $(grep '^editor: undo: ' "$WORK/out" | tail -1)"
xdotool key ctrl+y ctrl+y
wait_lines 2 'redo: ' || fail "two Ctrl+Y redid $(lines 'redo: ') times"
grep '^editor: redo: ' "$WORK/out" | tail -1 | grep -q 'body 3 masses,' ||
    fail "after two redos: $(grep '^editor: redo: ' "$WORK/out" | tail -1)"
sleep 0.3
[ "$(lines 'undo: ')" = 2 ] && [ "$(lines 'redo: ')" = 2 ] ||
    fail "$(lines 'undo: ') undos and $(lines 'redo: ') redos: one key, one edit"

# Ctrl+A, then a new name, in the body file's field; the Save body button.
click 790 253
xdotool key ctrl+a
xdotool type "fast.smb"
sleep 0.3
click 900 253
wait_line '^editor: saved body ' || fail "no save: $(grep editor: "$WORK/out" | tail -1)"
[ -s "$XDG_DATA_HOME/sprymesh-testbed/fast.smb" ] ||
    fail "Ctrl+A did not select the old name: $(grep 'saved body' "$WORK/out")"

# The Files tab and a sample in it, clicked one right after the other.
xdotool mousemove --window "$WIN" 850 161 click 1 mousemove --window "$WIN" 770 198 click 1
wait_line '^editor: loaded body .*media/samples/' ||
    fail "the clicks on the Files tab and a sample did not load it: $(grep editor: "$WORK/out" | tail -1)"

quit_game
echo "PASS: $(grep -c '^editor: ' "$WORK/out") editor lines; $(grep '^editor: loaded' "$WORK/out")"
