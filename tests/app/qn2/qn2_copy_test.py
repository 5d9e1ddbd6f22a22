#!/usr/bin/env python3
"""qn2 copy and compressed data sets: a copy with compression opens through every command, its
VOD equals the source set's and its raw data file comes back byte for byte; the target is never
overwritten.

    qn2_copy_test.py QN2 QN2-MAKESET
"""
import json
import os
import subprocess
import sys
import tempfile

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

finish("qn2 copy")
