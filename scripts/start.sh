#!/usr/bin/env bash
# Sets everything up on a fresh machine and starts the program: builds it, makes sure the demo
# data sets exist in the data folder, installs the desktop entry and the ".qn2" file type for
# this user, then starts QN2Analyze (arguments go to the program: a set file to open).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build
# The qn2 manual page, for "man qn2".
if [ -f build/bin/qn2.1 ]; then
    man_dir="${XDG_DATA_HOME:-$HOME/.local/share}/man/man1"
    mkdir -p "$man_dir" && install -m 0644 build/bin/qn2.1 "$man_dir/qn2.1" ||
        echo "manual page not installed" >&2
fi
if [ -x build/bin/qn2analyze ]; then
    scripts/demo-data.sh build
    scripts/install-desktop.sh build || echo "desktop integration skipped" >&2
    exec build/bin/qn2analyze "$@"
elif [ -x build/bin/qn2 ]; then
    exec build/bin/qn2 "${@:---help}"
else
    echo "Built the core libraries in build/; the program itself is not there yet."
fi
