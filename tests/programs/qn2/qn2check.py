"""What the qn2 tool's tests share: qn2 run in the test's own environment, and a tally of checks
that ends the test. The qn2 executable is the test's first argument."""
import os
import subprocess
import sys

qn2 = sys.argv[1]
# The tests point HOME and the documents folder into their own folders before the first run.
ENV = dict(os.environ)
failures = []
passed = 0


def run(*args, timeout=None, **kw):
    """qn2 with args; a run that outlasts timeout gives exit code -999 and "timed out"."""
    try:
        return subprocess.run([qn2, *args], capture_output=True, text=True, env=ENV,
                              timeout=timeout, **kw)
    except subprocess.TimeoutExpired:
        return subprocess.CompletedProcess(args, -999, "", "timed out")


def check(name, condition, detail=""):
    global passed
    if condition:
        passed += 1
    else:
        failures.append(f"{name}: {detail}")


def finish(title):
    print(f"{title}: {passed} passed, {len(failures)} failed")
    for f in failures:
        print("FAILED", f)
    sys.exit(1 if failures else 0)
