#!/usr/bin/env bash
# Developer's tool: the screenshots in docs/screenshots/ of the door-controller parameter sheet
# (its eight tabs after a read), over the real engine on a pty to the simulated door
# controller (network form 1), under Xvfb with the CJK font. Usage:
# scripts/rdb-screenshots.sh [BUILD_DIR] (default
# build/default, built first).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/default}"
if [ "$build" = build/default ]; then
  cmake --preset default
  cmake --build --preset default -j 6 --target rdb_screenshots
fi
mkdir -p docs/screenshots
run="$(mktemp -d)"
trap 'rm -rf "$run"' EXIT
mkdir -m 700 -p "$run/runtime"
env XDG_RUNTIME_DIR="$run/runtime" LC_ALL=zh_TW.UTF-8 \
  xvfb-run -a -s "-screen 0 1280x800x24" "$build/tests/tools/door/rdb_screenshots" docs/screenshots
