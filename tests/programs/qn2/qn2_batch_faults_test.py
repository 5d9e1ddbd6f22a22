#!/usr/bin/env python3
"""qn2 batch under faults: a table or report aimed at a file of a set the run reads, a set whose
analysis never ends, more workers asked for than there are processors, and sets whose figures
cannot be trusted (a partial download, a cut raw file, impossible calibrations).

    qn2_batch_faults_test.py QN2 QN2-MAKESET
"""
import csv
import hashlib
import os
import subprocess
import sys
import tempfile
import time

import json

import qn2check
from qn2check import ENV, check, finish

qn2, makeset = sys.argv[1], sys.argv[2]


def run(*args, timeout=300):
    return qn2check.run(*args, timeout=timeout)


def make(folder, name, *extra):
    os.makedirs(folder, exist_ok=True)
    subprocess.run([makeset, folder, name, "--quiet", "--force", *extra], check=True)
    return os.path.join(folder, name + ".qn2")


def digests(folder):
    """Every file's digest; the empty lock files that readers of a set make are left out."""
    out = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if name.startswith(".") and name.endswith(".qn2.lock") and os.path.getsize(path) == 0:
            continue
        if os.path.isfile(path) and not os.path.islink(path):
            out[name] = hashlib.sha256(open(path, "rb").read()).hexdigest()
    return out


def rows_of(path):
    return {row["set"]: row for row in csv.DictReader(open(path, newline="", encoding="utf-8"))}


