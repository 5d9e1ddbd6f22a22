#!/usr/bin/env python3
"""Readers of a data set, as the qn2 tool shows them: a command that reads while another process
edits the set reports one state of it; commands that only read write nothing to a compressed
set and analyse a sound one on a read-only medium; a pipe in the place of a data file is refused
at once; a failed expansion says why on the line below; a report never writes through a link
onto a file of the set.

    qn2_readers_test.py QN2 QN2-MAKESET
"""
import fcntl
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

import qn2check
from qn2check import ENV, check, finish

qn2, makeset = sys.argv[1], sys.argv[2]
has_draw = os.path.exists(os.path.join(os.path.dirname(qn2), "qn2-draw"))


def run(*args, timeout=60):
    return qn2check.run(*args, timeout=timeout)


def make(folder, name, *extra):
    os.makedirs(folder, exist_ok=True)
    subprocess.run([makeset, folder, name, "--quiet", "--force", *extra], check=True)
    path = os.path.join(folder, name + ".qn2")
    text = open(path, "rb").read().replace(b"[settings]\r\n",
                                           b"[settings]\r\nNrEventGraphs=1\r\n", 1)
    text += (b"[Event1]\r\nEventTitle=Column\r\nEventChannelNr=1\r\n"
             b"StartTimeInMilliSec=1\r\nEndTimeMilliSec=2.2\r\n")
    open(path, "wb").write(text)
    return path


def setting(path, key):
    for line in open(path, encoding="cp1252").read().splitlines():
        if line.lower().startswith(key.lower() + "="):
            return line.split("=", 1)[1]
    return None


def folder_state(folder):
    """Every file with its bytes, but for the set's lock file, which readers may leave, empty."""
    state = {}
    for f in os.listdir(folder):
        data = open(os.path.join(folder, f), "rb").read()
        if f.endswith(".qn2.lock") and data == b"":
            continue
        state[f] = data
    return state


def replace(path, data):
    open(path + ".new", "wb").write(data)
    os.replace(path + ".new", path)


def waits_for_lock(lock_file):
    """True when some process waits for a lock on the file (an entry "-> FLOCK" in /proc/locks)."""
    inode = f":{os.stat(lock_file).st_ino} "
    with open("/proc/locks") as locks:
        return any("-> FLOCK" in line and inode in line for line in locks)


# A second process that edits the set under its exclusive lock in two steps: the first written,
# it says so and waits for the word to write the second.
EDITOR = r"""
import fcntl, os, sys
lock_file, steps = sys.argv[1], sys.argv[2:]
lock = open(lock_file, "a+")
fcntl.flock(lock, fcntl.LOCK_EX)
def put(pairs):
    for target, source in zip(pairs[0::2], pairs[1::2]):
        data = open(source, "rb").read()
        open(target + ".new", "wb").write(data)
        os.replace(target + ".new", target)
half = steps.index("--")
put(steps[:half])
print("half", flush=True)
sys.stdin.readline()
put(steps[half + 1:])
"""


