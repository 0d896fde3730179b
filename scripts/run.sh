#!/usr/bin/env bash
# Builds a release build of Lumetra and starts its main window.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
BUILD_DIR="${LUMETRA_BUILD_DIR:-build/release}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMETRA_BUILD_TESTS=OFF -DCMAKE_UNITY_BUILD=ON
cmake --build "$BUILD_DIR" --target lumetra
exec "$BUILD_DIR/app/lumetra" "$@"
