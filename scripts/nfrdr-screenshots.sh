#!/usr/bin/env bash
# Developer's tool: docs/screenshots/nfrdr-editor-read.png, the network-reader editor (dialog
# 1041) after reading a reader behind the simulated 318, over the real engine on a pty, under
# Xvfb with the CJK font. Usage: scripts/nfrdr-screenshots.sh [BUILD_DIR] (default
# build/default, built first).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/default}"
if [ "$build" = build/default ]; then
  cmake --preset default
  cmake --build --preset default -j 5 --target nfrdr_screenshots
fi
mkdir -p docs/screenshots
run="$(mktemp -d)"
trap 'rm -rf "$run"' EXIT
mkdir -m 700 -p "$run/runtime"
env XDG_RUNTIME_DIR="$run/runtime" LC_ALL=zh_TW.UTF-8 \
  xvfb-run -a -s "-screen 0 1280x800x24" "$build/tests/tools/netreader/nfrdr_screenshots" docs/screenshots
