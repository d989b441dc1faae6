#!/usr/bin/env bash
# Makes docs/screenshots/login-dialog.png (the login dialog with a name and password typed) and
# docs/screenshots/tray-popups.png (three stacked tray popups at the screen's bottom-right
# corner) under Xvfb. The tool uses a temporary data folder and profile of its own.
#
#   scripts/login-screenshots.sh [build folder, default build/default]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/default}
if [ "$build" = build/default ]; then cmake --preset default >/dev/null; fi
cmake --build "$build" --target login_screenshots

mkdir -p docs/screenshots
xvfb-run -a -s "-screen 0 1024x768x24" "$build/tests/app/login/login_screenshots" docs/screenshots
echo "wrote docs/screenshots/login-dialog.png docs/screenshots/tray-popups.png"
