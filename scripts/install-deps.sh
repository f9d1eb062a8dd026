#!/usr/bin/env bash
# Installs the Debian packages Zarvok needs to build, run and test.
# Idempotent: when everything is present it prints nothing and exits 0.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config clang-format
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev
  libtinyxml2-dev picojson-dev libcurl4-openssl-dev libsqlite3-dev libssl-dev zlib1g-dev
  postgresql libpq-dev sqlite3
  libcpp-httplib-dev libenet-dev liblitehtml-dev libgumbo-dev libcairo2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-lato fonts-dejavu-core fonts-ipafont-gothic
  sox libsox-fmt-mp3 lame espeak-ng
  xvfb xauth python3 python3-cairo python3-numpy
  clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
