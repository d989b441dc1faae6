#!/usr/bin/env bash
# 537Server's idle load as a desktop sees it: a private Xvfb display with the openbox window
# manager on it, then app_bench's idle run on that display (the real program polling one
# simulated door controller on a pty every 200 ms; the whole process's user and system time
# from /proc over the given seconds, with each thread's share and wake-ups). Run by hand from
# the worktree after building app_bench; not a test.
#
#   tests/bench/app/idle-under-wm.sh [seconds (120)] [build folder (build/default)]
set -euo pipefail

seconds=${1:-120}
build=${2:-build/default}
bench="$build/tests/bench/app/app_bench"
for tool in Xvfb openbox xprop; do
  command -v "$tool" >/dev/null || { echo "needs $tool (scripts/install-deps.sh)" >&2; exit 1; }
done
[ -x "$bench" ] || { echo "build app_bench first: cmake --build --preset default --target app_bench" >&2; exit 1; }

# A free display number: one without a socket or lock file.
n=90
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
export DISPLAY=":$n"

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; }
trap cleanup EXIT

Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
wait_for() {   # up to 10 s for the command to succeed
  for _ in $(seq 100); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "timed out: $*" >&2; exit 1
}
wait_for xprop -root
openbox >/dev/null 2>&1 &
pids+=($!)
wait_for sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'

"$bench" --display --runs 0 --idle-seconds "$seconds"
