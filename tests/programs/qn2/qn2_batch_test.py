#!/usr/bin/env python3
"""qn2 batch over a folder of data sets of known VOD and bad inputs: one CSV row per set, the
failures named on standard error while the run goes on, the exit code, progress only on a
terminal, and a closing summary that equals an independent recomputation from the CSV. Also
qn2 --version and the manual page made from the --help texts.

    qn2_batch_test.py QN2 QN2-MAKESET MANPAGE
"""
import csv
import math
import os
import pty
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

from qn2check import ENV, check, finish, run

qn2, makeset, manpage = sys.argv[1], sys.argv[2], sys.argv[3]


# --version and the manual page.
r = run("--version")
check("version", r.returncode == 0 and re.fullmatch(r"qn2 \(QN2Analyze\) \d+\.\d+\.\d+\n", r.stdout),
      (r.returncode, r.stdout))
page = open(manpage, encoding="utf-8").read()
top = run("--help").stdout
commands = re.findall(r"^\s{2}(\w+)\s{2,}", top.split("Subcommands:")[-1], re.M)
check("help lists commands", {"batch", "vod", "info"} <= set(commands), commands)
for command in commands:
    check(f"manual page has {command}", f".SS {command}\n" in page, command)
    sub = run(command, "--help").stdout
    # Every option's description of --help (first words, unwrapped) is in the page.
    for line in sub.splitlines():
        m = re.match(r"\s{2}(-{1,2}[\w-]+|[A-Z][A-Z0-9_]+)\S*(?:\s+\S+)*?\s{2,}(\S.*)$", line)
        if m and not m.group(1).startswith("-h"):
            words = m.group(2).split()[:4]
            check(f"manual page has {command} {m.group(1)}",
                  " ".join(words).replace("-", "\\-") in page.replace("\n", " "), words)
check("manual page renders", subprocess.run(
    ["groff", "-man", "-Tutf8", "-ww", "-z", manpage], capture_output=True, text=True).stderr == "",
    "groff warnings")

