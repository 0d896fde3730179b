#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Lumetra needs.
# Quick no-op when everything is already there.
#   ./scripts/setup.sh             what the test build needs
#   ./scripts/setup.sh --release   also the linker that orders the optimised program (app/CMakeLists.txt)
set -euo pipefail

PACKAGES=(
  cmake g++ ninja-build ccache pkg-config lld
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-image-formats-plugins qt6-httpserver-dev qt6-declarative-dev
  qcoro-qt6-dev
  libgrpc++-dev protobuf-compiler-grpc libprotobuf-dev protobuf-compiler
  nlohmann-json3-dev libssl-dev libxcb1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-noto-cjk fonts-comic-neue
)
if [ "${1:-}" = "--release" ]; then
  PACKAGES+=(lld-16)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
