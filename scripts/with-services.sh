#!/usr/bin/env bash
# Runs a command with the local services started for it, and ends the services with it: when the command
# ends (normally or by a crash), on Ctrl-C and on a signal to this script. The services run as one process
# (node with tsx's loader; an npx wrapper would leave the service process running when it is stopped), and
# they stop by themselves once this script is gone, even when it is killed outright.
# SUNDEW_DATA_DIR names their data folder (default .data/services); the ports are the launcher's;
# SUNDEW_SERVICES_LOG, when set, takes the services' output instead of this terminal.
set -uo pipefail
cd "$(dirname "$0")/.."
[ $# -gt 0 ] || { echo "usage: scripts/with-services.sh command [argument...]" >&2; exit 2; }

ready=$(mktemp -u "${TMPDIR:-/tmp}/sundew-services-ready-XXXXXX")
services_pid=""
command_pid=""
stop_all() {
  [ -n "$command_pid" ] && kill -TERM "$command_pid" 2>/dev/null
  if [ -n "$services_pid" ] && kill -0 "$services_pid" 2>/dev/null; then
    kill -TERM "$services_pid" 2>/dev/null
    for _ in $(seq 100); do kill -0 "$services_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$services_pid" 2>/dev/null
  fi
  rm -f "$ready"
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

if [ -n "${SUNDEW_SERVICES_LOG:-}" ]; then
  SUNDEW_READY_FILE="$ready" SUNDEW_STOP_WITH=$$ node --import tsx services/src/launch.ts >>"$SUNDEW_SERVICES_LOG" 2>&1 &
else
  SUNDEW_READY_FILE="$ready" SUNDEW_STOP_WITH=$$ node --import tsx services/src/launch.ts &
fi
services_pid=$!
for _ in $(seq 600); do
  [ -e "$ready" ] && break
  if ! kill -0 "$services_pid" 2>/dev/null; then
    wait "$services_pid" 2>/dev/null
    services_pid=""
    echo "The local services did not start (see ${SUNDEW_SERVICES_LOG:-above})." >&2
    exit 1
  fi
  sleep 0.1
done
[ -e "$ready" ] || { echo "The local services did not become ready within a minute." >&2; exit 1; }

# The command runs in the background so that a signal to this script is handled at once, not only once
# the command has ended; it keeps this terminal's input.
"$@" <&0 &
command_pid=$!
wait "$command_pid"
status=$?
command_pid=""
exit "$status"
