#!/usr/bin/env python3
"""qn2 copy and compressed data sets: a copy with compression opens through every command, its
VOD equals the source set's and its raw data file comes back byte for byte; the target is never
overwritten. Copies at once in several processes each keep their own data, a killed copy leaves
nothing under its names and no compression program behind, a copy waits for an edit of its
source to end, and what cannot be a data file refuses the copy.

    qn2_copy_test.py QN2 QN2-MAKESET
"""
import fcntl
import json
import os
import signal
import stat
import subprocess
import sys
import tempfile
import time

from qn2check import ENV, check, finish, run

makeset = sys.argv[2]


def setting(path, key):
    for line in open(path, encoding="cp1252").read().splitlines():
        if line.lower().startswith(key.lower() + "="):
            return line.split("=", 1)[1]
    return None


def vod(path):
    r = run("vod", path, "--from", "1.2", "--to", "1.9", "--json")
    return r.returncode, (json.loads(r.stdout) if r.returncode == 0 else r.stderr)


with tempfile.TemporaryDirectory() as folder:
    ENV.update(HOME=folder, XDG_DOCUMENTS_DIR=os.path.join(folder, "docs"))
    subprocess.run([makeset, folder, "shot", "--quiet", "--noise", "1.5"], check=True)
    s = os.path.join(folder, "shot.qn2")
    raw = open(os.path.join(folder, "shot.raw"), "rb").read()
    target = os.path.join(folder, "the archive")
    os.mkdir(target)

    r = run("copy", s, "--to", target, "--name", "packed", "--compress")
    check("copy exit", r.returncode == 0, r.stderr)
    check("copy report", r.stdout.strip() == "Copying Finished", r.stdout)
    files = sorted(os.listdir(target))
    check("compressed copy files", files == ["packed.cmp", "packed.qn2"], files)
    packed = os.path.join(target, "packed.qn2")
    check("flags", setting(packed, "RawFileCompressed") == "T" and setting(packed, "CmpToRawDone") == "F",
          open(packed, encoding="cp1252").read())
    size = os.path.getsize(os.path.join(target, "packed.cmp"))
    check("smaller", size < len(raw) // 4, size)

    code, original = vod(s)
    code2, copied = vod(packed)
    check("vod of the copy", code == 0 and code2 == 0 and original == copied, (original, copied))
    # Read from memory: no raw data file beside it, the flag as it was.
    check("reading writes no raw data file", not os.path.exists(os.path.join(target, "packed.raw")))
    check("expansion not flagged", setting(packed, "CmpToRawDone") == "F")

    # A second copy with the same name: refused, nothing changed.
    before = {f: open(os.path.join(target, f), "rb").read() for f in os.listdir(target)}
    r = run("copy", s, "--to", target, "--name", "packed")
    check("same name refused", r.returncode == 1 and "Please choose another file" in r.stderr,
          (r.returncode, r.stderr))
    after = {f: open(os.path.join(target, f), "rb").read() for f in os.listdir(target)}
    check("nothing overwritten", before == after)

    # A compressed set never expanded, copied without compression: expanded on the way.
    r = run("copy", packed, "--to", folder, "--name", "plain+1")
    check("expanding copy", r.returncode == 0, r.stderr)
    plain = os.path.join(folder, "plain+1.qn2")
    check("expanded raw", open(os.path.join(folder, "plain+1.raw"), "rb").read() == raw)
    check("plain flag", setting(plain, "RawFileCompressed") == "F")

    # Every command opens a compressed set: export reads it from memory.
    r = run("export", packed, "--format", "clip-y", "--from", "1.2", "--to", "1.3")
    check("export of a compressed set", r.returncode == 0 and len(r.stdout) > 0, r.stderr)

    # Damaged compressed data: a clear failure, the files left alone.
    bad = os.path.join(folder, "bad.qn2")
    with open(bad, "w") as f:
        f.write("[settings]\r\nRawFileCompressed=T\r\n")
    with open(os.path.join(folder, "bad.cmp"), "wb") as f:
        f.write(os.urandom(4096))
    r = run("info", bad)
    check("damaged set", r.returncode == 1 and "could not uncompress" in r.stderr, (r.returncode, r.stderr))
    check("no raw made", not os.path.exists(os.path.join(folder, "bad.raw")))

    for name in ("a b", "../up", ""):
        r = run("copy", s, "--to", target, "--name", name)
        check(f"bad name {name!r}", r.returncode == 2, (r.returncode, r.stderr))

def wait_for(condition, seconds=60):
    """Polls condition until it holds or a generous deadline passes; answers whether it held."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.02)
    return condition()


def gone(pid):
    """True when the process has ended (a zombie counts: it runs no more)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] in ("Z", "X")
    except FileNotFoundError:
        return True


