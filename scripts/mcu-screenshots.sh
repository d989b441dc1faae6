#!/usr/bin/env bash
# Developer's tool: the screenshots in docs/screenshots/ of the network-controller dialogs
# (1017 after its read and half-way through a scan-program download, 1021 on a point with a
# Chinese name, 1018 with stopped RCUs in red, 1020 after an IO8 read, 1044 expanded, boxes 10006, 10007 and 10009), over the real engine on a pty to the simulated
# 318, under Xvfb with the CJK font. Usage: scripts/mcu-screenshots.sh [BUILD_DIR] (default
# build/default, built first).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/default}"
if [ "$build" = build/default ]; then
  cmake --preset default
  cmake --build --preset default -j 6 --target mcu_screenshots
fi
mkdir -p docs/screenshots
run="$(mktemp -d)"
trap 'rm -rf "$run"' EXIT
mkdir -m 700 -p "$run/runtime"
env XDG_RUNTIME_DIR="$run/runtime" LC_ALL=zh_TW.UTF-8 \
  xvfb-run -a -s "-screen 0 1280x800x24" "$build/tests/tools/network/mcu_screenshots" docs/screenshots
