# Helpers of the end-to-end scripts: windows, screenshots and pixels under Xvfb.
# Sourced after the script has set PID to the game's process id (or will set it).
#
# A script that sets E2E_SCREEN (WxHxDEPTH) and E2E_SECONDS before sourcing this is
# run again, whole, on a virtual X screen of that size under that time limit, with
# SDL on X11 (so that a missing display fails loudly); what follows runs there.
if [ -n "${E2E_SCREEN:-}" ] && [ -z "${SQUIDGE_E2E_INNER:-}" ]; then
    export SQUIDGE_E2E_INNER=1 SDL_VIDEODRIVER=x11
    exec timeout "${E2E_SECONDS:-90}" xvfb-run -a -s "-screen 0 $E2E_SCREEN" bash "$0" "$@"
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; [ -n "${PID:-}" ] && kill "$PID" 2>/dev/null; exit 1; }

# Waits (up to 60 s: a loaded machine starts an instrumented build slowly) for a visible
# window of the game of the given size; prints its id. On a timeout the windows the game
# has are told on stderr.
wait_window() {
    for _ in $(seq 600); do
        for w in $(xdotool search --onlyvisible --pid "$PID" 2>/dev/null); do
            eval "$(xdotool getwindowgeometry --shell "$w")"
            if [ "$WIDTH" = "$1" ] && [ "$HEIGHT" = "$2" ]; then echo "$w"; return 0; fi
        done
        sleep 0.1
    done
    for w in $(xdotool search --pid "$PID" 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$w")"
        echo "window $w: ${WIDTH}x$HEIGHT at $X,$Y" >&2
    done
    kill -0 "$PID" 2>/dev/null || echo "the game has ended" >&2
    return 1
}

# Waits up to 6 s for a line of the program's output ($WORK/out) matching a pattern;
# fails when the program ends first: wait_line PATTERN
wait_line() {
    for _ in $(seq 60); do
        grep -q "$1" "$WORK/out" && return 0
        kill -0 "$PID" 2>/dev/null || fail "the program ended: $(cat "$WORK/err")"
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

# Presses Escape and expects the game to end with exit code 0 within 5 s.
quit_game() {
    xdotool key Escape
    for _ in $(seq 50); do
        kill -0 "$PID" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$PID" 2>/dev/null && fail "still running 5 s after Escape"
    wait "$PID"
    CODE=$?
    [ "$CODE" = 0 ] || fail "exit code $CODE: $(cat "$WORK/err")"
}

# Waits for the 400 x 300 menu window and its first drawn frame; sets MENU.
wait_menu() {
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
}

# Waits until pixel (x, y) of the game window shows the grey background: wait_grey WINDOW X Y
wait_grey() {
    xdotool mousemove --window "$1" 400 300
    xdotool windowfocus --sync "$1" 2>/dev/null
    for _ in $(seq 50); do
        shot start "$1"
        [ "$(pixel start "$2" "$3")" = "127,127,127" ] && return 0
        sleep 0.1
    done
    fail "background is $(pixel start "$2" "$3"), not grey"
}

# Where the picture lies in a screenshot (everything not black, letterbox bars and
# the screen around a window being black): "x y w h".
picture() {
    /usr/bin/convert "$WORK/$1.png" -bordercolor black -border 1 -fuzz 10% -format '%@' info: |
        sed -n 's/^\([0-9]*\)x\([0-9]*\)+\([0-9]*\)+\([0-9]*\)$/\3 \4 \1 \2/p' |
        awk '{ print $1 - 1, $2 - 1, $3, $4 }'
}

# The bounding box "x0 y0 x1 y1" (inclusive) of the pixels of a region (w h x y) whose
# r, g, b satisfy an awk condition, in the screenshot's coordinates; "" when none do.
bbox() {
    /usr/bin/convert "$WORK/$1.png" -crop "$2x$3+$4+$5" +repage -depth 8 txt:- |
        sed -n 's/^\([0-9]*\),\([0-9]*\): (\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3 \4 \5/p' |
        awk -v ox="$4" -v oy="$5" "{ x=\$1; y=\$2; r=\$3; g=\$4; b=\$5 } $6 {
                 if (!n || x < x0) x0 = x; if (!n || x > x1) x1 = x
                 if (!n || y < y0) y0 = y; if (!n || y > y1) y1 = y; n++ }
             END { if (n) print x0 + ox, y0 + oy, x1 + ox, y1 + oy }"
}