with tempfile.TemporaryDirectory() as top:
    ENV.update(HOME=top, XDG_DOCUMENTS_DIR=os.path.join(top, "docs"))
    shots = os.path.join(top, "shots")
    make(shots, "S1")
    make(shots, "S2", "--segment", "6:6050", "--seed", "2")

    # ---- The table is never written onto a file of a set the run reads, nor through a link.
    before = digests(shots)
    link = os.path.join(top, "evil.csv")
    os.symlink(os.path.join(shots, "S2.raw"), link)
    targets = {"set file": os.path.join(shots, "S1.qn2"),
               "raw data": os.path.join(shots, "S2.raw"),
               "link to raw data": link,
               "a name the set's files take": os.path.join(shots, "S1.csv")}
    for what, target in targets.items():
        r = run("batch", shots, "--output", target)
        check(f"table onto {what} refused", r.returncode == 1 and
              f"qn2: cannot write the table {target}: it is one of the files of the data set"
              in r.stderr, (r.returncode, r.stderr))
        check(f"table onto {what}: the analysis went on", "steady VOD (m/s): n 2" in r.stdout,
              r.stdout)
        check(f"table onto {what}: every file as it was", digests(shots) == before, what)
    check("the link still leads to the raw data", os.path.islink(link), link)
    check("no table beside the sets", not os.path.exists(os.path.join(shots, "S1.csv")), shots)
    ok = run("batch", shots, "--output", os.path.join(top, "fine.csv"))
    check("a table elsewhere is written", ok.returncode == 0 and
          set(rows_of(os.path.join(top, "fine.csv"))) == {"S1.qn2", "S2.qn2"}, ok.stderr)

    # ---- Nor is a report written onto a set's file through a link in the reports folder.
    if os.path.exists(os.path.join(os.path.dirname(qn2), "qn2-draw")):
        reports = os.path.join(top, "reports")
        os.mkdir(reports)
        os.symlink(os.path.join(shots, "S2.qn2"), os.path.join(reports, "S1.pdf"))
        table = os.path.join(top, "reports.csv")
        r = run("batch", shots, "--output", table, "--reports", reports)
        rows = rows_of(table)
        check("report onto a set's file refused", r.returncode == 1 and
              rows["S1.qn2"]["report"] == "" and
              "report not written: " + os.path.join(reports, "S1.pdf") +
              " is one of the files of the data set" in rows["S1.qn2"]["problems"], rows["S1.qn2"])
        check("the other report written", rows["S2.qn2"]["report"] ==
              os.path.join(reports, "S2.pdf"), rows["S2.qn2"])
        check("report refusal: every file as it was", digests(shots) == before, "")

    # ---- A set whose analysis never ends (its compressed data is a FIFO) fails with the reason
    # when its time is up; the run goes on and ends.
    hung = os.path.join(top, "hung")
    make(hung, "A1")
    make(hung, "B2")
    lines = open(os.path.join(hung, "B2.qn2"), "rb").read().replace(
        b"RawFileCompressed=F", b"RawFileCompressed=T")
    open(os.path.join(hung, "B2.qn2"), "wb").write(lines)
    os.remove(os.path.join(hung, "B2.raw"))
    os.mkfifo(os.path.join(hung, "B2.cmp"))
    make(hung, "C3")
    table = os.path.join(top, "hung.csv")
    started = time.monotonic()
    r = run("batch", hung, "--output", table, "--time-limit", "3", timeout=120)
    check("a hanging set does not hang the run", r.returncode == 1, (r.returncode, r.stderr))
    rows = rows_of(table) if os.path.exists(table) else {}
    check("the hanging set failed with a reason", rows.get("B2.qn2", {}).get("status") == "failed"
          and rows["B2.qn2"]["problems"] != "", rows.get("B2.qn2"))
    check("the hanging set named on standard error",
          "B2.qn2: not analysed: " in r.stderr, r.stderr)
    check("the others analysed", all(rows.get(n, {}).get("status") == "analysed"
                                     for n in ("A1.qn2", "C3.qn2")), rows)
    r = run("batch", hung, "--time-limit", "0", timeout=60)
    check("--time-limit 0 refused", r.returncode == 2 and "--time-limit" in r.stderr, r.stderr)

    # ---- --jobs far beyond the processors: the same table as the default.
    many = run("batch", shots, "--output", os.path.join(top, "many.csv"), "--jobs", "1000")
    check("--jobs 1000 gives the same table", many.returncode == 0 and
          open(os.path.join(top, "many.csv"), "rb").read() ==
          open(os.path.join(top, "fine.csv"), "rb").read(), many.stderr)

    # ---- Sets whose figures cannot be taken as they stand.
    odd = os.path.join(top, "odd")
    sim = os.path.join(top, "sim")
    ENV["QUENLO2_SIMULATOR"] = sim
    r = run("simulator", "make", "--vod", "6100", "--unit-res", "10")
    check("simulator made", r.returncode == 0, r.stderr)
    make(odd, "A_good")
    # A download that broke off at 40 %: the detonation was recorded, most of the rest not.
    run("simulator", "fail", "--at", "40")
    r = run("retrieve", "--folder", odd, "--name", "B_partial", "--unit-res", "10")
    check("a broken download is not stored", r.returncode == 1 and r.stderr.startswith(
        "qn2: Error - data not stored\nThe download broke off at 40 %: 629146 of the 1048576 "
        "samples were never received. Kept: "), r.stderr)
    run("simulator", "fail", "--never")
    partial = os.path.join(odd, "B_partial.qn2")
    r = run("regions", partial, "--json")
    j = json.loads(r.stdout) if r.returncode == 0 else {}
    verdict = j.get("verdict", {})
    check("the partial download's detonation is found", verdict.get("verdict") ==
          "steady detonation" and abs(j["regions"][-1]["vod"] - 6100) < 6100 * 0.005, r.stdout)
    check("its verdict says samples were never received",
          "samples of the range were never received" in verdict.get("reason", ""), verdict)
    check("qn2 regions names the shortfall", "629146 of the 1048576 samples of this test were "
          "never received from the recorder" in r.stderr, r.stderr)
    # The samples never received are in no export.
    text = open(partial, encoding="cp1252").read()
    runs = next(l for l in text.splitlines() if l.startswith("PtsNotReceived=")).split("=")[1]
    first_run = [int(v) for v in runs.split(",")[0].split("-")]
    info = json.loads(run("info", partial, "--json").stdout)
    t0, dt = info["t0_ms"], info["dt_ms"]
    last_missing = t0 + first_run[1] * dt
    r = run("export", partial, "--format", "clip-xy", "--from", f"{last_missing - 0.0094}",
            "--to", f"{last_missing + 0.0104}")
    times = [float(l.split(",")[0]) for l in r.stdout.splitlines() if l]
    check("export leaves out what never arrived", r.returncode == 0 and len(times) == 10 and
          min(times) > last_missing + dt / 2, (r.returncode, r.stdout, r.stderr))
    # A raw file cut short, and calibrations the recorder or its probe cannot have.
    make(odd, "C_cut")
    os.truncate(os.path.join(odd, "C_cut.raw"), 100000)
    r = run("info", os.path.join(odd, "C_cut.qn2"))
    check("qn2 info names a cut raw file", "points_per_channel: 50000" in r.stdout and
          "holds 50000 samples, but the set file says 1048576 were downloaded" in r.stderr,
          r.stderr)
    for name, key, value in (("D_tiny", "Unit resistance", "1e-9"),
                             ("E_huge", "Unit resistance", "1e9"),
                             ("F_absurd", "Unit resistance", "1e-300"),
                             ("G_rp", "RP", "-2147483648")):
        path = make(odd, name)
        lines = open(path, "rb").read().decode("cp1252").split("\r\n")
        lines = [f"{key}={value}" if l.startswith(key + "=") else l for l in lines]
        open(path, "wb").write("\r\n".join(lines).encode("cp1252"))
    r = run("regions", os.path.join(odd, "F_absurd.qn2"))
    check("no VOD that is not a number", "Infinity" not in r.stdout and "NaN" not in r.stdout
          and "region 1: " in r.stdout and ": , " not in r.stdout, r.stdout)
    check("an impossible calibration is named", "is not one the recorder and its probe can have"
          in r.stderr, r.stderr)
    table = os.path.join(top, "odd.csv")
    r = run("batch", odd, "--output", table)
    rows = rows_of(table)
    problems = {n: rows[n]["problems"] for n in rows}
    check("partial download named in the table", "samples of this test were never received"
          in problems.get("B_partial.qn2", ""), problems)
    check("cut raw file named in the table", "holds 50000 samples, but the set file says "
          "1048576" in problems.get("C_cut.qn2", ""), problems)
    for name in ("D_tiny.qn2", "E_huge.qn2", "F_absurd.qn2", "G_rp.qn2"):
        check(f"{name}: calibration named", "is not one the recorder and its probe can have" in
              problems.get(name, "") and rows[name]["steady_vod"] == "", rows.get(name))
        check(f"{name}: no VOD field that is not a number", all(
            "NaN" not in v and "Infinity" not in v for v in rows[name].values()), rows[name])
        check(f"{name}: named on standard error", f"{name}: The calibration of" in r.stderr,
              r.stderr)
    good = [float(rows[n]["steady_vod"]) for n in ("A_good.qn2", "B_partial.qn2")]
    check("only trusted VODs in the summary", f"steady VOD (m/s): n 2, mean "
          f"{sum(good) / 2:.1f}" in r.stdout, (r.stdout, good))

finish("qn2 batch faults")
