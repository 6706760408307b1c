#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those missing.
set -euo pipefail
PACKAGES=(
  cmake g++ make pkg-config python3
  libgtest-dev libgmock-dev libbenchmark-dev
  libglm-dev nlohmann-json3-dev
  libbullet-dev libenet-dev libcpp-httplib-dev libssl-dev
  libicu-dev libsdl2-dev librecast-dev libgl-dev libegl-dev libstb-dev
  xvfb xauth fonts-dejavu-core
  libsqlite3-dev
  libboost-dev
)
# The fuzz build (scripts/fuzz.sh) also needs clang and libFuzzer.
if [ "${1:-}" = "--fuzz" ]; then
  PACKAGES+=(clang-14 libclang-rt-14-dev)
fi
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
