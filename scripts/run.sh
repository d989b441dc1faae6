#!/usr/bin/env bash
# Installs what is missing, builds, and runs the simulated installation: simulated controllers
# on a pty linked as COM1 in the devices folder. Ctrl-C stops it.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)"

exec ./build/default/sim/pelox-sim --port COM1 --node 1 --node 5 --events 1:3 --events 5:2 "$@"
