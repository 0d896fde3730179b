#!/usr/bin/env bash
# Builds a release build of Lumetra and starts its main window.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
# ccache hashes paths below the checkout relative to it and leaves the build folder out of the hash, so
# another clone of the same commit reuses its objects (their debug info then names the first clone's
# folder); the precompiled header is only cacheable with this sloppiness.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
BUILD_DIR="${LUMETRA_BUILD_DIR:-build/release}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMETRA_BUILD_TESTS=OFF -DCMAKE_UNITY_BUILD=ON
cmake --build "$BUILD_DIR" --target lumetra
exec "$BUILD_DIR/app/lumetra" "$@"
