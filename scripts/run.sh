#!/usr/bin/env bash
# Installs what is missing, builds, and runs the demo: simulated controllers on a pty linked as
# COM1, and 537Server polling them, on a demo installation that is written on first use
# (PELOX_DEMO_DIR, default ~/.local/share/pelox-demo). The controllers' events land in the
# daily message files of the demo's data folder. Without a display the server runs headless.
# Ctrl-C (or SIGTERM) stops both in order.
#   run.sh [--form 0|1|2] [SIMULATOR OPTIONS ...]
# --form chooses the network form of the demo (default 1, door controllers); forms 0 and 2 have
# installations of their own (~/.local/share/pelox-demo-form0, -form2). The options after it go
# to the simulator.
set -euo pipefail
cd "$(dirname "$0")/.."

form=1
case "${1:-}" in
  --form) form="${2:-}"; shift 2 || shift ;;
  --form=*) form="${1#--form=}"; shift ;;
esac
case $form in
  1) default_demo="$HOME/.local/share/pelox-demo"
     sim_options=(--node 1 --node 5 --node 8:type=5 --events 1:3 --events 5:2)
     about="fingerprint reader: node 8 (toolbar: 643E/649E parameters; UpdateNode.txt after a write)" ;;
  # Network controller 9 with 537E readers 21 and 22, door controller 23 (546E V3/i), fingerprint
  # reader 24, RCU modules 1 and 2 (an IO8) and network reader 30 behind it.
  0) default_demo="$HOME/.local/share/pelox-demo-form0"
     sim_options=(--form 0 --node 9 --sub 9/21 --sub 9/22 --sub 9/23:type=13 --sub 9/24:type=5
                  --rcu 9/1 --rcu 9/2:type=5 --nfrdr 9/30 --events 9/21:3 --events 9/23:2)
     about="network form 0: network controller 9 (318E): 537E readers 21, 22, door controller 23, fingerprint reader 24, RCUs 1, 2, network reader 30" ;;
  2) default_demo="$HOME/.local/share/pelox-demo-form2"
     sim_options=(--form 2 --node 1 --node 5 --nfrdr 12 --events 1:3 --events 5:2)
     about="network form 2: door controllers 1 and 5, network reader 12" ;;
  *) echo "run.sh: --form takes 0, 1 or 2" >&2; exit 2 ;;
esac

./scripts/install-deps.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)"

demo="${PELOX_DEMO_DIR:-$default_demo}"
eval "$(./scripts/demo-install.sh "$demo" "$form")"
data="$demo/data"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=offscreen
  echo "No display: 537Server runs headless (Qt offscreen)."
  # A first start asks for a login before it opens the link, and headless nobody can answer
  # it: the demo starts as a later start, with a window placement already kept.
  ini="$XDG_CONFIG_HOME/PELOX/537Server.ini"
  grep -qi '^\[Window Pos\]' "$ini" || printf '[Window Pos]\nRect=0000 0000 0800 0600\n' >> "$ini"
fi
echo "Demo installation: $demo"
echo "  profile:        $XDG_CONFIG_HOME/PELOX/537Server.ini"
echo "  message files:  $data/YYYYMMDD.msg (100-byte records)"
echo "  error log:      $data/TCPError.xls"
echo "  $about"

simlog="$(mktemp)"
./build/default/sim/pelox-sim --port COM1 "${sim_options[@]}" "$@" > "$simlog" 2>&1 < /dev/null &
sim=$!
stop_sim() { kill -TERM "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; rm -f "$simlog"; }
trap stop_sim EXIT
for _ in $(seq 1 100); do
  grep -q '^ready' "$simlog" && break
  kill -0 "$sim" 2>/dev/null || { cat "$simlog"; exit 1; }
  sleep 0.1
done
grep -q '^ready' "$simlog" || { echo "the simulator did not come up"; cat "$simlog"; exit 1; }

./build/default/server/app/537Server &
server=$!
trap 'kill -TERM "$server" 2>/dev/null || true' INT TERM
wait "$server" || true
wait "$server" 2>/dev/null || true
echo "537Server ended. Message files:"
ls -l "$data"/*.msg 2>/dev/null || echo "  (none)"
