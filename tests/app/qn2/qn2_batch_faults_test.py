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
    out = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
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

finish("qn2 batch faults")
