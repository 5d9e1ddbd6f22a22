#!/usr/bin/env python3
"""Faults found by review and fault injection, each as the qn2 tool shows it: wrong numbers on
rescaled time axes, exports onto the set's own files, edits that wrote nothing, read-only
commands that wrote, files that are not regular files, absurd counts and misleading messages.

    qn2_faults_test.py QN2 QN2-MAKESET
"""
import json
import os
import resource
import signal
import stat
import subprocess
import sys
import tempfile

import qn2check
from qn2check import ENV, check, finish

qn2, makeset = sys.argv[1], sys.argv[2]


def run(*args, timeout=60):
    return qn2check.run(*args, timeout=timeout)


def make(folder, name, *extra):
    os.makedirs(folder, exist_ok=True)
    subprocess.run([makeset, folder, name, "--quiet", "--force", *extra], check=True)
    return os.path.join(folder, name + ".qn2")


def set_keys(path, section, pairs):
    """Sets keys of a section of a set file (CR LF, the section must exist)."""
    text = open(path, "rb").read().decode("cp1252")
    lines = text.split("\r\n")
    start = next(i for i, l in enumerate(lines) if l.strip().lower() == f"[{section.lower()}]")
    for key, value in pairs.items():
        end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith("[")),
                   len(lines))
        at = next((i for i in range(start + 1, end)
                   if lines[i].split("=", 1)[0].strip().lower() == key.lower()), None)
        if value is None:
            if at is not None:
                del lines[at]
        elif at is None:
            lines.insert(start + 1, f"{key}={value}")
        else:
            lines[at] = f"{key}={value}"
    open(path, "wb").write("\r\n".join(lines).encode("cp1252"))


def add_section(path, section, pairs):
    text = open(path, "rb").read()
    if not text.endswith(b"\r\n"):
        text += b"\r\n"
    text += f"[{section}]\r\n".encode() + b"".join(f"{k}={v}\r\n".encode()
                                                 for k, v in pairs.items())
    open(path, "wb").write(text)


def with_sub_graph(path, start="1", end="2.2"):
    set_keys(path, "settings", {"NrEventGraphs": "1"})
    add_section(path, "Event1", {"EventTitle": "Column", "EventChannelNr": "1",
                                 "StartTimeInMilliSec": start, "EndTimeMilliSec": end})


def as_json(r):
    try:
        return json.loads(r.stdout)
    except ValueError:
        return {}


