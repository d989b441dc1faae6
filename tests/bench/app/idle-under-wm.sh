#!/usr/bin/env bash
# 537Server's idle load as a desktop sees it: a private Xvfb display with the openbox window
# manager and a notification area (trayer) on it, so that the window hides in the tray and the
# link icon is drawn there; then app_bench's idle run on that display (the real program polling one
# simulated door controller on a pty every 200 ms; the whole process's user and system time
# from /proc over the given seconds, with each thread's share and wake-ups). Run by hand from
# the worktree after building app_bench; not a test.
#
#   tests/bench/app/idle-under-wm.sh [seconds (120)] [build folder (build/default)] [app_bench options]
set -euo pipefail

seconds=${1:-120}
build=${2:-build/default}
bench="$build/tests/bench/app/app_bench"
for tool in Xvfb openbox trayer xprop xwininfo; do
  command -v "$tool" >/dev/null || { echo "needs $tool (scripts/install-deps.sh --bench)" >&2; exit 1; }
done
[ -x "$bench" ] || { echo "build app_bench first: cmake --build --preset default --target app_bench" >&2; exit 1; }

pids=()
tmp=$(mktemp -d)
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$tmp"; }
trap cleanup EXIT
wait_for() {   # up to 10 s for the command to succeed
  for _ in $(seq 100); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "timed out: $*" >&2; exit 1
}

# Xvfb picks a free display and writes its number once it is ready.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" >/dev/null 2>&1 &
pids+=($!)
wait_for test -s "$tmp/display"
export DISPLAY=":$(head -n1 "$tmp/display")"
openbox >/dev/null 2>&1 &
pids+=($!)
wait_for sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
trayer --edge bottom --align right --expand false --widthtype pixel --width 120 --heighttype pixel --height 24 \
  >/dev/null 2>&1 &
pids+=($!)
wait_for sh -c 'xwininfo -root -tree | grep -q "\"trayer\": ()"'   # the window that owns the tray selection

# Whether the program asked for a login once it was up (its dialog's cursor blinks twice a
# second, which the idle figure then includes).
( sleep 15; if xwininfo -root -tree | grep -q '"LOGIN"'; then echo "login dialog up: yes"; else echo "login dialog up: no"; fi ) \
  >"$tmp/login" &
pids+=($!)
"$bench" --display --runs 0 --idle-seconds "$seconds" "${@:3}"
cat "$tmp/login"
