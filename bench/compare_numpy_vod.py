#!/usr/bin/env python3
"""Regression VOD over a whole recording: our code against numpy's least squares, on the same
converted distances, in one run.

    python3 bench/compare_numpy_vod.py [build-dir]
"""
import json
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

build = sys.argv[1] if len(sys.argv) > 1 else "build"
with tempfile.TemporaryDirectory() as folder:
    out = subprocess.run(
        [os.path.join(build, "bench", "bench_dataset"),
         "--benchmark_filter=BM_RegressionVodWholeRecording",
         "--benchmark_format=json", "--benchmark_min_time=1"],
        env=dict(os.environ, QN2_BENCH_DUMP=folder), check=True, capture_output=True, text=True)
    ours = json.loads(out.stdout)["benchmarks"][0]
    ours_ms = ours["real_time"] if ours["time_unit"] == "ms" else ours["real_time"] / 1e6
    x = np.fromfile(os.path.join(folder, "x.f64"))
    y = np.fromfile(os.path.join(folder, "y.f64"))

def best_of(f, runs=20):
    best = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        result = f()
        best = min(best, time.perf_counter() - start)
    return best * 1000, result

a = np.vstack([x, np.ones_like(x)]).T
lstsq_ms, (coef, *_rest) = best_of(lambda: np.linalg.lstsq(a, y, rcond=None))
polyfit_ms, poly = best_of(lambda: np.polyfit(x, y, 1))
print(f"samples                  {x.size}")
print(f"ours (regression VOD)    {ours_ms:8.3f} ms")
print(f"numpy.linalg.lstsq       {lstsq_ms:8.3f} ms   slope {coef[0] * 1000:.3f} per s")
print(f"numpy.polyfit(deg 1)     {polyfit_ms:8.3f} ms   slope {poly[0] * 1000:.3f} per s")
