#!/usr/bin/env bash
# Writes the demo installation on its first use and prints the environment that points the
# programs at it. Usage: eval "$(scripts/demo-install.sh DEMO_DIR [FORM])"
#
#   DEMO_DIR/config/PELOX/537Server.ini   the profile (XDG_CONFIG_HOME=DEMO_DIR/config)
#   DEMO_DIR/config/PELOX/devices/        serial ports; the simulator links COM1 here
#   DEMO_DIR/data/                        the data folder: Server.bmp, Language/, the shared
#                                         block with the network of FORM, and what the
#                                         server writes (message files, error log ...)
# The network of each form (the simulator that run.sh starts for it):
#   1 (default)  door controllers 1 and 5 polled directly
#   0            network controller 9 polled, with its readers 21 to 23 (537E kind) behind it
#   2            door controllers 1 and 5 polled directly (a network reader, 12, beside them)
# An existing profile or data file is never overwritten.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
demo="$1"
form="${2:-1}"
case $form in 0 | 1 | 2) ;; *) echo "demo-install.sh: no demo of network form $form (0, 1 or 2)" >&2; exit 2 ;; esac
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
# The shared block with its defaults and the demo's plan (perl is part of every Debian system).
if [ ! -e "$data/VelmorShare.map" ]; then
  perl -e '
    my $form = $ARGV[0];
    my $b = "\0" x 79800;
    sub put { substr($b, $_[0], 4) = pack("l<", $_[1]); }
    substr($b, 8184, 256) = "\xFF" x 256;      # failCount: not seen yet
    put(5832, 239);                            # dayStart
    put(8440, $form);                          # networkForm
    if ($form == 0) {
      put(8444 + 4 * 9, 1);                    # pollNode[9]: the network controller
      substr($b, 10492 + 9, 1) = "\x01";       # readerType[9]: 537E
      substr($b, 10748 + 256 * 9, 3) = pack("C3", 21, 22, 23);   # subNode[9][0..2]
    } else {
      put(8444 + 4 * 1, 1);                    # pollNode[1]
      put(8444 + 4 * 5, 1);                    # pollNode[5]
    }
    put(79356, 1572); put(79360, 5000); put(79364, 2004); put(79368, 12); put(79372, 6);
    put(79788, 79800);                         # layoutCheck
    binmode STDOUT; print $b;' "$form" > "$data/VelmorShare.map"
  chmod 600 "$data/VelmorShare.map"
fi
mkdir -p "$data/Language"
for f in "$repo"/server/res/Language/*.dll; do
  [ -e "$data/Language/$(basename "$f")" ] || cp "$f" "$data/Language/"
done
printf 'export XDG_CONFIG_HOME=%q\n' "$demo/config"
