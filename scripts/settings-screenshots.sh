#!/usr/bin/env bash
# Makes docs/screenshots/network-plan-page0.png and network-plan-page31.png (the network plan
# dialog in form 1, rows 000 and 255 disabled, the type names of ControllerName.txt) and
# docs/screenshots/reader-tables.png (the reader tables' dialog with a full page), the account
# editor at levels 63 and 10, the rights dialog and the communication settings with and without
# a modem, the attendance settings and the dial-up window after a failed call, under Xvfb.
#
#   scripts/settings-screenshots.sh [build folder, default build/default]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/default}
if [ "$build" = build/default ]; then cmake --preset default >/dev/null; fi
cmake --build "$build" --target settings_screenshots

mkdir -p docs/screenshots
xvfb-run -a -s "-screen 0 1280x800x24" env LC_ALL=zh_TW.UTF-8 "$build/tests/settings/settings_screenshots" docs/screenshots
echo "wrote docs/screenshots/network-plan-page0.png network-plan-page31.png reader-tables.png"
echo "      account-editor-63.png account-editor-10.png operation-rights.png comm-settings-modem.png comm-settings.png"
echo "      attendance-settings.png dialup-failed.png"
