#!/usr/bin/env bash
# Makes docs/screenshots/reader-editor-start.png, reader-editor-read.png, timed-outputs.png,
# standby-message.png, templates-downloading.png and templates-completed.png: the reader editor
# before and after a read, its timed outputs, its standby message with a Chinese line, and a
# template download mid-way and at its end, against the simulated readers, under Xvfb with the
# CJK font.
#
#   scripts/tools-screenshots.sh [build folder, default build/default]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/default}
if [ "$build" = build/default ]; then cmake --preset default >/dev/null; fi
cmake --build "$build" --target tools_screenshots

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_RUNTIME_DIR="$tmp/runtime"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
mkdir -p docs/screenshots
env LC_ALL=C.UTF-8 xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/tools/fingerprint/tools_screenshots" docs/screenshots
