#!/usr/bin/env bash
# Sets everything up on a fresh machine and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build
if [ -x build/app/qn2analyze ]; then
    exec build/app/qn2analyze "$@"
elif [ -x build/app/qn2 ]; then
    exec build/app/qn2 "${@:---help}"
else
    echo "Built the core libraries in build/; the program itself is not there yet."
fi
