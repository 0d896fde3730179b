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
# Most tests spend their time waiting on real peers, timers and child processes (a two-core run kept the
# cores under a third busy), so twice as many run at once as there are cores. A run that finds no test
# (a label or filter that matches nothing) fails rather than passing empty.
(cd "$BUILD_DIR" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --no-tests=error -j "$((JOBS * 2))" "$@")

# The end-to-end programs again, against the optimised program a designer runs: NDEBUG drops the debug log
# and the sanitisers' slack, so waits and races that pass above can fail here. Only the program, the
# stand-ins, the UI driver and the e2e programs are built; non-release mode keeps the overrides that point
# the program at the stand-ins.
E2E_DIR="${LUMETRA_E2E_BUILD_DIR:-build/e2e-release}"
cmake -S . -B "$E2E_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMETRA_RELEASE_MODE=OFF -DLUMETRA_BUILD_TESTS=ON \
  -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=0
cmake --build "$E2E_DIR" -j "$JOBS" --target lumetra_e2e_programs
(cd "$E2E_DIR" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --no-tests=error -j "$((JOBS * 2))" -L e2e "$@")
