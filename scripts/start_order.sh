#!/usr/bin/env bash
# Writes app/start_order.txt: the functions every tool window runs from the program's start to its
# first paint, which the optimised program's linker places together (see app/CMakeLists.txt).
#
# Builds an optimised tree with the link map, opens each tool window through the window-open benchmark
# under callgrind, and lists what the windows ran. Run it after changing what windows do at
# start-up, then check the change with the benchmark (README.md). A stale list only costs memory: the
# linker places the functions it names first and ignores names it does not find.
# Needs valgrind and python3 besides the packages of scripts/setup.sh --release.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh --release
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR=1
BUILD_DIR="${LUMETRA_ORDER_BUILD_DIR:-build/start-order}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMETRA_BUILD_TESTS=OFF -DLUMETRA_BUILD_BENCH=ON \
  -DCMAKE_UNITY_BUILD=ON -DLUMETRA_LINK_MAP=ON
cmake --build "$BUILD_DIR" --target window_open_bench

PROFILES="$(mktemp -d)"
trap 'rm -rf "$PROFILES"' EXIT
# One tool window at a time, the two the benchmark measures first; the benchmark itself and its bare
# window are not lumetra. In a new home the engine list finds no current engine and closes at once, so
# the settings window opens first there, whose functions the list already holds by then.
WINDOWS=(20 10 30 70 50 40 60)
for id in "${WINDOWS[@]}"; do
  open=("$id")
  if [ "$id" = 10 ]; then open=(20 10); fi
  mkdir "$PROFILES/$id"
  QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --demangle=no --trace-children=yes \
    --trace-children-skip='*/window_open_bare' --callgrind-out-file="$PROFILES/$id/callgrind.%p" \
    "$BUILD_DIR/bench/window_open_bench" 1 "${open[@]}" 2>/dev/null
done
python3 scripts/start_order.py --map "$BUILD_DIR/app/lumetra.map" --out app/start_order.txt \
  "${WINDOWS[@]/#/$PROFILES/}"
