#!/usr/bin/env bash
# Builds a release build of Lumetra and starts its main window.
#   ./scripts/run.sh               against the real peers (Photoshop, a WebUI, the account service)
#   ./scripts/run.sh --stand-ins   against loopback stand-ins of all three (see README.md)
# Other arguments are handed to lumetra.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh --release
# ccache hashes paths below the checkout relative to it and leaves the build folder out of the hash, so
# another clone of the same commit reuses its objects (their debug info then names the first clone's
# folder); the precompiled header is only cacheable with this sloppiness.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"

STAND_INS=0
ARGS=()
for arg in "$@"; do
  if [ "$arg" = "--stand-ins" ]; then STAND_INS=1; else ARGS+=("$arg"); fi
done

if [ "$STAND_INS" -eq 0 ]; then
  BUILD_DIR="${LUMETRA_BUILD_DIR:-build/release}"
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMETRA_BUILD_TESTS=OFF -DCMAKE_UNITY_BUILD=ON
  cmake --build "$BUILD_DIR" --target lumetra
  exec "$BUILD_DIR/app/lumetra" "${ARGS[@]+"${ARGS[@]}"}"
fi

# A release build ignores configuration overrides, so the stand-in session runs an optimised build in
# non-release mode, with the stand-ins and without the test programs.
BUILD_DIR="${LUMETRA_STANDIN_BUILD_DIR:-build/stand-ins}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMETRA_RELEASE_MODE=OFF \
  -DLUMETRA_BUILD_TESTS=OFF -DLUMETRA_BUILD_STANDINS=ON -DCMAKE_UNITY_BUILD=ON
cmake --build "$BUILD_DIR" --target lumetra fake_ps_plugin fake_sd_webui_server fake_account_service_server

# The stand-ins and the program, in a session apart from the user's own Lumetra.
exec ./scripts/stand_in_session.sh "$BUILD_DIR" "${ARGS[@]+"${ARGS[@]}"}"
