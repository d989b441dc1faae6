#!/usr/bin/env bash
# Developer's tool: takes the screenshots in docs/screenshots/ of 537Server's main window at a
# first start (maximised, after the login it asks for), its Settings menu and its About box, under Xvfb with the CJK font, on a fresh demo
# installation with the simulator. Usage: scripts/screenshots.sh [BUILD_DIR] (default
# build/default, built first).
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$(pwd)"
build="${1:-build/default}"

./scripts/install-deps.sh
need=()
for p in xvfb xauth xdotool; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  as_root=(); [ "$(id -u)" -ne 0 ] && as_root=(sudo)
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${need[@]}"
fi
if [ "$build" = build/default ]; then
  cmake --preset default
  cmake --build --preset default -j "$(nproc)" --target 537Server pelox-sim app_grab_screen
fi

demo="$(mktemp -d)"
trap 'rm -rf "$demo"' EXIT
eval "$(./scripts/demo-install.sh "$demo")"
export XDG_RUNTIME_DIR="$demo/runtime"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
mkdir -p docs/screenshots

xvfb-run -a -s "-screen 0 1280x800x24" bash -s "$repo" "$build" <<'INNER'
set -euo pipefail
repo="$1"; build="$2"
cd "$repo"
"$build/sim/pelox-sim" --port COM1 --node 1 --events 1:3 > "$XDG_RUNTIME_DIR/sim.log" 2>&1 < /dev/null &
sim=$!
for _ in $(seq 1 100); do grep -q '^ready' "$XDG_RUNTIME_DIR/sim.log" && break; sleep 0.1; done
# A Traditional Chinese system: the built-in texts.
env LC_ALL=zh_TW.UTF-8 "$build/server/app/537Server" > "$XDG_RUNTIME_DIR/server.log" 2>&1 &
server=$!
wid=""
for _ in $(seq 1 100); do
  wid="$(xdotool search --name '^537Server$' 2>/dev/null | head -1 || true)"
  [ -n "$wid" ] && break
  sleep 0.1
done
[ -n "$wid" ] || { cat "$XDG_RUNTIME_DIR/server.log"; exit 1; }
# A first start asks for the login at once: the default account.
login=""
for _ in $(seq 1 100); do
  login="$(xdotool search --name '^LOGIN$' 2>/dev/null | head -1 || true)"
  [ -n "$login" ] && break
  sleep 0.1
done
[ -n "$login" ] || { cat "$XDG_RUNTIME_DIR/server.log"; exit 1; }
sleep 1
xdotool windowfocus --sync "$login" 2>/dev/null || true
xdotool type --delay 20 plome
xdotool key Tab
xdotool type --delay 20 plome
xdotool key Return
sleep 2   # the window's first painting
"$build/tests/app/app_grab_screen" docs/screenshots/main-window.png
xdotool windowfocus --sync "$wid" 2>/dev/null || true
xdotool key --clearmodifiers alt+s
sleep 0.5
"$build/tests/app/app_grab_screen" docs/screenshots/settings-menu.png
xdotool key Escape
sleep 0.3
xdotool key --clearmodifiers alt+h
sleep 0.5
xdotool key a
about=""
for _ in $(seq 1 50); do
  about="$(xdotool search --name '^About 537Server$' 2>/dev/null | head -1 || true)"
  [ -n "$about" ] && break
  sleep 0.1
done
sleep 1
"$build/tests/app/app_grab_screen" docs/screenshots/about-box.png
[ -n "$about" ] && xdotool key Return || true
kill -TERM "$server"; wait "$server" || true
kill -TERM "$sim"; wait "$sim" || true
INNER
echo "docs/screenshots/main-window.png, settings-menu.png and about-box.png written"