def read_during_edit(set_path, first, second, args):
    """Runs qn2 args while an editor holds the set between the two steps of its edit, and lets
    the edit end once qn2 waits for it (or has ended without waiting)."""
    lock_file = os.path.join(os.path.dirname(set_path),
                             "." + os.path.basename(set_path) + ".lock")
    editor = subprocess.Popen([sys.executable, "-c", EDITOR, lock_file, *first, "--", *second],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    assert editor.stdout.readline().strip() == "half"
    reader = subprocess.Popen([qn2, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              text=True, env=ENV)
    deadline = time.monotonic() + 60
    waited = False
    while time.monotonic() < deadline and reader.poll() is None:
        if waits_for_lock(lock_file):
            waited = True
            break
        time.sleep(0.001)
    editor.stdin.write("go\n")
    editor.stdin.flush()
    editor.wait(timeout=60)
    out, err = reader.communicate(timeout=60)
    return reader.returncode, out, err, waited


with tempfile.TemporaryDirectory() as top:
    ENV.update(HOME=top, XDG_DOCUMENTS_DIR=os.path.join(top, "docs"))

    # ---- A reader during an edit by another process sees the state before or after it, never
    # the half-written one between (the edit: a despike's moved points, then the set file).
    base = make(os.path.join(top, "base"), "shot", "--noise", "3", "--spikes", "400")
    window = ["--graph", "2", "--from", "1", "--to", "2.2", "--json"]

    def copy_of(name):
        folder = os.path.join(top, name)
        shutil.copytree(os.path.dirname(base), folder)
        return os.path.join(folder, "shot.qn2")

    after = copy_of("after")
    r = run("despike", after, "--graph", "2")
    check("despike for the reference", r.returncode == 0 and "points moved" in r.stdout, r.stderr)
    folder_after = os.path.dirname(after)
    ml, mv = (os.path.join(folder_after, "shot" + e) for e in (".ml01", ".mv01"))
    # Half of the edit: the locations of the second half of the moved points not yet written.
    locations = bytearray(open(ml, "rb").read())
    locations[len(locations) // 2:] = bytes(len(locations) - len(locations) // 2)
    half_ml = os.path.join(top, "half.ml01")
    open(half_ml, "wb").write(bytes(locations))
    half = copy_of("half")
    shutil.copy(half_ml, half[:-4] + ".ml01")
    shutil.copy(mv, half[:-4] + ".mv01")

    def vod_of(path):
        r = run("vod", path, *window)
        return json.loads(r.stdout)["vod"] if r.returncode == 0 else r.stderr

    def moved_of(out):
        try:
            return [g["moved"] for g in json.loads(out)["graphs"]]
        except (ValueError, KeyError):
            return out

    vod_before, vod_half, vod_after = vod_of(base), vod_of(half), vod_of(after)
    check("three different states", len({vod_before, vod_half, vod_after}) == 3,
          (vod_before, vod_half, vod_after))
    info_after = run("info", after, "--json").stdout
    for name, args, expected, got in [
            ("vod", ["vod", None, *window], vod_after, lambda out: json.loads(out)["vod"]),
            ("info", ["info", None, "--json"], moved_of(info_after), moved_of)]:
        target = copy_of("during-" + name)
        args[1] = target
        stem = target[:-4]
        code, out, err, waited = read_during_edit(
            target, [stem + ".ml01", half_ml, stem + ".mv01", mv],
            [stem + ".ml01", ml, target, after], args)
        check(f"{name} during an edit waits for it", waited and code == 0, (code, err))
        check(f"{name} during an edit reports the state after it",
              code == 0 and got(out) == expected, (out[:300], expected))

    # ---- Commands that only read write nothing to a compressed set: no raw data file, no flag.
    packed_folder = os.path.join(top, "packed")
    os.mkdir(packed_folder)
    r = run("copy", base, "--to", packed_folder, "--name", "packed", "--compress")
    check("compressed copy", r.returncode == 0, r.stderr)
    packed = os.path.join(packed_folder, "packed.qn2")
    state = folder_state(packed_folder)
    plain_window = ["--from", "1.2", "--to", "1.9"]
    readers = [["info", packed], ["vod", packed, *plain_window],
               ["regions", packed], ["average", packed, *plain_window],
               ["integral", packed, *plain_window],
               ["export", packed, *plain_window, "--format", "clip-y"],
               ["export", packed, "--graph", "2", "--output", os.path.join(top, "p.txt")],
               ["despike", packed, "--graph", "2", "--dry-run"],
               ["batch", packed_folder, "--output", os.path.join(top, "p.csv")]]
    if has_draw:
        readers += [["plot", packed, "--output", os.path.join(top, "p.png")],
                    ["report", packed, "--output", os.path.join(top, "p.pdf")]]
    expected_vod = run("vod", base, *plain_window).stdout
    for args in readers:
        r = run(*args)
        check(f"{args[0]} of a compressed set exits 0", r.returncode == 0, r.stderr)
        check(f"{' '.join(args[:1] + args[2:3])} of a compressed set writes nothing",
              folder_state(packed_folder) == state,
              sorted(set(folder_state(packed_folder)) ^ set(state)))
    check("the compressed set's VOD is the source's",
          run("vod", packed, *plain_window).stdout == expected_vod)
    check("no expansion flagged", setting(packed, "CmpToRawDone") == "F")

    # ---- A sound compressed set on a read-only medium (never opened before) is analysed.
    archive = os.path.join(top, "archive")
    os.mkdir(archive)
    r = run("copy", base, "--to", archive, "--name", "packed", "--compress")
    check("compressed copy for the archive", r.returncode == 0, r.stderr)
    archived = os.path.join(archive, "packed.qn2")
    archive_state = folder_state(archive)

    def read_only(args):
        script = ('mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && shift && '
                  'exec "$@"')
        return subprocess.run(["unshare", "-rm", "sh", "-c", script, "sh", archive, qn2,
                               *args], capture_output=True, text=True, env=ENV, timeout=60)

    probe = subprocess.run(["unshare", "-rm", "sh", "-c",
                            'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && '
                            '! touch "$1/probe" 2>/dev/null', "sh", archive],
                           capture_output=True, text=True)
    if probe.returncode != 0:
        print("read-only medium: no mount namespace here, not checked")
    else:
        for args in readers:
            if args[0] == "batch":
                continue
            r = read_only([a if a != packed else archived for a in args])
            check(f"{args[0]} of a compressed set on a read-only medium exits 0",
                  r.returncode == 0, r.stderr)
        r = read_only(["vod", archived, *plain_window])
        check("the read-only set's VOD is the source's", r.stdout == expected_vod,
              (r.stdout, r.stderr))
        check("the read-only folder is as it was", folder_state(archive) == archive_state)

    # ---- A pipe in the place of the compressed data file is refused at once, with its cause;
    # so is a damaged file.
    odd = os.path.join(top, "odd")
    os.mkdir(odd)
    good_cmp = open(os.path.join(packed_folder, "packed.cmp"), "rb").read()
    bad_sum = bytearray(good_cmp)
    bad_sum[13] ^= 0x40
    for name, make_cmp, cause in [
            ("pipe", lambda p: os.mkfifo(p), "is a pipe (FIFO), not a regular file"),
            ("truncated", lambda p: open(p, "wb").write(good_cmp[:len(good_cmp) // 2]),
             "truncated"),
            ("checksum", lambda p: open(p, "wb").write(bytes(bad_sum)), "checksum")]:
        shutil.copy(packed, os.path.join(odd, name + ".qn2"))
        set_text = open(os.path.join(odd, name + ".qn2"), "rb").read()
        open(os.path.join(odd, name + ".qn2"), "wb").write(
            set_text.replace(b"CmpToRawDone=T", b"CmpToRawDone=F"))
        cmp = os.path.join(odd, name + ".cmp")
        make_cmp(cmp)
        for args in (["info"], ["vod", *plain_window], ["export", "--format", "clip-y"]):
            r = run(args[0], os.path.join(odd, name + ".qn2"), *args[1:], timeout=20)
            lines = r.stderr.splitlines()
            at = next((i for i, l in enumerate(lines)
                       if l == f"qn2: Error - could not uncompress file {cmp}"), None)
            check(f"{args[0]} of a {name} .cmp: exit 1, the system's text and the cause below",
                  r.returncode == 1 and at is not None and at + 1 < len(lines)
                  and cause in lines[at + 1], (r.returncode, r.stderr))
        check(f"{name}: no raw data file made", not os.path.exists(cmp[:-4] + ".raw"))

    # ---- A report never writes through a link onto a file of the set, and replaces a link
    # elsewhere rather than writing into its target.
    if has_draw:
        own = make(os.path.join(top, "own"), "shot")
        raw_before = open(own[:-4] + ".raw", "rb").read()
        evil = os.path.join(top, "evil.pdf")
        os.symlink(own[:-4] + ".raw", evil)
        r = run("report", own, "--output", evil)
        check("a report onto a link to the raw data file is refused",
              r.returncode == 1 and "one of the files of the data set" in r.stderr, r.stderr)
        check("the raw data file is unchanged", open(own[:-4] + ".raw", "rb").read() == raw_before)
        other = os.path.join(top, "other.pdf")
        open(other, "wb").write(b"keep")
        link = os.path.join(top, "link.pdf")
        os.symlink(other, link)
        r = run("report", own, "--output", link)
        check("a report onto a link elsewhere is written", r.returncode == 0, r.stderr)
        check("the link is replaced by the report", not os.path.islink(link)
              and open(link, "rb").read(4) == b"%PDF", os.path.islink(link))
        check("the link's target is unchanged", open(other, "rb").read() == b"keep")

finish("qn2 readers")
