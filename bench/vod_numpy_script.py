#!/usr/bin/env python3
"""What a user would write instead of `qn2 vod`: read the raw file, turn samples into distances
through the Quenlo II table built from the set file's calibration, fit a line by least squares.

    vod_numpy_script.py SET.qn2 FROM_MS TO_MS
"""
import configparser
import os
import sys

import numpy as np

set_path, t_from, t_to = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
ini = configparser.ConfigParser(interpolation=None, strict=False)
ini.optionxform = str
with open(set_path, encoding="cp1252") as f:
    ini.read_file(f)
s, c = ini["settings"], ini["Channel1"]
speed = float(s["SampleSpeedInHz"])
pre = int(s["PreTriggerPts"])

vf = int(c["VF"]) * 1e-6
rp = int(c["RP"]) * 1e-3
rsrf = int(c["RSRF"]) * 1e-3
kvt = int(c["KVT"]) * 1e-6
kvs = int(c["KVS"]) * 1e-6
vtf = int(c.get("VTF", "1000000"))
offset = vtf * 1e-6 if -100000 <= vtf <= 100000 else vf
vt = (5 / 16383 * np.mean([int(c[f"VT{i}"]) for i in range(16)]) - offset) / kvt
vs0 = np.mean([int(c[f"VS{i}"]) for i in range(16)]) * 5 / 16383 / kvs - vf
vx0 = (rsrf * vs0 - rp * vt) / (rsrf - rp)
ru = float(c["Unit resistance"].replace(",", "."))
x = ((rsrf * (np.arange(4096) * 5 / 4095 / kvs - vf)) - rp * vt) / (rsrf - rp)
x = np.minimum(x, vx0)
x = np.where(x >= vt, vt * 0.99999, x)
x = np.where(x < 0, 1e-6, x)
table = rsrf / ru * (vx0 / (vt - vx0) - x / (vt - x))

raw = os.path.splitext(set_path)[0] + ".raw"
words = np.fromfile(raw, dtype="<u2") & 0x3FFF
first = max(0, int(np.ceil(t_from * speed / 1000)) + pre)
last = min(words.size - 1, int(np.floor(t_to * speed / 1000)) + pre)
t = (np.arange(first, last + 1) - pre) * 1000 / speed
d = table[np.minimum(words[first:last + 1], 4095)]
slope = np.linalg.lstsq(np.vstack([t, np.ones_like(t)]).T, d, rcond=None)[0][0]
print(f"VOD = {slope * 1000:.1f} m/s")
