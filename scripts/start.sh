#!/usr/bin/env bash
# Sets everything up on a fresh machine and starts the program: builds it, makes sure the demo
# data sets exist in the data folder, installs the desktop entry and the ".qn2" file type for
# this user, then starts QN2Analyze (arguments go to the program: a set file to open).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build
if [ -x build/app/qn2analyze ]; then
    scripts/demo-data.sh build
    scripts/install-desktop.sh build || echo "desktop integration skipped" >&2
    exec build/app/qn2analyze "$@"
elif [ -x build/app/qn2/qn2 ]; then
    exec build/app/qn2/qn2 "${@:---help}"
else
    echo "Built the core libraries in build/; the program itself is not there yet."
fi
