#!/usr/bin/env bash
# Runs the whole benchmark at a tiny size and checks that it produces every figure (a
# number for each time, ratio and peak); the figures themselves are judged on full runs.
set -euo pipefail
root=$1
export CORVALT_BUILD_DIR=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$root/scripts/bench.sh" --scale 0.01 --runs 1 --no-build --json "$out/bench.json" >"$out/table"
cat "$out/table"
json=$(cat "$out/bench.json")
number='-?[0-9]+(\.[0-9]+)?'
fail=0
expect() {
    if ! grep -Eq -- "$1" <<<"$json"; then
        echo "missing or not a number: $2" >&2
        fail=1
    fi
}
expect '"machine": "[^"]+"' machine
for view in overview-month overview-all loans stats monthly overdue returns recovery; do
    for kind in report window; do
        expect "\"what\": \"$kind-$view\", \"ms\": $number, \"baseline\": \"raw fetch\", \"baseline_ms\": $number, \"ratio\": $number" "$kind-$view"
        expect "\"$kind-$view@0.01\": $number" "peak of $kind-$view"
    done
    expect "\"what\": \"floor-$view\", \"ms\": $number, \"baseline\": \"raw fetch\", \"baseline_ms\": $number, \"ratio\": $number" "floor-$view"
done
expect "\"what\": \"read-loans\", \"ms\": $number, \"baseline\": \"raw fetch\", \"baseline_ms\": $number, \"ratio\": $number" read-loans
for p in preview-60-months preview-1825-days; do
    expect "\"what\": \"$p\", \"ms\": $number" "$p"
done
for a in receipt transfer saveloan-60; do
    expect "\"what\": \"$a\", \"ms\": $number, \"baseline\": \"bare insert\", \"baseline_ms\": $number, \"ratio\": $number" "$a"
done
exit $fail
