#!/usr/bin/env python3
"""The qn2 tool as a script uses it: exit codes, JSON keys, texts, and a VOD recovered from a
data set of known VOD made by the physical model.

    qn2_cli_test.py QN2 QN2-MAKESET
"""
import json
import os
import subprocess
import sys
import tempfile

from qn2check import ENV, check, finish, run

makeset = sys.argv[2]


with tempfile.TemporaryDirectory() as folder:
    # Nothing may reach the user's own folders.
    ENV.update(HOME=folder, XDG_DOCUMENTS_DIR=os.path.join(folder, "docs"))
    subprocess.run([makeset, folder, "shot", "--quiet", "--comment", "true VOD 5200 then 6100 m/s"],
                   check=True)
    s = os.path.join(folder, "shot.qn2")
    before = open(s, "rb").read()

    r = run("--help")
    check("help", r.returncode == 0 and "vod" in r.stdout, r.stderr)
    r = run()
    check("no command is bad usage", r.returncode == 2, r.returncode)

    r = run("info", s, "--json")
    check("info exit", r.returncode == 0, r.stderr)
    info = json.loads(r.stdout)
    for key in ("kind", "serial_number", "measurement", "sample_speed_hz", "pre_trigger_pts",
                "points_per_channel", "t0_ms", "dt_ms", "time_unit", "distance_unit",
                "unit_resistance", "comment", "graphs"):
        check(f"info key {key}", key in info, sorted(info))
    check("info values", info["kind"] == "qn2" and info["points_per_channel"] == 1048576
          and info["distance_unit"] == "m" and info["graphs"][0]["number"] == 1, info)
    for key in ("number", "event", "section", "title", "start_ms", "end_ms", "removed", "moved"):
        check(f"graph key {key}", key in info["graphs"][0], info["graphs"][0])

    # The column segment runs from 1.096 ms to 1.998 ms at 6100 m/s.
    r = run("vod", s, "--from", "1.2", "--to", "1.9", "--json")
    check("vod exit", r.returncode == 0, r.stderr)
    vod = json.loads(r.stdout)
    for key in ("method", "graph", "from", "to", "vod", "unit", "label", "slope", "intercept",
                "samples"):
        check(f"vod key {key}", key in vod, sorted(vod))
    check("vod recovered", abs(vod["vod"] - 6100) < 6100 * 0.003, vod)
    check("vod label", vod["label"].endswith(" m/s") and vod["samples"] == 701, vod)
    r = run("vod", s, "--from", "1.9", "--to", "1.2")
    check("vod text is the label", r.returncode == 0 and r.stdout.strip() == vod["label"], r.stdout)
    r = run("vod", s, "--from", "1.2", "--to", "1.9", "--method", "two-point", "--json")
    two = json.loads(r.stdout)
    check("two-point", r.returncode == 0 and two["label"].startswith("VOD = ")
          and abs(two["vod"] - 6100) < 6100 * 0.01, two)

    # The statistics beside the existing keys: an interval around the VOD, the quantisation bound.
    for key in ("r_squared", "residual_rms", "vod_std_error", "vod_ci_low", "vod_ci_high",
                "ci_method", "steadiness"):
        check(f"vod statistics key {key}", key in vod, sorted(vod))
    check("vod interval", vod["vod_ci_low"] < vod["vod"] < vod["vod_ci_high"]
          and vod["vod_ci_high"] - vod["vod_ci_low"] < 0.01 * vod["vod"]
          and vod["r_squared"] > 0.999 and vod["steadiness"]["verdict"] == "steady", vod)
    check("two-point bound", 0 < two["quantisation_bound_percent"] < 5
          and two["quantisation_warning"] == (two["quantisation_bound_percent"] > 1), two)
    r = run("vod", s, "--from", "1.2", "--to", "1.205", "--method", "two-point", "--json")
    short = json.loads(r.stdout)
    check("two-point warning over five samples", short["quantisation_warning"]
          and "exceeds 1 %" in short["warning"], short)

    # Regions: the booster (0.5 m at 5200 m/s from 1 ms) and the column (6100 m/s) to 6 m.
    r = run("regions", s, "--json")
    check("regions exit", r.returncode == 0, r.stderr)
    reg = json.loads(r.stdout)
    check("two regions", len(reg["regions"]) == 2 and len(reg["breakpoints"]) == 1, reg)
    if len(reg["regions"]) == 2:
        check("breakpoint", abs(reg["breakpoints"][0] - (1 + 0.5 / 5.2)) < 0.002, reg["breakpoints"])
        for region, true in zip(reg["regions"], (5200, 6100)):
            check(f"region {true}", abs(region["vod"] - true) < true * 0.005
                  and region["vod_ci_low"] <= region["vod"] <= region["vod_ci_high"]
                  and region["label"].endswith(" m/s"), region)
        check("detonation", abs(reg["detonation"]["start"] - 1) < 0.003
              and reg["detonation"]["end_kind"] == "probe consumed"
              and abs(reg["detonation"]["end_distance"] - 6) < 0.03, reg["detonation"])
    check("verdict", reg["verdict"]["verdict"] == "steady detonation", reg["verdict"])
    r = run("regions", s, "--from", "1.2", "--to", "1.9")
    check("regions text", r.returncode == 0 and r.stdout.count("region ") == 1
          and "verdict: steady detonation" in r.stdout, r.stdout)
    subprocess.run([makeset, folder, "stall", "--quiet", "--probe-length", "6", "--segment",
                    "2:6500", "--segment", "1.5:4000", "--noise", "1.5"], check=True)
    r = run("regions", os.path.join(folder, "stall.qn2"), "--json")
    stall = json.loads(r.stdout)
    check("failed shot", stall["verdict"]["verdict"] == "failed"
          and stall["detonation"]["end_kind"] == "flat line" and len(stall["regions"]) == 2
          and abs(stall["verdict"]["distance_reached"] - 3.5) < 0.02
          and "fell to zero at" in stall["verdict"]["reason"], stall["verdict"])
    r = run("regions", s, "--from", "1", "--graph", "1")
    check("regions --from needs --to", r.returncode == 2, r.returncode)

    for name, args, code in [
        ("time not a number", ["--from", "abc", "--to", "1"], 2),
        ("time nan", ["--from", "nan", "--to", "1"], 2),
        ("time infinite", ["--from", "inf", "--to", "1"], 2),
        ("time outside", ["--from", "1", "--to", "5000"], 1),
        ("equal times", ["--from", "1.5", "--to", "1.5"], 1),
        ("missing graph", ["--from", "1", "--to", "2", "--graph", "7"], 1),
        ("missing --to", ["--from", "1"], 2),
    ]:
        r = run("vod", s, *args)
        check(f"vod {name}", r.returncode == code and r.stderr.startswith("qn2: "),
              (r.returncode, r.stderr))
    r = run("vod", os.path.join(folder, "absent.qn2"), "--from", "1", "--to", "2")
    check("absent set", r.returncode == 1 and "Error 2 : Graphs not shown." in r.stderr, r.stderr)

    r = run("average", s, "--from", "1.2", "--to", "1.9", "--json")
    avg = json.loads(r.stdout)
    check("average", r.returncode == 0 and avg["text"].startswith("Average from (")
          and 0.5 < avg["value"] < 6, avg)
    r = run("integral", s, "--from", "1.2", "--to", "1.9", "--json")
    integral = json.loads(r.stdout)
    check("integral", r.returncode == 0 and {"value", "text", "end_time"} <= set(integral)
          and integral["text"].endswith("m * ms"), integral)

    r = run("despike", s, "--graph", "1", "--from", "1", "--to", "2")
    check("despike refuses the channel graph", r.returncode == 1 and "Original" in r.stderr,
          r.stderr)
    check("nothing written by the analyses",
          open(s, "rb").read().replace(b"Write=b", b"").replace(b"NrAnnotations=0", b"")
          .count(b"=") == before.count(b"="), "set file changed")

    # A sub-graph over the detonation, with a backward step to remove.
    text = open(s, "rb").read().replace(b"[settings]\r\n", b"[settings]\r\nNrEventGraphs=1\r\n", 1)
    with open(s, "wb") as f:
        f.write(text + b"[Event1]\r\nEventTitle=Column\r\nEventChannelNr=1\r\n"
                b"StartTimeInMilliSec=1\r\nEndTimeMilliSec=2.2\r\n")
    r = run("despike", s, "--graph", "2", "--dry-run", "--json")
    check("despike dry run", r.returncode == 0 and json.loads(r.stdout)["moved"] == 0, r.stdout)
    counted = json.loads(r.stdout)["count"]
    r = run("despike", s, "--graph", "2", "--json")
    moved = json.loads(r.stdout)
    check("despike moves", r.returncode == 0 and moved["moved"] == counted, (counted, r.stdout))
    r = run("despike", s, "--graph", "2", "--json")
    check("despike again finds none", json.loads(r.stdout)["count"] == 0, r.stdout)

finish("qn2 cli")
