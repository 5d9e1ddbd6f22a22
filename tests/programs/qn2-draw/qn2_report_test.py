#!/usr/bin/env python3
"""qn2 report: the PDF read back with pdftotext holds every figure that qn2 regions --json gives
for the same set (regions table and verdict), the header's facts from the set file, the
sub-graphs' VOD labels and the footer; one A4 portrait page with its fonts embedded; and the
command's refusals.

    qn2_report_test.py QN2 QN2-MAKESET
"""
import json
import os
import re
import subprocess
import sys
import tempfile
from decimal import Decimal, ROUND_HALF_UP

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "qn2"))
from qn2check import ENV, check, finish, run  # noqa: E402

makeset = sys.argv[2]
ENV.pop("DISPLAY", None)
ENV.pop("WAYLAND_DISPLAY", None)


def fixed(value, decimals):
    """The report's rounding: half away from zero, at a fixed number of decimals."""
    q = Decimal(1).scaleb(-decimals)
    return str(Decimal(repr(value)).quantize(q, rounding=ROUND_HALF_UP))


def pdf_text(path, layout=True):
    args = ["pdftotext", "-enc", "UTF-8"] + (["-layout"] if layout else []) + [path, "-"]
    return subprocess.run(args, capture_output=True, text=True, check=True).stdout


def report_of(set_path, pdf, *extra):
    r = run("report", set_path, "--output", pdf, *extra)
    check(f"report of {os.path.basename(set_path)}", r.returncode == 0, r.stderr)
    return pdf_text(pdf) if r.returncode == 0 else ""


def regions_of(set_path, *extra):
    r = run("regions", set_path, "--json", *extra)
    check(f"regions of {os.path.basename(set_path)}", r.returncode == 0, r.stderr)
    return json.loads(r.stdout) if r.returncode == 0 else {"regions": []}


def table_rows(text):
    """Rows of the regions table: number, start, end, length, VOD, half-width, R², trend."""
    rows = []
    for line in text.splitlines():
        m = re.match(r"\s*(\d+)\s+(-?\d+\.\d{4})\s+(-?\d+\.\d{4})\s+(-?\d+\.\d{3})\s+"
                     r"(-?\d+\.\d)\s+±\s+(\d+\.\d)\s+(-?\d\.\d{5})\s+(\w+|-)\s*$", line)
        if m:
            rows.append(m.groups())
    return rows


def expected_rows(j):
    rows = []
    for i, g in enumerate(j["regions"], 1):
        rows.append((str(i), fixed(g["start"], 4), fixed(g["end"], 4),
                     fixed(g["length"], 3), fixed(g["vod"], 1),
                     fixed(abs(g["vod_ci_high"] - g["vod_ci_low"]) / 2, 1),
                     fixed(g["r_squared"], 5),
                     g["steadiness"]["verdict"] if g.get("steadiness") else "-"))
    return rows


