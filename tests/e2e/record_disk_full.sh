#!/bin/bash
# End to end: recording onto a disk that fills up while playing. The write error is
# told in the frame it happens (play goes on), and the recording the path held before
# stays whole; a later recording that fits replaces it. The disk is a 16 KiB tmpfs
# when a mount namespace can be had, otherwise a 16 KiB file-size limit (SIGXFSZ
# ignored, so writes fail with an error as on a full disk).
# Usage: record_disk_full.sh GAME-BINARY   (run from the repository root)
set -u
GAME=$(readlink -f "$1")
if [ -z "${SQUIDGE_DISK:-}" ]; then
    if unshare -rm true 2>/dev/null; then
        SQUIDGE_DISK=tmpfs exec unshare -rm bash "$0" "$GAME"
    fi
    SQUIDGE_DISK=fsize exec bash "$0" "$GAME"
fi
WORK=$(mktemp -d)
trap 'umount "$WORK/disk" 2>/dev/null; rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkdir "$WORK/disk"
if [ "$SQUIDGE_DISK" = tmpfs ]; then
    mount -t tmpfs -o size=16k tmpfs "$WORK/disk" || fail "mount a tmpfs"
else
    trap '' XFSZ
    ulimit -f 16
fi
echo "disk: $SQUIDGE_DISK"
REC=$WORK/disk/run.replay

"$GAME" --headless --mode 1 --frames 20 --record "$REC" >/dev/null || fail "first recording"
cp "$REC" "$WORK/before"

# About a thousand frames fit; ask for 3000.
"$GAME" --headless --mode 1 --frames 3000 --record "$REC" >"$WORK/out" 2>"$WORK/err"
CODE=$?
echo "stderr: $(cat "$WORK/err")"
[ "$CODE" = 1 ] || fail "exit code $CODE"
[ "$(wc -l <"$WORK/err")" = 1 ] || fail "not one line on stderr"
FRAME=$(sed -n "s|^squidge-orb: error writing replay file $REC at frame \([0-9]*\): .*; recording stopped$|\1|p" "$WORK/err")
[ -n "$FRAME" ] || fail "the error does not name the frame it happened in"
[ "$FRAME" -gt 500 ] && [ "$FRAME" -lt 2000 ] || fail "told at frame $FRAME, not when the disk filled"
grep -q "^frames=3000 " "$WORK/out" || fail "play did not go on: $(cat "$WORK/out")"
cmp -s "$REC" "$WORK/before" || fail "the previous recording was damaged"
[ "$(ls -A "$WORK/disk")" = run.replay ] || fail "the partial recording was left behind"

# One that fits replaces it whole.
"$GAME" --headless --mode 1 --frames 30 --record "$REC" >/dev/null || fail "recording that fits"
[ "$(stat -c %s "$REC")" = $((16 + 30 * 12 + 12)) ] || fail "size $(stat -c %s "$REC") after 30 frames"
[ "$(ls -A "$WORK/disk")" = run.replay ] || fail "the partial file stayed after a complete recording"
echo "PASS: the full disk told at frame $FRAME, the previous recording intact"
