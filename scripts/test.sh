#!/usr/bin/env bash
# Builds the test build (AddressSanitizer + UndefinedBehaviorSanitizer) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
# ccache hashes paths below the checkout relative to it and leaves the build folder out of the hash, so
# another clone of the same commit reuses its objects (their debug info then names the first clone's
# folder); the precompiled header is only cacheable with this sloppiness.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
BUILD_DIR="${LUMETRA_TEST_BUILD_DIR:-build/test}"
JOBS="$(nproc)"
# One unity batch per target (its sources included relative to the checkout, see cmake/Lumetra.cmake) and
# line-only debug info keep the sanitised build small; a second checkout of a built commit mostly hits ccache.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUMETRA_SANITIZE=ON -DLUMETRA_BUILD_TESTS=ON \
  -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=0 "-DCMAKE_CXX_FLAGS_DEBUG=-g1"
cmake --build "$BUILD_DIR" -j "$JOBS"
cd "$BUILD_DIR"
# Most tests spend their time waiting on real peers, timers and child processes (a two-core run kept the
# cores under a third busy), so twice as many run at once as there are cores.
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$((JOBS * 2))" "$@"
