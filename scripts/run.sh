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

SESSION="$BUILD_DIR/session"
rm -rf "$SESSION/run"
mkdir -p "$SESSION/run" "$SESSION/home"
PIDS=()
stop_stand_ins() {
  for pid in "${PIDS[@]+"${PIDS[@]}"}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap stop_stand_ins EXIT INT TERM

# Waits until the file holds the line, or the stand-in that writes it has ended.
wait_for_line() {
  local file="$1" pattern="$2" pid="$3"
  for _ in $(seq 1 300); do
    if grep -q "$pattern" "$file" 2>/dev/null; then return 0; fi
    if ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  echo "stand-in did not start; its output:" >&2
  cat "$file" >&2 || true
  exit 1
}

"$BUILD_DIR/testing/fake_account_service/fake_account_service" --overrides "$SESSION/run/overrides.json" \
  >"$SESSION/run/account.log" 2>&1 &
PIDS+=($!)
wait_for_line "$SESSION/run/account.log" '^ready' "${PIDS[-1]}"
read -r _ JSX_PORT EVENT_PORT < <(grep '^ports ' "$SESSION/run/account.log")

"$BUILD_DIR/testing/fake_ps_plugin/fake_ps_plugin" --jsx-port "$JSX_PORT" --event-port "$EVENT_PORT" \
  </dev/null >"$SESSION/run/plugin.log" 2>&1 &
PIDS+=($!)
wait_for_line "$SESSION/run/plugin.log" '^serving' "${PIDS[-1]}"

"$BUILD_DIR/testing/fake_sd_webui/fake_sd_webui" --port 0 >"$SESSION/run/webui.log" 2>&1 &
PIDS+=($!)
wait_for_line "$SESSION/run/webui.log" '^http' "${PIDS[-1]}"

# The stand-in plug-in plays an installed Photoshop: the session's list names one, so nothing asks for
# an installation path.
USR_DIR="$SESSION/home/Lumetra/lumetra/Usr"
if [ ! -f "$USR_DIR/photoshop_setting_config.json" ]; then
  mkdir -p "$USR_DIR"
  cat >"$USR_DIR/photoshop_setting_config.json" <<'JSON'
{"photoshops": [{"path": "/opt/photoshop/Photoshop.exe", "name": "Photoshop (stand-in)", "dir": "/opt/photoshop",
  "exec": "Photoshop.exe"}], "current_name": "Photoshop (stand-in)", "current_index": 0}
JSON
fi

cat <<INFO
Stand-ins are up (their output is in $SESSION/run/):
  account service  $(grep -o '127.0.0.1:[0-9]*' "$SESSION/run/account.log" | head -1)   log in with any e-mail and password,
                   for example designer@example.com / 123456
  Photoshop        JSX commands on 127.0.0.1:$JSX_PORT, a 1024 x 768 document with a 512 x 512 selection
  WebUI            $(head -1 "$SESSION/run/webui.log")   (add it in the engine list to generate locally)
Lumetra keeps this session's settings in $SESSION/home; closing Lumetra stops the stand-ins.
INFO

# The session's settings stay apart from the user's own Lumetra settings.
XDG_DATA_HOME="$PWD/$SESSION/home" XDG_CONFIG_HOME="$PWD/$SESSION/home" \
  LUMETRA_CONFIG_OVERRIDES="$PWD/$SESSION/run/overrides.json" \
  "$BUILD_DIR/app/lumetra" "${ARGS[@]+"${ARGS[@]}"}"