with tempfile.TemporaryDirectory() as home:
    ENV.update(HOME=home, XDG_DOCUMENTS_DIR=os.path.join(home, "docs"))
    sets = os.path.join(home, "shots")
    truths = {"a_6100": "--segment 6:6100", "b_6050": "--segment 6:6050 --noise 1 --seed 3",
              "c_5980": "--segment 6:5980 --seed 4", "d_feet": "--feet --segment 18:20000"}
    for name, options in truths.items():
        subprocess.run([makeset, sets, name, "--quiet", *options.split()], check=True)
    # Bad inputs beside them: a file that is no set, a set without its raw data, a set of
    # another recorder kind, and a sub-folder.
    with open(os.path.join(sets, "notes.txt"), "w") as f:
        f.write("not a data set\n")
    subprocess.run([makeset, sets, "e_noraw", "--quiet"], check=True)
    os.remove(os.path.join(sets, "e_noraw.raw"))
    shutil.copy(os.path.join(sets, "a_6100.qn2"), os.path.join(sets, "f_other.grd"))
    os.mkdir(os.path.join(sets, "archive"))
    # A compressed copy of a set: analysed as its original.
    r = run("copy", os.path.join(sets, "a_6100.qn2"), "--to", sets, "--name", "g_packed",
            "--compress")
    check("compressed copy made", r.returncode == 0, r.stderr)

    table = os.path.join(home, "results.csv")
    r = run("batch", sets, "--output", table)
    check("batch exit 1 when a set failed", r.returncode == 1, (r.returncode, r.stderr))
    rows = list(csv.DictReader(open(table, newline="", encoding="utf-8")))
    names = [row["set"] for row in rows]
    check("one row per set", names == ["a_6100.qn2", "b_6050.qn2", "c_5980.qn2", "d_feet.qn2",
                                       "e_noraw.qn2", "f_other.grd", "g_packed.qn2"], names)
    by = {row["set"]: row for row in rows}
    for name in ("a_6100.qn2", "b_6050.qn2", "c_5980.qn2", "d_feet.qn2"):
        check(f"{name} analysed", by.get(name, {}).get("status") == "analysed", by.get(name))
    check("missing raw named", by["e_noraw.qn2"]["status"] == "failed" and
          "e_noraw.raw is missing" in by["e_noraw.qn2"]["problems"], by["e_noraw.qn2"])
    check("other kind fails with its reason", by["f_other.grd"]["status"] == "failed" and
          by["f_other.grd"]["problems"] != "", by["f_other.grd"])
    err = r.stderr
    for needle in ("notes.txt: not a data set, skipped", "e_noraw.qn2: not analysed:",
                   "f_other.grd: not analysed:"):
        check(f"stderr names {needle}", needle in err, err)
    check("no line for the sets' own files", "a_6100.raw" not in err and "archive" not in err, err)
    check("no progress on a pipe", "\r" not in err and " of 6" not in err, err)
    check("compressed set as its original", by.get("g_packed.qn2", {}).get("steady_vod") ==
          by["a_6100.qn2"]["steady_vod"] != "", by.get("g_packed.qn2"))
    for name, truth in (("a_6100.qn2", 6100), ("b_6050.qn2", 6050), ("c_5980.qn2", 5980)):
        v = by[name]["steady_vod"]
        check(f"{name} steady VOD near the truth", v != "" and abs(float(v) - truth) < truth * 0.005,
              (name, v))
        low, vod, high = (float(by[name].get(k) or "nan")
                          for k in ("region1_ci_low", "region1_vod", "region1_ci_high"))
        check(f"{name} interval around the VOD", low <= vod <= high, by[name])

    # Sets analysed one or several at a time give the same table and lines, in folder order.
    first = open(table, "rb").read()
    for jobs in ("1", "3"):
        other = os.path.join(home, f"jobs{jobs}.csv")
        j = run("batch", sets, "--output", other, "--jobs", jobs)
        check(f"--jobs {jobs} same table", open(other, "rb").read() == first, jobs)
        check(f"--jobs {jobs} same lines", (j.returncode, j.stdout, j.stderr) ==
              (r.returncode, r.stdout, r.stderr), (j.stderr, r.stderr))
    j = run("batch", sets, "--jobs", "0")
    check("--jobs 0 refused", j.returncode == 2 and "--jobs" in j.stderr, j.stderr)

    # The summary, recomputed from the table alone.
    summary = r.stdout.strip().splitlines()
    for unit in sorted({row["vod_unit"] for row in rows if row["steady_vod"]}):
        vods = [float(row["steady_vod"]) for row in rows
                if row["steady_vod"] and row["vod_unit"] == unit]
        line = next((l for l in summary if l.startswith(f"steady VOD ({unit}): ")), "")
        m = re.fullmatch(r"steady VOD \(.+\): n (\d+), mean (\S+), SD (\S+), CV (\S+) %, "
                         r"min (\S+), max (\S+)", line)
        check(f"summary line for {unit}", m, summary)
        if not m:
            continue
        n = len(vods)
        mean = statistics.fmean(vods)
        sd = statistics.stdev(vods) if n > 1 else None
        expect = [str(n), f"{mean:.1f}", f"{sd:.1f}" if sd is not None else "-",
                  f"{sd / mean * 100:.2f}" if sd is not None else "-",
                  f"{min(vods):.1f}", f"{max(vods):.1f}"]
        got = list(m.groups())
        # Printed figures are rounded half away from zero; Python rounds half to even, which
        # can differ only in the last digit of an exact half.
        close = all(g == e or (g != "-" and e != "-" and math.isclose(float(g), float(e),
                                                                     abs_tol=0.1))
                    for g, e in zip(got, expect))
        check(f"summary for {unit} equals the recomputation", close, (got, expect))

    # A test report per analysed set, drawn by qn2-draw (built with the windows).
    if os.path.exists(os.path.join(os.path.dirname(qn2), "qn2-draw")):
        reports = os.path.join(home, "reports")
        r = run("batch", sets, "--output", os.path.join(home, "with-reports.csv"),
                "--reports", reports)
        rows = list(csv.DictReader(open(os.path.join(home, "with-reports.csv"), newline="")))
        for row in rows:
            pdf = os.path.join(reports, row["set"].split(".")[0] + ".pdf")
            if row["status"] == "analysed":
                check(f"report of {row['set']}", row["report"] == pdf and
                      open(pdf, "rb").read(5) == b"%PDF-", row)
            else:
                check(f"no report of {row['set']}", row["report"] == "" and
                      not os.path.exists(pdf), row)
        target = os.path.join(sets, "notes.txt", "reports")
        r = run("batch", sets, "--output", os.path.join(home, "x.csv"), "--reports", target)
        check("reports folder that cannot be made", r.returncode == 1 and
              "qn2: cannot write reports to" in r.stderr and os.path.exists(
                  os.path.join(home, "x.csv")), r.stderr)

    # Progress shows on a terminal.
    master, slave = pty.openpty()
    p = subprocess.run([qn2, "batch", sets, "--output", os.path.join(home, "tty.csv")],
                       stdout=subprocess.PIPE, stderr=slave, env=ENV)
    os.close(slave)
    shown = b""
    try:
        while True:
            chunk = os.read(master, 65536)
            if not chunk:
                break
            shown += chunk
    except OSError:
        pass
    os.close(master)
    check("progress on a terminal", b"7 of 7" in shown and p.returncode == 1, shown[-300:])

    # Without --output the table goes to standard output and the summary to standard error.
    r = run("batch", sets)
    check("table on stdout", r.stdout.startswith("set,status,") and "steady VOD (" in r.stderr,
          r.stdout[:80])

    # A folder that cannot be read, and a table that cannot be written: each a clear line.
    r = run("batch", os.path.join(sets, "notes.txt"), "--output", os.path.join(home, "x.csv"))
    check("unreadable folder", r.returncode == 1 and "qn2: cannot read the folder" in r.stderr,
          r.stderr)
    r = run("batch", os.path.join(home, "absent"))
    check("absent folder", r.returncode == 1 and "qn2: cannot read the folder" in r.stderr,
          r.stderr)
    locked = os.path.join(home, "locked")
    os.mkdir(locked)
    os.chmod(locked, 0o555)
    # Root writes through permission bits; a folder that is a file stands in for it then.
    target = os.path.join(locked if os.geteuid() != 0 else os.path.join(sets, "notes.txt"),
                          "results.csv")
    r = run("batch", sets, "--output", target)
    check("read-only table folder", r.returncode == 1 and "qn2: cannot write the table" in r.stderr
          and "steady VOD (m/s)" in r.stdout, (r.returncode, r.stderr))
    check("analysis went on", r.stderr.count("not analysed") == 2, r.stderr)

finish("qn2 batch")
