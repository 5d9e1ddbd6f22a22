#!/usr/bin/env python3
"""Regression VOD over a whole recording: our code against numpy's least squares, on the same
converted distances, in one run. Then whole processes side by side: `qn2 vod` on a sub-graph of
a data set with three sub-graphs against the numpy script a user would write instead
(vod_numpy_script.py: raw file, table, least squares), run alternately, medians of 15 runs.

    python3 bench/compare_numpy_vod.py [build-dir]
"""
import re
import statistics
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

from ours import run_ours

build = sys.argv[1] if len(sys.argv) > 1 else "build"
with tempfile.TemporaryDirectory() as folder:
    ours_ms = run_ours(build, "bench_dataset", "BM_RegressionVodWholeRecording", folder, 1)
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


def wall_ms(cmd, env):
    start = time.perf_counter()
    out = subprocess.run(cmd, env=env, check=True, capture_output=True, text=True).stdout
    return (time.perf_counter() - start) * 1000, out

script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "vod_numpy_script.py")
with tempfile.TemporaryDirectory() as folder:
    env = dict(os.environ, HOME=folder, XDG_DOCUMENTS_DIR=os.path.join(folder, "docs"))
    subprocess.run([os.path.join(build, "bin", "qn2-makeset"), folder, "Shot", "--quiet"],
                   env=env, check=True)
    set_file = os.path.join(folder, "Shot.qn2")
    text = open(set_file, newline="").read()
    text = re.sub(r"NrEventGraphs=[^\r\n]*\r?\n", "", text)
    text = text.replace("[settings]\r\n", "[settings]\r\nNrEventGraphs=3\r\n", 1)
    for n, (a, b) in enumerate([(0.5, 2.5), (1.0, 2.0), (1.1, 1.95)], start=1):
        text += f"[Event{n}]\r\nStartTimeInMilliSec={a}\r\nEndTimeMilliSec={b}\r\n"
        text += f"EventTitle=Column {n}\r\n"
    open(set_file, "w", newline="").write(text)
    qn2_cmd = [os.path.join(build, "bin", "qn2"), "vod", set_file, "--graph", "3",
               "--from", "1.2", "--to", "1.9"]
    numpy_cmd = [sys.executable, script, set_file, "1.2", "1.9"]
    qn2_runs, numpy_runs = [], []
    for _ in range(15):
        ms, qn2_out = wall_ms(qn2_cmd, env)
        qn2_runs.append(ms)
        ms, numpy_out = wall_ms(numpy_cmd, env)
        numpy_runs.append(ms)
qn2_vod = float(re.search(r"([0-9.]+) m/s", qn2_out).group(1))
numpy_vod = float(re.search(r"([0-9.]+) m/s", numpy_out).group(1))
qn2_med, numpy_med = statistics.median(qn2_runs), statistics.median(numpy_runs)
print(f"qn2 vod (whole process)  {qn2_med:8.3f} ms   min {min(qn2_runs):.3f}   {qn2_vod:.1f} m/s")
print(f"numpy script (process)   {numpy_med:8.3f} ms   min {min(numpy_runs):.3f}   "
      f"{numpy_vod:.1f} m/s")
print(f"qn2 vod is {numpy_med / qn2_med:.1f} times faster")
if abs(qn2_vod - numpy_vod) > 0.01 * qn2_vod:
    sys.exit(f"the two VODs differ: {qn2_vod} and {numpy_vod}")
