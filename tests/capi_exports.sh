#!/usr/bin/env bash
# Every function of the procedural table is exported by libsprymesh_c, and nothing
# but sm_ functions is.
set -euo pipefail
names=$1; lib=$2
exported=$(nm -D --defined-only "$lib" | awk '$2 == "T" || $2 == "W" { print $3 }' | sort -u)
missing=$(comm -23 <("$names" | sort -u) <(echo "$exported"))
[ -z "$missing" ] || { echo "not exported:"; echo "$missing"; exit 1; }
others=$(echo "$exported" | grep -v '^sm_' | grep -Ev '^(_init|_fini)$' || true)
[ -z "$others" ] || { echo "exported beside the interface:"; echo "$others"; exit 1; }
echo "$("$names" | wc -l) table functions exported, $(echo "$exported" | wc -l) in all"
