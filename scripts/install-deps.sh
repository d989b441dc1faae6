#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, only those that are missing.
# --bench adds what the benchmarks need beyond them: a window manager and a notification area
# for 537Server's idle load on a desktop (tests/bench/app/idle-under-wm.sh).
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libgtest-dev
  qt6-base-dev
  qt6-qpa-plugins
  qt6-translations-l10n
  libfreexl-dev
  fonts-wqy-microhei
  xvfb xauth
)
if [ "${1:-}" = "--bench" ]; then
  packages+=(openbox trayer x11-utils)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