def of_name(folder, name):
    return sorted(f for f in os.listdir(folder) if f == name or f.startswith(name + "."))


def remove_all(folder, names):
    for name in names:
        os.remove(os.path.join(folder, name))


def staging(folder):
    return sorted(f for f in os.listdir(folder) if f.startswith(".qn2-copy-"))


def start(*args, env=None):
    return subprocess.Popen([sys.argv[1], *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, env=env or ENV)


with tempfile.TemporaryDirectory() as folder:
    ENV.update(HOME=folder, XDG_DOCUMENTS_DIR=os.path.join(folder, "docs"))
    src = os.path.join(folder, "src")
    out = os.path.join(folder, "out")
    os.mkdir(out)
    raws = {}
    for i, vod in enumerate((5100, 6100, 7100), 1):
        subprocess.run([makeset, src, f"s{i}", "--quiet", "--noise", str(i),
                        "--segment", f"6:{vod}"], check=True)
        raws[i] = open(os.path.join(src, f"s{i}.raw"), "rb").read()

    # Three compressing copies and then three expanding copies at once: each that reports
    # success holds its own source's samples.
    procs = {i: start("copy", os.path.join(src, f"s{i}.qn2"), "--to", out, "--name", f"c{i}",
                      "--compress") for i in raws}
    for i, p in procs.items():
        o, e = p.communicate(timeout=300)
        check(f"concurrent compression {i}", p.returncode == 0 and o.strip() == "Copying Finished",
              (p.returncode, e))
    procs = {i: start("copy", os.path.join(out, f"c{i}.qn2"), "--to", out, "--name", f"e{i}")
             for i in raws}
    for i, p in procs.items():
        o, e = p.communicate(timeout=300)
        made = os.path.join(out, f"e{i}.raw")
        check(f"concurrent expansion {i}", p.returncode == 0, (p.returncode, e))
        check(f"copy {i} holds its own samples",
              os.path.exists(made) and open(made, "rb").read() == raws[i],
              [n for n, r in raws.items() if os.path.exists(made) and open(made, "rb").read() == r])

    # kill -9 in the middle of a compressing and of an expanding copy (the compression program
    # here waits to be killed): nothing under the copy's names, the program gone with its
    # caller, and the next copy of that name is not blocked and cleans up.
    fake = os.path.join(folder, "slow-expandv")
    mark = os.path.join(folder, "started")
    with open(fake, "w") as f:
        f.write(f"#!/bin/sh\necho $$ > '{mark}.new' && mv '{mark}.new' '{mark}'\nexec sleep 120\n")
    os.chmod(fake, 0o755)
    for kind, source, extra_args in (("compressing", os.path.join(src, "s1.qn2"), ["--compress"]),
                                     ("expanding", os.path.join(out, "c1.qn2"), [])):
        if os.path.exists(mark):
            os.remove(mark)
        p = start("copy", source, "--to", out, "--name", "k", *extra_args,
                  env=dict(ENV, QN2_EXPANDV=fake))
        started = wait_for(lambda: os.path.exists(mark) or p.poll() is not None)
        check(f"{kind} copy reached the program", started and p.poll() is None, p.poll())
        p.kill()
        p.wait()
        # Not communicate(): an orphaned program would hold the pipes open.
        p.stdout.close()
        p.stderr.close()
        if not os.path.exists(mark):
            continue
        program = int(open(mark).read())
        check(f"{kind}: the program ends with its caller", wait_for(lambda: gone(program), 30),
              program)
        check(f"{kind}: nothing under the copy's names", of_name(out, "k") == [], of_name(out, "k"))
        check(f"{kind}: only hidden staging left", staging(out) != [], os.listdir(out))
        r = run("copy", source, "--to", out, "--name", "k", *extra_args)
        check(f"{kind}: the next copy of the name", r.returncode == 0, r.stderr)
        check(f"{kind}: it removed what the killed one left", staging(out) == [], staging(out))
        want = raws[1]
        if extra_args:
            r = run("copy", os.path.join(out, "k.qn2"), "--to", out, "--name", "kx")
            made = os.path.join(out, "kx.raw")
        else:
            made = os.path.join(out, "k.raw")
        check(f"{kind}: the copy holds the source's samples",
              os.path.exists(made) and open(made, "rb").read() == want)
        remove_all(out, of_name(out, "k") + of_name(out, "kx"))

    # A copy waits while an edit holds its source: it copies the state after the edit, never
    # the one half-way through it.
    s2 = os.path.join(src, "s2.qn2")
    lock = open(os.path.join(src, ".s2.qn2.lock"), "a+")
    fcntl.flock(lock, fcntl.LOCK_EX)
    text = open(s2, "rb").read()
    open(s2, "wb").write(text.replace(b"[settings]\r\n", b"[settings]\r\nEdit=half-way\r\n", 1))
    p = start("copy", s2, "--to", out, "--name", "w")

    def blocked():
        try:
            return any(line.split()[1] == "->" and str(p.pid) in line.split()
                       for line in open("/proc/locks"))
        except OSError:
            return False

    if os.access("/proc/locks", os.R_OK):
        waited = wait_for(lambda: blocked() or p.poll() is not None)
        check("the copy waits for the edit", waited and p.poll() is None, p.poll())
    else:
        print("no /proc/locks: the copy is not seen waiting")
    open(s2, "wb").write(text.replace(b"[settings]\r\n", b"[settings]\r\nEdit=done\r\n", 1))
    fcntl.flock(lock, fcntl.LOCK_UN)
    lock.close()
    o, e = p.communicate(timeout=120)
    check("copy after the edit", p.returncode == 0, e)
    check("the copy holds the state after the edit", setting(os.path.join(out, "w.qn2"), "Edit") == "done",
          setting(os.path.join(out, "w.qn2"), "Edit"))

    # What cannot be a data file refuses the copy, with its cause, without waiting on it.
    bad = os.path.join(folder, "bad")
    os.mkdir(bad)
    for case, make in (("FIFO", lambda p: os.mkfifo(p)),
                       ("device", lambda p: os.symlink("/dev/zero", p)),
                       ("missing", lambda p: None)):
        remove_all(bad, os.listdir(bad))
        remove_all(out, of_name(out, "b"))
        open(os.path.join(bad, "b.qn2"), "wb").write(text)
        make(os.path.join(bad, "b.raw"))
        r = run("copy", os.path.join(bad, "b.qn2"), "--to", out, "--name", "b", timeout=120)
        check(f"{case} data file refused", r.returncode == 1 and "Error - Data not saved." in r.stderr
              and "b.raw" in r.stderr.split("Disk may be full or unavailable", 1)[-1],
              (r.returncode, r.stdout, r.stderr))
        check(f"{case}: nothing copied", of_name(out, "b") == [], of_name(out, "b"))

    # A damaged compressed data file is not copied as it is.
    remove_all(bad, os.listdir(bad))
    remove_all(out, of_name(out, "b"))
    open(os.path.join(bad, "b.qn2"), "wb").write(b"[settings]\r\nRawFileCompressed=T\r\n")
    open(os.path.join(bad, "b.cmp"), "wb").write(os.urandom(4096))
    r = run("copy", os.path.join(bad, "b.qn2"), "--to", out, "--name", "b", "--compress")
    check("damaged compressed file refused", r.returncode == 1 and "cannot be expanded" in r.stderr,
          (r.returncode, r.stderr))
    check("damaged: nothing copied", of_name(out, "b") == [], of_name(out, "b"))

    # A point file of the new name left in the target is never adopted.
    open(os.path.join(out, "p.ml01"), "w").write("old moved points")
    r = run("copy", os.path.join(src, "s3.qn2"), "--to", out, "--name", "p")
    check("point file at the target refuses the copy",
          r.returncode == 1 and "Please choose another file" in r.stderr and "p.ml01" in r.stderr,
          (r.returncode, r.stderr))
    check("point file untouched", of_name(out, "p") == ["p.ml01"], of_name(out, "p"))

    # A set whose name has a period keeps its whole name: t.1.qn2 becomes z.qn2.
    for ext in ("qn2", "raw"):
        os.rename(os.path.join(src, f"s3.{ext}"), os.path.join(src, f"t.1.{ext}"))
    r = run("copy", os.path.join(src, "t.1.qn2"), "--to", out, "--name", "z")
    check("period in the name", r.returncode == 0 and of_name(out, "z") == ["z.qn2", "z.raw"],
          (r.stderr, of_name(out, "z")))
    made = os.path.join(out, "z.raw")
    check("period: the samples", os.path.exists(made) and open(made, "rb").read() == raws[3])

finish("qn2 copy")
