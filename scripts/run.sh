#!/usr/bin/env bash
# Starts the local services and the program on them; stops the services when the program ends.
set -euo pipefail
cd "$(dirname "$0")/.."
services_pid=""
cleanup() { [ -n "$services_pid" ] && kill -TERM "$services_pid" 2>/dev/null && wait "$services_pid" 2>/dev/null; true; }
trap cleanup EXIT INT TERM

if [ -f services/src/launch.ts ]; then
  ready="$(mktemp -u)"
  SUNDEW_READY_FILE="$ready" npx tsx services/src/launch.ts &
  services_pid=$!
  for _ in $(seq 600); do
    [ -e "$ready" ] && break
    kill -0 "$services_pid" 2>/dev/null || { echo "run: the local services failed to start" >&2; exit 1; }
    sleep 0.1
  done
  [ -e "$ready" ] || { echo "run: the local services did not become ready" >&2; exit 1; }
fi

scripts/with-display.sh build/shell/sundew-notes "$@"