with tempfile.TemporaryDirectory() as top:
    ENV.update(HOME=top, XDG_DOCUMENTS_DIR=os.path.join(top, "docs"))

    # ---- Rescaled time axes: the same recording in ms and in s gives the same numbers.
    plain = make(os.path.join(top, "plain"), "shot")
    scaled = make(os.path.join(top, "scaled"), "shot")
    set_keys(scaled, "settings", {"Change Time": "T", "Change Time Factor": "1000",
                                  "Change Time Units": "s"})
    for name, args in [("regression", ["vod", "--method", "regression"]),
                       ("two-point", ["vod", "--method", "two-point"]),
                       ("average", ["average"]),
                       ("integral", ["integral", "--stop-at-baseline"])]:
        ms = run(args[0], plain, *args[1:], "--from", "1.2", "--to", "1.9", "--json")
        s = run(args[0], scaled, *args[1:], "--from", "0.0012", "--to", "0.0019", "--json")
        a, b = as_json(ms), as_json(s)
        check(f"rescaled {name} exits 0", ms.returncode == 0 and s.returncode == 0,
              (ms.stderr, s.stderr))
        key = "label" if name in ("regression", "two-point") else "text"
        check(f"rescaled {name} text", a.get(key) == b.get(key) and a.get(key), (a, b))
        value = "vod" if key == "label" else "value"
        check(f"rescaled {name} value",
              a.get(value) and abs(a[value] - b.get(value, 0)) <= 1e-6 * abs(a[value]), (a, b))
    r = as_json(run("vod", scaled, "--from", "0.0012", "--to", "0.0019", "--json"))
    check("rescaled regression near 6100 m/s", abs(r.get("vod", 0) - 6100) < 6100 * 0.003, r)

    clip = run("export", scaled, "--from", "0.0012", "--to", "0.00121", "--format", "clip-xy")
    times = [line.split(",")[0] for line in clip.stdout.splitlines() if line]
    check("rescaled clipboard times tell every sample apart",
          clip.returncode == 0 and len(times) == 11 and len(set(times)) == 11
          and times[0] == "0.0012" and times[1] == "0.001201", times)
    clip = run("export", plain, "--from", "1.2", "--to", "1.203", "--format", "clip-x")
    check("plain clipboard times keep their pattern",
          clip.stdout.splitlines()[:2] == ["1.2", "1.201"], clip.stdout[:40])

    # ---- Exports and pictures never replace the set's own files or what is not a regular file.
    own = make(os.path.join(top, "own"), "shot")
    with_sub_graph(own)
    r = run("despike", own, "--graph", "2")
    check("despike before the export cases", r.returncode == 0, r.stderr)
    folder = os.path.dirname(own)
    files = sorted(os.listdir(folder))
    before = {f: open(os.path.join(folder, f), "rb").read() for f in files}
    os.link(own[:-4] + ".raw", os.path.join(top, "hard.raw"))
    os.mkfifo(os.path.join(top, "fifo.txt"))
    has_plot = run("plot", "--help").returncode == 0
    targets = [os.path.join(folder, f) for f in files] + [
        os.path.join(folder, "..", "own", "shot.raw"), os.path.join(top, "hard.raw")]
    check("the edit made point files", len(files) > 2, files)
    for target in targets:
        for fmt in ("text", "xlsx"):
            r = run("export", own, "--graph", "2", "--format", fmt, "--output", target)
            check(f"export {fmt} onto {os.path.basename(target)} refused",
                  r.returncode == 1 and "files of the data set" in r.stderr,
                  (r.returncode, r.stderr))
    if has_plot:
        os.link(own, os.path.join(top, "set-link.png"))
        r = run("plot", own, "--graph", "2", "--output", os.path.join(top, "set-link.png"))
        check("plot onto the set file refused",
              r.returncode == 1 and "files of the data set" in r.stderr, (r.returncode, r.stderr))
        r = run("plot", own, "--output", os.path.join(top, "fifo.txt") + ".png")
        check("plot to a new name works", r.returncode == 0, r.stderr)
    after = {f: open(os.path.join(folder, f), "rb").read() for f in files}
    check("the set's files are unchanged", before == after,
          [f for f in files if before[f] != after.get(f)])
    for args in (["export", own, "--output", os.path.join(top, "fifo.txt")],
                 ["export", own, "--format", "xlsx", "--output", os.path.join(top, "fifo.txt")]):
        r = run(*args, timeout=20)
        check(f"{args[0]} onto a FIFO refused at once", r.returncode == 1
              and "not a regular file" in r.stderr, (r.returncode, r.stderr))
    check("the FIFO is still a FIFO",
          stat.S_ISFIFO(os.stat(os.path.join(top, "fifo.txt")).st_mode), "")
    if has_plot:
        png = os.path.join(top, "full.png")

        def small_disk():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (2000, 2000))

        r = subprocess.run([qn2, "plot", own, "--output", png], capture_output=True, text=True,
                           env=ENV, preexec_fn=small_disk, timeout=60)
        check("plot on a full disk fails and leaves no picture",
              r.returncode == 1 and not os.path.exists(png)
              and not [f for f in os.listdir(top) if f.endswith(".part")],
              (r.returncode, r.stderr, os.listdir(top)))

    # ---- Temporary files of killed exports are removed by the next export into the folder.
    stale = os.path.join(top, ".out.txt.999999999.abc12.0.part")
    open(stale, "wb").write(b"x" * 10000)
    r = run("export", plain, "--from", "1.2", "--to", "1.3", "--output", os.path.join(top, "out.txt"))
    check("stale temporary file removed", r.returncode == 0 and not os.path.exists(stale),
          (r.stderr, os.path.exists(stale)))

    # ---- A test that was not fully downloaded says so.
    partial = make(os.path.join(top, "partial"), "shot")
    set_keys(partial, "settings", {"Errors": "T"})
    for args in (["info", partial], ["vod", partial, "--from", "1.2", "--to", "1.9"]):
        r = run(*args)
        check(f"{args[0]} warns of an incomplete download",
              r.returncode == 0 and "not fully downloaded" in r.stderr, r.stderr)
    r = run("info", plain)
    check("a complete download gives no warning", "not fully downloaded" not in r.stderr, r.stderr)

    # ---- Two times in either order.
    sub = make(os.path.join(top, "order"), "shot", "--noise", "2")
    with_sub_graph(sub)
    for args in (["export", sub, "--graph", "2", "--format", "clip-xy"],
                 ["despike", sub, "--graph", "2", "--dry-run", "--json"],
                 ["vod", sub, "--graph", "2", "--json"]):
        forward = run(*args, "--from", "1.2", "--to", "1.9")
        reverse = run(*args, "--from", "1.9", "--to", "1.2")

        def result(r):  # the JSON results repeat the times as given
            j = as_json(r)
            return {k: v for k, v in j.items() if k not in ("from", "to")} if j else r.stdout

        check(f"{args[0]} with reversed times", forward.returncode == 0
              and reverse.returncode == 0 and result(forward) == result(reverse)
              and forward.stdout, (forward.stderr, reverse.stderr, forward.stdout[:80],
                                   reverse.stdout[:80]))
    r = as_json(run("despike", sub, "--graph", "2", "--dry-run", "--json", "--from", "1.9",
                    "--to", "1.2"))
    check("reversed despike finds the dips", r.get("count", 0) > 0, r)

    # ---- Commands that only read leave the set's folder exactly as it was.
    ro = make(os.path.join(top, "readonly"), "shot")
    with_sub_graph(ro)
    ro_folder = os.path.dirname(ro)

    def folder_state(folder, lock_file_too=True):
        return {f: (open(os.path.join(folder, f), "rb").read(),
                    os.stat(os.path.join(folder, f)).st_mtime_ns) for f in os.listdir(folder)
                if lock_file_too or not f.endswith(".qn2.lock")}

    # They read under the set's lock: its lock file may appear, and stays empty.
    state = folder_state(ro_folder, False)
    window = ["--from", "1.2", "--to", "1.9"]
    readers = [["info", ro], ["info", ro, "--json"], ["vod", ro, *window],
               ["vod", ro, *window, "--method", "two-point"], ["average", ro, *window],
               ["integral", ro, *window], ["export", ro, *window, "--format", "clip-xy"],
               ["export", ro, "--graph", "2", "--output", os.path.join(top, "ro.txt")],
               ["despike", ro, "--graph", "2", "--dry-run"]]
    if has_plot:
        readers.append(["plot", ro, "--output", os.path.join(top, "ro.png")])
    for args in readers:
        r = run(*args)
        check(f"{' '.join(args[:1] + args[2:])} exits 0", r.returncode == 0, r.stderr)
        now = folder_state(ro_folder, False)
        lock = os.path.join(ro_folder, ".shot.qn2.lock")
        check(f"{' '.join(args[:1] + args[2:])} writes nothing", now == state
              and (not os.path.exists(lock) or os.path.getsize(lock) == 0),
              sorted(set(now) ^ set(state)) or [f for f in now if now[f] != state.get(f)])

    # ---- An edit that cannot be written fails, says why and leaves the set as it was.
    def small_disk_for_edits():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))

    for name, prepare, limit in [("read-only set file", lambda p: os.chmod(p, 0o444), None),
                                 ("full disk", lambda p: None, small_disk_for_edits)]:
        edit = make(os.path.join(top, "edit-" + name.replace(" ", "-")), "shot")
        with_sub_graph(edit)
        prepare(edit)
        # The set's lock file holds nothing; an edit that waited for it may leave it behind.
        state = folder_state(os.path.dirname(edit), False)
        r = subprocess.run([qn2, "despike", edit, "--graph", "2"], capture_output=True,
                           text=True, env=ENV, preexec_fn=limit, timeout=120)
        check(f"despike on a {name} fails", r.returncode == 1 and "points moved" not in r.stdout
              and r.stderr.strip() != "", (r.returncode, r.stdout, r.stderr))
        after = folder_state(os.path.dirname(edit), False)
        check(f"despike on a {name} leaves the set as it was", after == state,
              sorted(set(after) ^ set(state)))
        os.chmod(edit, 0o644)

    # ---- Files that are not regular files are refused at once.
    odd = make(os.path.join(top, "odd"), "shot")
    fifo_set = os.path.join(top, "odd", "fifo.qn2")
    os.mkfifo(fifo_set)
    r = run("info", fifo_set, timeout=20)
    check("a FIFO as set file is refused at once", r.returncode == 1
          and "not a regular file" in r.stderr, (r.returncode, r.stderr))
    os.symlink("/dev/zero", os.path.join(top, "odd", "zero.qn2"))
    r = run("vod", os.path.join(top, "odd", "zero.qn2"), "--from", "1", "--to", "2", timeout=20)
    check("a link to /dev/zero as set file is refused at once", r.returncode == 1
          and "character device" in r.stderr, (r.returncode, r.stderr))
    os.remove(odd[:-4] + ".raw")
    os.mkfifo(odd[:-4] + ".raw")
    r = run("vod", odd, "--from", "1", "--to", "2", timeout=20)
    check("a FIFO as raw file is refused at once", r.returncode == 1
          and "Can't read data - not enough virtual memory." in r.stderr
          and "pipe (FIFO)" in r.stderr, (r.returncode, r.stderr))

    # ---- An absurd sub-graph count ends at the last section, said once.
    absurd = make(os.path.join(top, "absurd"), "shot")
    with_sub_graph(absurd)
    set_keys(absurd, "settings", {"NrEventGraphs": "1000000000"})
    r = run("info", absurd, "--json", timeout=30)
    check("absurd NrEventGraphs opens at once", r.returncode == 0
          and len(as_json(r).get("graphs", [])) == 2
          and r.stderr.count("NrEventGraphs") == 1, (r.returncode, r.stderr))

    # ---- The system's message, and the real cause on the next line.
    for name, change, cause in [
            ("empty set file", lambda p: open(p, "wb").close(), "is empty"),
            ("NrChannels 0", lambda p: set_keys(p, "settings", {"NrChannels": "0"}),
             "\"NrChannels\" of section [settings] is 0"),
            ("unit resistance 0", lambda p: set_keys(p, "Channel1", {"Unit resistance": "0"}),
             "\"Unit resistance\""),
            ("unit resistance negative",
             lambda p: set_keys(p, "Channel1", {"Unit resistance": "-12.5"}), "-12.5"),
            ("unit resistance not a number",
             lambda p: set_keys(p, "Channel1", {"Unit resistance": "nan"}), "\"nan\"")]:
        bad = make(os.path.join(top, "bad"), "shot")
        change(bad)
        r = run("vod", bad, "--from", "1.2", "--to", "1.9")
        lines = r.stderr.splitlines()
        at = next((i for i, l in enumerate(lines) if "Graphs not shown." in l), None)
        check(f"{name}: exit 1, the system's text and the cause below it",
              r.returncode == 1 and at is not None and at + 1 < len(lines)
              and cause in lines[at + 1], r.stderr)
    # A missing or empty raw file is said first, without the text of a lack of memory.
    for name, change, cause in [
            ("raw file missing", lambda p: os.remove(p[:-4] + ".raw"), "does not exist"),
            ("raw file empty", lambda p: open(p[:-4] + ".raw", "wb").close(), "is empty")]:
        bad = make(os.path.join(top, "bad"), "shot")
        change(bad)
        r = run("info", bad)
        lines = r.stderr.splitlines()
        check(f"{name}: the cause first", r.returncode == 1 and lines and cause in lines[0]
              and "virtual memory" not in r.stderr, r.stderr)
    for name, change, cause in [
            ("sample speed missing", lambda p: set_keys(p, "settings", {"SampleSpeedInHz": None}),
             "\"SampleSpeedInHz\" is missing"),
            ("pre-trigger not a number", lambda p: set_keys(p, "settings", {"PreTriggerPts": "x"}),
             "\"PreTriggerPts\"")]:
        bad = make(os.path.join(top, "bad"), "shot")
        change(bad)
        r = run("info", bad)
        lines = r.stderr.splitlines()
        at = next((i for i, l in enumerate(lines) if "not enough virtual memory" in l), None)
        check(f"{name}: the system's text and the cause below it",
              at is not None and at + 1 < len(lines) and cause in lines[at + 1], r.stderr)

finish("qn2 faults")
