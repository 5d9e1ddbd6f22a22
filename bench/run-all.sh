#!/usr/bin/env bash
# Runs every benchmark and both numpy comparisons, then prints one table: work, figure, target.
# Figures are medians of 3 repetitions (whole-process ones: of their runs). Noisy when the
# machine is busy: run it on a quiet one.
#   bench/run-all.sh [build-dir]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-build}" && pwd)"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
py=/usr/bin/python3 # Debian's python3-numpy
x11=()
if command -v xvfb-run >/dev/null; then
    x11=(xvfb-run -a -s "-screen 0 1280x900x24 -nolisten tcp")
fi

run() { # name executable [args...]
    local name="$1"
    shift
    echo "running $name" >&2
    "$@" --benchmark_format=json --benchmark_out="$out/$name.json" \
        --benchmark_out_format=json >/dev/null
}
for b in settings rawdata conversion points tools dataset export recorderlink retrieval qn2; do
    [ -x "$build/bench/bench_$b" ] || continue
    run "$b" "$build/bench/bench_$b" --benchmark_repetitions=3
done
if [ -x "$build/bench/bench_app" ]; then
    # Memory first, in a process of its own, before other benchmarks grow the heap.
    run app_memory "${x11[@]}" "$build/bench/bench_app" --benchmark_filter=BM_MemoryPerOpenSet
    run app "${x11[@]}" "$build/bench/bench_app" --benchmark_filter=-BM_MemoryPerOpenSet \
        --benchmark_repetitions=3
fi
if [ -x "$build/bench/bench_launch" ]; then
    run launch "${x11[@]}" "$build/bench/bench_launch" --benchmark_repetitions=3
fi
echo "running the numpy comparisons" >&2
"$py" "$here/compare_numpy_vod.py" "$build" >"$out/numpy_vod.txt"
"$py" "$here/compare_numpy_export.py" "$build" >"$out/numpy_export.txt"

"$py" - "$out" <<'PY'
import glob, json, os, re, statistics, sys

out = sys.argv[1]
# Targets of the figures that have one; the rest must only not get worse.
targets = {
    "qn2/BM_Qn2Help": "< 5 ms",
    "qn2/BM_Qn2VodOnSubGraph": "< 15 ms",
    "dataset/BM_ChannelGraphSeries": "< 1 ms",
    "launch/BM_LaunchToDrawnChannelGraph": "< 200 ms",
    "retrieval/BM_RetrieveFullTest": "< 1000 ms",
}
rows = []
for path in sorted(glob.glob(os.path.join(out, "*.json"))):
    part = os.path.basename(path)[:-5]
    runs = {}
    for b in json.load(open(path))["benchmarks"]:
        if b.get("run_type") == "aggregate" or "error_occurred" in b:
            continue
        runs.setdefault(b["run_name"], []).append(b)
    for name, bs in runs.items():
        unit = bs[0]["time_unit"]
        t = statistics.median(b["real_time"] for b in bs)
        key = f"{part}/{name}"
        if part == "app_memory":
            delta = statistics.median(b["rss_delta_MiB"] for b in bs)
            rows.append(("app/" + name + " (RSS, one set open minus none)",
                         f"{delta:.1f} MiB", "< 8 MiB"))
            continue
        figure = f"{t:.3f} {unit}"
        # Processor time of the process measured, beside the wall time a busy machine stretches.
        cpu = "cpu_ms" if "cpu_ms" in bs[0] else "cpu_total" if "cpu_total" in bs[0] else None
        if cpu:
            figure += f" (cpu {statistics.median(b[cpu] for b in bs):.1f} ms)"
        # Run names carry suffixes such as /real_time or /iterations:10/manual_time.
        target = next((t for k, t in targets.items() if key == k or key.startswith(k + "/")), "")
        rows.append((key, figure, target))
        if part == "launch":
            # The bare Qt chart is the floor under the launch: Qt's own start on this machine.
            label = "bare Qt chart" if "Bare" in name else "launch"
            for p in ("load", "qt_start", "fonts", "window", "open", "paint"):
                v = statistics.median(b[p] for b in bs)
                c = statistics.median(b["cpu_" + p] for b in bs)
                rows.append((f"  {label} part: {p}", f"{v:.1f} ms (cpu {c:.1f} ms)", ""))

vod = open(os.path.join(out, "numpy_vod.txt")).read()
m = re.search(r"ours \(regression VOD\)\s+([\d.]+) ms", vod)
n = re.search(r"numpy.linalg.lstsq\s+([\d.]+) ms", vod)
rows.append(("numpy: regression VOD in-process, ours / lstsq", f"{m[1]} / {n[1]} ms", ""))
q = re.search(r"qn2 vod \(whole process\)\s+([\d.]+) ms", vod)
s = re.search(r"numpy script \(process\)\s+([\d.]+) ms", vod)
r = re.search(r"qn2 vod is ([\d.]+) times faster", vod)
rows.append(("numpy: qn2 vod / numpy script, whole processes",
             f"{q[1]} / {s[1]} ms = {r[1]}x", ">= 10x"))
exp = open(os.path.join(out, "numpy_export.txt")).read()
m = re.search(r"ours \(one-graph file\)\s+([\d.]+) ms", exp)
n = re.search(r"numpy.savetxt\s+([\d.]+) ms", exp)
rows.append(("numpy: one-graph text file, ours / savetxt", f"{m[1]} / {n[1]} ms", ""))

w = max(len(r[0]) for r in rows)
f = max(len(r[1]) for r in rows)
print(f"| {'work'.ljust(w)} | {'figure'.ljust(f)} | target |")
print(f"|{'-' * (w + 2)}|{'-' * (f + 2)}|--------|")
for work, figure, target in rows:
    print(f"| {work.ljust(w)} | {figure.ljust(f)} | {target} |")
PY
