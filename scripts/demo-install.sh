#!/usr/bin/env bash
# Writes the demo installation on its first use and prints the environment that points the
# programs at it. Usage: eval "$(scripts/demo-install.sh DEMO_DIR)"
#
#   DEMO_DIR/config/PELOX/537Server.ini   the profile (XDG_CONFIG_HOME=DEMO_DIR/config)
#   DEMO_DIR/config/PELOX/devices/        serial ports; the simulator links COM1 here
#   DEMO_DIR/data/                        the data folder: Server.bmp, Language/, and what
#                                         the server writes (message files, shared block ...)
# An existing profile or data file is never overwritten.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
demo="$1"
config="$demo/config/PELOX"
data="$demo/data"

mkdir -p "$config/devices" "$data"
chmod 700 "$demo/config" "$config"
if [ ! -e "$config/537Server.ini" ]; then
  cat > "$config/537Server.ini" <<INI
[Comm]
Port=COM1
Poll=1
Polltm=500
[Files]
Path=$data/
UserMap=VelmorShare.map
Access=Access.dat
INI
fi
[ -e "$data/Server.bmp" ] || cp "$repo/server/res/Server.bmp" "$data/Server.bmp"
mkdir -p "$data/Language"
for f in "$repo"/server/res/Language/*.dll; do
  [ -e "$data/Language/$(basename "$f")" ] || cp "$f" "$data/Language/"
done
printf 'export XDG_CONFIG_HOME=%q\n' "$demo/config"
