#!/usr/bin/env bash
# Runs each libFuzzer harness of a fuzz build, seeded from fuzz/corpus/, and prints its
# executions per second. A short run (the default, 20 s each) works in a temporary corpus; a
# long run keeps what it finds in build-dir/fuzz-corpus/<name>/ and goes on from there.
#   scripts/fuzz.sh [--long] [build-dir [seconds]]
#     --long   one hour per harness unless seconds is given; the grown corpus is kept
set -euo pipefail
cd "$(dirname "$0")/.."
long=0
if [ "${1:-}" = "--long" ]; then
    long=1
    shift
fi
build="${1:-build-fuzz}"
seconds="${2:-$([ "$long" -eq 1 ] && echo 3600 || echo 20)}"
# The longest input each harness is given: what its format needs to reach every branch, as
# longer inputs only cost time.
maxLength() {
    case "$1" in
    # 33 pages of 64 bytes, and a page past them.
    fuzz_recorder_pages) echo 2176 ;;
    # Six header bytes, then a raw file: the settings blocks and a few hundred words per channel.
    fuzz_raw_reader) echo 4096 ;;
    # Keys, sections and values past the 707-character cut.
    fuzz_settings_reader) echo 8192 ;;
    # Every chunk kind and predictor fits in a few kilobytes; a file of several sample blocks
    # is a few hundred bytes when compressed.
    fuzz_expander) echo 8192 ;;
    # Three blocks (the last with one location): walks across blocks.
    fuzz_points_removed) echo 16388 ;;
    # A page takes 24 KiB of the two files together; two pages for the chains.
    *) echo 65536 ;;
    esac
}
passed=0
failed=0
for harness in "$build"/fuzz/fuzz_*; do
    [ -x "$harness" ] || continue
    name="$(basename "$harness")"
    seeds="fuzz/corpus/${name#fuzz_}"
    if [ "$long" -eq 1 ]; then
        work="$build/fuzz-corpus/$name"
        mkdir -p "$work"
    else
        work="$(mktemp -d)"
    fi
    [ -d "$seeds" ] && cp -rn "$seeds"/. "$work"/
    log="$(mktemp)"
    if "$harness" "$work" -max_total_time="$seconds" -max_len="$(maxLength "$name")" -rss_limit_mb=2048 \
        -timeout=10 -print_final_stats=1 >"$log" 2>&1; then
        rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)"
        runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
        echo "fuzz $name: ok, ${runs:-?} executions, ${rate:-?} per second"
        passed=$((passed + 1))
    else
        echo "fuzz $name: FAILED"
        tail -n 40 "$log"
        failed=$((failed + 1))
    fi
    rm -f "$log"
    [ "$long" -eq 1 ] || rm -rf "$work"
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
