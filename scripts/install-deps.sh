#!/usr/bin/env bash
# Installs the Debian packages Notewright builds and runs with, when any is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  libsdl2-dev libx11-dev
  libfluidsynth-dev fluidsynth fluid-soundfont-gm fluid-soundfont-gs
  librtmidi-dev
  libjack-jackd2-dev jackd2
  libsndfile1-dev libpng-dev
  vgabios console-data
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  xvfb xauth x11-apps x11-utils xdotool
  libncurses-dev tmux
  python3-mido
  zlib1g-dev desktop-file-utils man-db
  lintian appstream dpkg-dev shared-mime-info
  stress
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
# jackd2 asks whether to enable real-time scheduling; the default answer is fine.
echo "jackd2 jackd/tweak_rt_limits boolean false" | "${as_root[@]}" debconf-set-selections 2>/dev/null || true
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
