#!/bin/bash
# End to end: the game in a real window under Xvfb, driven by X key events.
# Menu, mode 1 (an 800 x 600 window), Enter, two seconds of Right, Escape.
# Usage: play.sh GAME-BINARY   (run from the repository root)
set -u
GAME=$(readlink -f "$1")
if [ -z "${SQUIDGE_E2E_INNER:-}" ]; then
    export SQUIDGE_E2E_INNER=1 SDL_VIDEODRIVER=x11
    exec timeout 90 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$GAME"
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; [ -n "${PID:-}" ] && kill "$PID" 2>/dev/null; exit 1; }

# Waits for a visible window of the game of the given size; prints its id.
wait_window() {
    for _ in $(seq 100); do
        for w in $(xdotool search --onlyvisible --pid "$PID" 2>/dev/null); do
            eval "$(xdotool getwindowgeometry --shell "$w")"
            if [ "$WIDTH" = "$1" ] && [ "$HEIGHT" = "$2" ]; then echo "$w"; return 0; fi
        done
        sleep 0.1
    done
    return 1
}

# Screenshot of the whole screen, cropped to the window: shot NAME WINDOW
shot() {
    eval "$(xdotool getwindowgeometry --shell "$2")"
    import -window root "$WORK/root.png" || fail "screenshot"
    /usr/bin/convert "$WORK/root.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage \
        "$WORK/$1.png" || fail "crop"
    [ -n "${SQUIDGE_E2E_SHOTS:-}" ] && cp "$WORK/$1.png" "$SQUIDGE_E2E_SHOTS/"
    return 0
}

# The r,g,b of pixel (x, y) of a screenshot.
pixel() {
    /usr/bin/convert "$WORK/$1.png" -crop "1x1+$2+$3" -depth 8 txt:- |
        sed -n '2s/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p'
}

# Counts the pixels of a region (w h x y) whose r, g, b satisfy an awk condition.
count() {
    /usr/bin/convert "$WORK/$1.png" -crop "$2x$3+$4+$5" -depth 8 txt:- |
        sed -n 's/.*: (\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' |
        awk "{ r=\$1; g=\$2; b=\$3 } $6 { n++ } END { print n+0 }"
}

START=$(date +%s%N)
"$GAME" >"$WORK/out" 2>"$WORK/err" &
PID=$!

MENU=$(wait_window 400 300) || fail "no 400x300 menu window"
# The window can show before its first frame is presented.
for _ in $(seq 50); do
    shot menu "$MENU"
    [ "$(count menu 200 16 0 0 'r>200 && g>200 && b>200')" -gt 50 ] && break
    sleep 0.1
done
[ "$(count menu 200 16 0 0 'r>200 && g>200 && b>200')" -gt 50 ] || fail "menu text not drawn"

xdotool mousemove --window "$MENU" 200 150
xdotool windowfocus --sync "$MENU" 2>/dev/null
xdotool key --window "$MENU" 1
sleep 0.3
xdotool key --window "$MENU" Return

GAMEWIN=$(wait_window 800 600) || fail "no 800x600 game window after Enter"
echo "first game window after $(( ($(date +%s%N) - START) / 1000000 )) ms"
xdotool mousemove --window "$GAMEWIN" 400 300
xdotool windowfocus --sync "$GAMEWIN" 2>/dev/null
for _ in $(seq 50); do
    shot start "$GAMEWIN"
    [ "$(pixel start 780 40)" = "127,127,127" ] && break
    sleep 0.1
done
[ "$(pixel start 780 40)" = "127,127,127" ] || fail "background is $(pixel start 780 40), not grey"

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

xdotool key Escape
for _ in $(seq 50); do
    kill -0 "$PID" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$PID" 2>/dev/null && fail "still running 5 s after Escape"
wait "$PID"
CODE=$?
[ "$CODE" = 0 ] || fail "exit code $CODE: $(cat "$WORK/err")"
echo "PASS: menu, grey background, HUD, blob body ($BODY px) and face ($EYES px), exit 0"
