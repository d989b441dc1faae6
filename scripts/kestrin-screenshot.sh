#!/usr/bin/env bash
# Makes docs/screenshots/kestrin-get.png: Kestrin's dialog under Xvfb after "Get Message", answered
# by the simulator's door controller (node 1, one stored event) on COM1.
#
#   scripts/kestrin-screenshot.sh [build folder, default build/default]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/default}
if [ "$build" = build/default ]; then cmake --preset default >/dev/null; fi
cmake --build "$build" --target kestrin_screenshot pelox-sim

tmp=$(mktemp -d)
sim=
cleanup() {
  exec 3>&- || true
  if [ -n "$sim" ]; then kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
export XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# The simulator reads commands from its stdin: keep it open through a fifo while it runs.
mkfifo "$tmp/sim.in"
"$build/sim/pelox-sim" --port COM1 --node 1 --events 1:1 <"$tmp/sim.in" >"$tmp/sim.out" &
sim=$!
exec 3>"$tmp/sim.in"
for _ in $(seq 100); do
  grep -qx ready "$tmp/sim.out" 2>/dev/null && break
  sleep 0.1
done
grep -qx ready "$tmp/sim.out" || { echo "pelox-sim did not get ready" >&2; exit 1; }

mkdir -p docs/screenshots
xvfb-run -a -s "-screen 0 1024x768x24" "$build/tests/monitor/kestrin_screenshot" docs/screenshots/kestrin-get.png
echo "wrote docs/screenshots/kestrin-get.png"
