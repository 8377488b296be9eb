#!/bin/bash
# The pages' tests in headless Chromium: node's test runner over tests/browser.
# Usage: run.sh PAGES-DIR NATIVE-GAME PAGE   (run from the repository root): the tests
# of PAGE (game or testbed), PAGE.test.js.
# Skipped (77) when the pages were not built (make web-pages) or puppeteer-core is
# not installed (npm ci in tests/browser); make test does both first.
set -u
PAGES=$(readlink -f "$1")
HERE=$(dirname "$(readlink -f "$0")")
PAGE=$3
if [ ! -f "$PAGES/$PAGE/index.html" ]; then
    echo "SKIP: no pages in $PAGES (make web-pages builds them)"
    exit 77
fi
if [ ! -d "$HERE/node_modules/puppeteer-core" ]; then
    echo "SKIP: puppeteer-core is not installed (npm ci in tests/browser)"
    exit 77
fi
# The native build's line for the recording the game's page plays.
NATIVE=
if [ "$PAGE" = game ]; then NATIVE=$("$2" --headless --replay tests/replays/finish.replay) || exit 1; fi
cd "$HERE" && SPRYMESH_PAGES="$PAGES" SPRYMESH_SOURCE_DIR="$(cd ../.. && pwd)" \
    SPRYMESH_NATIVE_LINE="$NATIVE" exec node --test "$PAGE.test.js"
