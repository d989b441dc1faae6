#!/usr/bin/env bash
# Runs a command on a private Xvfb display with the openbox window manager and a notification
# area (trayer) on it, as a desktop has them, and ends them after it. Exits 77 (a skipped test
# to ctest) when they are not installed: scripts/install-deps.sh --bench installs them.
#
#   scripts/with-window-manager.sh command [arguments]
set -euo pipefail

for tool in Xvfb openbox trayer xprop xwininfo; do
  command -v "$tool" >/dev/null || { echo "needs $tool (scripts/install-deps.sh --bench)" >&2; exit 77; }
done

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
unset QT_QPA_PLATFORM
openbox >/dev/null 2>&1 &
pids+=($!)
wait_for sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
trayer --edge bottom --align right --expand false --widthtype pixel --width 120 --heighttype pixel --height 24 \
  >/dev/null 2>&1 &
pids+=($!)
wait_for sh -c 'xwininfo -root -tree | grep -q "\"trayer\": ()"'   # the window that owns the tray selection

"$@"
