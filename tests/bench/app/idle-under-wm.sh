#!/usr/bin/env bash
# 537Server's idle load as a desktop sees it: a private Xvfb display with the openbox window
# manager and a notification area (trayer) on it (scripts/with-window-manager.sh), so that the
# window hides in the tray and the link icon is drawn there; then app_bench's idle run on that
# display (the real program polling one simulated door controller on a pty every 200 ms; the
# whole process's user and system time from /proc over the given seconds, with each thread's
# share and wake-ups). Run by hand from the worktree after building app_bench; not a test.
#
#   tests/bench/app/idle-under-wm.sh [seconds (120)] [build folder (build/default)] [app_bench options]
set -euo pipefail

seconds=${1:-120}
build=${2:-build/default}
bench="$build/tests/bench/app/app_bench"
[ -x "$bench" ] || { echo "build app_bench first: cmake --build --preset default --target app_bench" >&2; exit 1; }

# Whether the program asked for a login once it was up (its dialog's cursor blinks twice a
# second, which the idle figure then includes).
login=$(mktemp)
trap 'rm -f "$login"' EXIT
"$(dirname "$0")/../../../scripts/with-window-manager.sh" bash -c '
  ( sleep 15; if xwininfo -root -tree | grep -q "\"LOGIN\""; then echo "login dialog up: yes"; else echo "login dialog up: no"; fi ) \
    >"$1" &
  probe=$!
  "${@:2}"
  wait "$probe"' probe "$login" "$bench" --display --runs 0 --idle-seconds "$seconds" "${@:3}"
cat "$login"
