#!/usr/bin/env python3
"""The one-graph text export of a whole recording (1,048,576 samples of the physical model):
our export against numpy.savetxt writing the same times and values in the same patterns, in one
run. Needs numpy (Debian python3-numpy: run with /usr/bin/python3 where another python3 comes
first on the path).

    python3 bench/compare_numpy_export.py [build-dir]
"""
import os
import sys
import tempfile
import time

import numpy as np

from ours import run_ours

build = sys.argv[1] if len(sys.argv) > 1 else "build"
with tempfile.TemporaryDirectory() as folder:
    ours_ms = run_ours(build, "bench_export", "BM_OneGraphFileWholeRecording", folder, 2)
    t = np.fromfile(os.path.join(folder, "t.f64"))
    v = np.fromfile(os.path.join(folder, "v.f64"))
    with open(os.path.join(folder, "ours.txt"), "rb") as f:
        ours_text = f.read()

    theirs = os.path.join(folder, "numpy.txt")
    table = np.column_stack((t, v))
    best = float("inf")
    for _ in range(5):
        start = time.perf_counter()
        np.savetxt(theirs, table, fmt=("%.4f", "%.6f"), delimiter=",", newline="\r\n")
        best = min(best, time.perf_counter() - start)
    numpy_ms = best * 1000
    with open(theirs, "rb") as f:
        numpy_text = f.read()

ours_lines = ours_text.split(b"\r\n")
numpy_lines = numpy_text.split(b"\r\n")
differing = sum(1 for a, b in zip(ours_lines, numpy_lines) if a != b)
print(f"lines                     {t.size}")
print(f"ours (one-graph file)     {ours_ms:8.1f} ms   {len(ours_text)} bytes")
print(f"numpy.savetxt             {numpy_ms:8.1f} ms   {len(numpy_text)} bytes")
print(f"numpy / ours              {numpy_ms / ours_ms:8.1f} x")
print(f"lines that differ         {differing}"
      "   (halves: ours away from zero, C's printf to even)")
