#!/usr/bin/env bash
# The stand-in session of run.sh, driven with stand-in programs of its own in a throw-away build folder:
# Lumetra must get a runtime folder of the session's own (the user's Lumetra keeps its hub in the user's),
# private to the user, with the session's settings folders and overrides, and the folder goes when the
# session ends.
set -euo pipefail
SOURCE_DIR="${1:?usage: stand_in_session_test.sh <source folder>}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
BUILD="$WORK/build"
mkdir -p "$BUILD/app" "$BUILD/testing/fake_account_service" "$BUILD/testing/fake_ps_plugin" \
  "$BUILD/testing/fake_sd_webui" "$WORK/user-runtime"
chmod 700 "$WORK/user-runtime"

stand_in() {
  printf '#!/usr/bin/env bash\n%s\nexec sleep 60\n' "$2" >"$1"
  chmod +x "$1"
}
stand_in "$BUILD/testing/fake_account_service/fake_account_service" \
  'echo "listening 127.0.0.1:9"; echo "ports 61301 61303"; echo ready'
stand_in "$BUILD/testing/fake_ps_plugin/fake_ps_plugin" 'echo serving'
stand_in "$BUILD/testing/fake_sd_webui/fake_sd_webui" 'echo http://127.0.0.1:7'
# The program records what it was started with, and whether its runtime folder is the user's alone.
cat >"$BUILD/app/lumetra" <<'PROGRAM'
#!/usr/bin/env bash
{
  echo "runtime=$XDG_RUNTIME_DIR"
  echo "mode=$(stat -c %a "$XDG_RUNTIME_DIR")"
  echo "owner=$(stat -c %u "$XDG_RUNTIME_DIR")"
  echo "data=$XDG_DATA_HOME"
  echo "overrides=$LUMETRA_CONFIG_OVERRIDES"
  echo "args=$*"
} >"$(dirname "$0")/record"
PROGRAM
chmod +x "$BUILD/app/lumetra"

XDG_RUNTIME_DIR="$WORK/user-runtime" "$SOURCE_DIR/scripts/stand_in_session.sh" "$BUILD" --flag >/dev/null
record="$(cat "$BUILD/app/record")"
value() { sed -n "s/^$1=//p" <<<"$record"; }

fail() {
  echo "stand_in_session_test: $1" >&2
  echo "$record" >&2
  exit 1
}
runtime="$(value runtime)"
[ -n "$runtime" ] || fail "no runtime folder"
[ "$runtime" != "$WORK/user-runtime" ] || fail "the session used the user's runtime folder"
[ "$(value mode)" = 700 ] || fail "the session's runtime folder is not private"
[ "$(value owner)" = "$(id -u)" ] || fail "the session's runtime folder is not the user's"
[ ! -e "$runtime" ] || fail "the session's runtime folder outlived the session"
[ "$(value data)" = "$BUILD/session/home" ] || fail "settings outside the session"
[ "$(value overrides)" = "$BUILD/session/run/overrides.json" ] || fail "not pointed at the stand-ins"
[ "$(value args)" = "--flag" ] || fail "the program's arguments were not passed on"
echo "stand_in_session_test: passed"
