#!/usr/bin/env bash
# Runs each libFuzzer harness of a fuzz build for a few seconds, seeded from fuzz/corpus/.
#   scripts/fuzz.sh [build-dir [seconds]]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-fuzz}"
seconds="${2:-20}"
passed=0
failed=0
for harness in "$build"/fuzz/fuzz_*; do
    [ -x "$harness" ] || continue
    name="$(basename "$harness")"
    work="$(mktemp -d)"
    seeds="fuzz/corpus/${name#fuzz_}"
    [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/
    if "$harness" "$work" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
        >"$work.log" 2>&1; then
        echo "fuzz $name: ok"
        passed=$((passed + 1))
    else
        echo "fuzz $name: FAILED"
        tail -n 40 "$work.log"
        failed=$((failed + 1))
    fi
    rm -rf "$work" "$work.log"
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
