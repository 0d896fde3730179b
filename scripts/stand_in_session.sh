#!/usr/bin/env bash
# Starts the loopback stand-ins of a built tree and Lumetra against them, in a session of its own:
#   ./scripts/stand_in_session.sh <build folder> [lumetra arguments...]
# run.sh --stand-ins builds the tree and runs this (see README.md). Closing Lumetra stops the stand-ins.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${1:?usage: stand_in_session.sh <build folder> [lumetra arguments...]}"
shift
ARGS=("$@")

SESSION="$BUILD_DIR/session"
rm -rf "$SESSION/run"
mkdir -p "$SESSION/run" "$SESSION/home"
SESSION_ABS="$(cd "$SESSION" && pwd)"
# The main window keys its hub (a local socket and its lock) on the runtime folder: in the user's own
# folder the session would find the user's Lumetra serving there and could not start beside it. A
# runtime folder is the user's alone (mode 0700), and this one goes with the session.
RUNTIME_DIR="$(mktemp -d "${TMPDIR:-/tmp}/lumetra-stand-ins.XXXXXX")"
chmod 700 "$RUNTIME_DIR"
# A Wayland display is looked up in the runtime folder by a relative name: keep finding the user's.
if [ -n "${WAYLAND_DISPLAY:-}" ] && [ "${WAYLAND_DISPLAY#/}" = "$WAYLAND_DISPLAY" ] && [ -n "${XDG_RUNTIME_DIR:-}" ]; then
  export WAYLAND_DISPLAY="$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
fi
PIDS=()
stop_stand_ins() {
  for pid in "${PIDS[@]+"${PIDS[@]}"}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$RUNTIME_DIR"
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

# The session's settings and runtime folder stay apart from the user's own Lumetra's.
XDG_DATA_HOME="$SESSION_ABS/home" XDG_CONFIG_HOME="$SESSION_ABS/home" XDG_RUNTIME_DIR="$RUNTIME_DIR" \
  LUMETRA_CONFIG_OVERRIDES="$SESSION_ABS/run/overrides.json" \
  "$BUILD_DIR/app/lumetra" "${ARGS[@]+"${ARGS[@]}"}"
