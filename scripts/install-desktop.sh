#!/usr/bin/env bash
# Installs the program for this user's desktop: a desktop entry, an icon, and the MIME type of
# ".qn2" set files with the program as their default, so that a file manager opens a set file
# in the program.
#   scripts/install-desktop.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
app="$(pwd)/$build/bin/qn2analyze"
share="${XDG_DATA_HOME:-$HOME/.local/share}"
mkdir -p "$share/applications" "$share/mime/packages" "$share/icons/hicolor/scalable/apps"

cat > "$share/mime/packages/qn2analyze.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-qn2-dataset">
    <comment>QuenloII data set</comment>
    <sub-class-of type="text/plain"/>
    <glob pattern="*.qn2"/>
    <glob pattern="*.QN2"/>
  </mime-type>
</mime-info>
XML

cat > "$share/icons/hicolor/scalable/apps/qn2analyze.svg" <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">
  <rect x="4" y="4" width="56" height="56" rx="6" fill="#ffffff" stroke="#303030" stroke-width="3"/>
  <polyline points="10,50 24,49 32,34 42,18 54,14" fill="none" stroke="#0000a0" stroke-width="4"/>
  <line x1="27" y1="44" x2="50" y2="15" stroke="#e00000" stroke-width="3"/>
</svg>
SVG

cat > "$share/applications/qn2analyze.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=QN2Analyze
GenericName=VOD data analysis
Comment=Open, analyse and export QuenloII velocity-of-detonation data sets
Exec="$app" %f
Icon=qn2analyze
Terminal=false
Categories=Science;Engineering;
MimeType=application/x-qn2-dataset;
DESKTOP

if command -v update-mime-database >/dev/null; then
    update-mime-database "$share/mime" >/dev/null 2>&1 || echo "desktop: update-mime-database failed" >&2
fi
if command -v update-desktop-database >/dev/null; then
    update-desktop-database "$share/applications" >/dev/null 2>&1 || true
fi
if command -v xdg-mime >/dev/null; then
    xdg-mime default qn2analyze.desktop application/x-qn2-dataset 2>/dev/null ||
        echo "desktop: xdg-mime could not make QN2Analyze the default for .qn2 files" >&2
fi
echo "desktop: QN2Analyze opens .qn2 set files ($share/applications/qn2analyze.desktop)"
