#!/usr/bin/env bash
# Makes sure the demo data sets exist in the user's data folder: tests of known VOD made by the
# physical model, each VOD named in its comment. Existing sets are left as they are.
#   scripts/demo-data.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
makeset="$build/bin/qn2-makeset"
app="$build/bin/qn2analyze"
if [ ! -x "$makeset" ] || [ ! -x "$app" ]; then
    echo "demo data: $makeset or $app is not built; no demo data sets made" >&2
    exit 0
fi
data="$("$app" --data-folder)"
mkdir -p "$data"

# name, then qn2-makeset's options.
demo() {
    local name="$1"
    shift
    if [ -e "$data/$name.qn2" ]; then
        return
    fi
    "$makeset" "$data" "$name" --quiet "$@"
    echo "demo data: made $data/$name.qn2"
}

demo Demo_Emulsion_6100 \
    --comment "Demo: emulsion column behind a booster. Probe 6 m at 10.8 ohms/m.\nBooster 0.5 m at VOD 5200 m/s, then 5.5 m at VOD 6100 m/s (front at the probe's start 1 ms after the trigger)."
demo Demo_ANFO_3800 --segment 6:3800 --noise 1.5 --measurement 38 \
    --comment "Demo: ANFO column, one VOD of 3800 m/s over the whole 6 m probe; converter noise 1.5 steps."
demo Demo_Feet_21000 --feet --probe-length 20 --unit-resistance 3.3 --segment 20:21000 \
    --measurement 39 \
    --comment "Demo in feet: 20 ft probe at 3.3 ohms/ft, VOD 21000 ft/s (about 6400 m/s)."
demo Demo_Spikes_7000 --segment 6:7000 --spikes 40 --seed 7 --measurement 40 \
    --comment "Demo with 40 one-sample spikes: VOD 7000 m/s over 6 m; the spikes are for Remove Negative Distance Changes."