with tempfile.TemporaryDirectory() as home:
    ENV.update(HOME=home, XDG_DOCUMENTS_DIR=os.path.join(home, "docs"), TZ="UTC")
    cases = {
        "Two_regions": ["--segment", "1:5200", "--segment", "5:6100", "--serial", "123456",
                        "--measurement", "42", "--comment", "Emulsion, 90 mm\\nsecond line",
                        "--date", "02:15 PM on 03 Mar 2026", "--speed", "500000",
                        "--pretrigger", "50"],
        "Feet": ["--feet", "--segment", "18:20000", "--noise", "1.5"],
        "Decaying": ["--segment", "2:6500", "--segment", "2:5000", "--segment", "2:3500"],
    }
    for name, options in cases.items():
        subprocess.run([makeset, home, name, "--quiet", *options], check=True)

    for name in cases:
        s = os.path.join(home, name + ".qn2")
        pdf = os.path.join(home, name + ".pdf")
        text = report_of(s, pdf)
        j = regions_of(s)
        got, want = table_rows(text), expected_rows(j)
        check(f"{name}: regions table equals qn2 regions", got == want and len(want) > 0,
              (got, want))
        verdict = j.get("verdict", {})
        check(f"{name}: verdict", f"Verdict: {verdict.get('verdict')}" in re.sub(r"\s+", " ", text)
              and verdict.get("verdict") in ("steady detonation", "decaying detonation", "failed"),
              (verdict, text[-800:]))
        reason = re.sub(r"\s+", " ", verdict.get("reason", "")).strip()
        check(f"{name}: verdict's numbers", reason and reason in
              re.sub(r"\s+", " ", pdf_text(pdf, layout=False)), (reason, text[-800:]))
        info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True).stdout
        check(f"{name}: one A4 portrait page", re.search(r"Pages:\s+1\n", info) and
              re.search(r"Page size:\s+595(\.\d+)? x 84[12](\.\d+)? pts \(A4\)", info), info)
        fonts = subprocess.run(["pdffonts", pdf], capture_output=True, text=True).stdout
        lines = fonts.splitlines()[2:]
        check(f"{name}: fonts embedded", lines and all(" yes " in l.split("Type")[-1] or
              re.search(r"\byes\s+(yes|no)\s+(yes|no)\s+\d+", l) for l in lines), fonts)

    # Header facts, straight from what the set was made with.
    text = pdf_text(os.path.join(home, "Two_regions.pdf"))
    flat = re.sub(r"[ \t]+", " ", text)
    for needle in ("Test Report: Two_regions", "Date Downloaded 02:15 PM on 03 Mar 2026",
                   "Recorder serial number 123456", "Test number 42", "Sample speed 500 kHz",
                   "Pre-trigger 50 %", "ohms/m", "Probe length", "Calibration",
                   "Emulsion, 90 mm", "second line", "QN2Analyze ", " Voff "):
        check(f"header has {needle}", needle in flat, flat[:1500])
    # Text read back is the text written: no ligature glyphs ("ff" as one character).
    check("no ligatures", not re.search("[\ufb00-\ufb06]", flat), flat[:1500])
    check("footer has the time made",
          re.search(r"report made \d{4}-\d\d-\d\d \d\d:\d\d UTC", flat), flat[-300:])
    check("the picture's axes are text", "Time (ms)" in flat and "Distance (m)" in flat, flat)
    feet = re.sub(r"[ \t]+", " ", pdf_text(os.path.join(home, "Feet.pdf")))
    check("feet units", "ohms/ft" in feet and "ft/s" in feet, feet[:1500])

    # A sub-graph with VOD labels: listed with its number and title.
    s = os.path.join(home, "Two_regions.qn2")
    text = open(s, newline="", encoding="cp1252").read()
    text = text.replace("[settings]\r\n", "[settings]\r\nNrEventGraphs=1\r\n", 1)
    text += ("[Event1]\r\nStartTimeInMilliSec=1\r\nEndTimeMilliSec=2\r\nEventTitle=Column B\r\n")
    open(s, "w", newline="", encoding="cp1252").write(text)
    open(os.path.join(home, "Two_regions.plot001"), "w", newline="").write(
        "[chart]\r\nMainTitle=Column B\r\nShowAnnotations=T\r\nNrAnnotations=2\r\n"
        "[Annotation1]\r\nType=0\r\nX=1.5\r\nY=3\r\nText=VOD = 6098.7 m/s\r\nColour=0\r\n"
        "[Annotation2]\r\nType=0\r\nX=1.5\r\nY=2\r\nText=Booster\r\nColour=0\r\n")
    flat = re.sub(r"[ \t]+", " ", report_of(s, os.path.join(home, "sub.pdf")))
    check("sub-graph label listed", re.search(r"Graph 2 Column B VOD = 6098\.7 m/s", flat), flat)
    check("other texts not listed", "Booster" not in flat, flat)
    j = regions_of(s, "--graph", "2")
    got = table_rows(report_of(s, os.path.join(home, "sub2.pdf"), "--graph", "2"))
    check("report of a sub-graph equals its regions", got == expected_rows(j), (got, j))

    # Refusals.
    for label, args, code in [
        ("not a pdf name", [s, "--output", os.path.join(home, "r.png")], 2),
        ("missing graph", [s, "--graph", "9", "--output", os.path.join(home, "r.pdf")], 1),
        ("absent set", [os.path.join(home, "absent.qn2"), "--output",
                        os.path.join(home, "r.pdf")], 1),
        ("folder cannot be written", [s, "--output", os.path.join(s, "r.pdf")], 1),
    ]:
        r = run("report", *args)
        # Qt may add its own warnings; the command's line is there all the same.
        check(f"refuses {label}", r.returncode == code and
              any(line.startswith("qn2: ") for line in r.stderr.splitlines()),
              (r.returncode, r.stderr))
    check("a refused report writes nothing", not os.path.exists(os.path.join(home, "r.pdf")))

finish("qn2 report")
