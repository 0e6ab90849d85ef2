#!/usr/bin/env bash
# Runs every benchmark in bench/ and prints a summary of their figures. On demand only (make bench).
# Needs the built shell (scripts/build.sh); installs Chromium (the peer of the start-up, memory and
# file-serving figures) when it is missing, and builds the WebKitGTK floor program.
set -uo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

if ! command -v chromium >/dev/null 2>&1; then
  echo "Installing Chromium (the reference browser of the desktop benchmarks)..."
  if [ "$(id -u)" = 0 ]; then apt-get install -y --no-install-recommends chromium; else sudo apt-get install -y --no-install-recommends chromium; fi
fi

mkdir -p build/bench
cc -O2 -Wall -o build/bench/floor bench/floor/floor.c $(pkg-config --cflags --libs webkit2gtk-4.1) || exit 1
[ -x build/shell/sundew-notes ] || { echo "build/shell/sundew-notes is missing: run scripts/build.sh first." >&2; exit 1; }

# The sign-in screen needs the local services: the benchmarks run under scripts/with-services.sh, which
# ends the services with them.
if [ -z "${SUNDEW_BENCH_WITH_SERVICES:-}" ]; then
  data=$(mktemp -d /tmp/sundew-bench-services-XXXXXX)
  echo "The local services' output goes to $data/log."
  # The sync server drops what no client uses, but a fill of the 10,000-note workspace still passes through it
  # at once: the processes get a heap limit above Node's default, so that its collector never runs all the time.
  SUNDEW_BENCH_WITH_SERVICES=1 SUNDEW_DATA_DIR="$data" SUNDEW_SERVICES_LOG="$data/log" \
    NODE_OPTIONS="--max-old-space-size=8192 ${NODE_OPTIONS:-}" exec scripts/with-services.sh "$0" "$@"
fi

summary=$(mktemp)
run() {
  local name=$1; shift
  echo
  echo "=== $name ==="
  local out status
  out=$(mktemp)
  "$@" 2>&1 | tee "$out"
  status=${PIPESTATUS[0]}
  if [ "$status" != 0 ]; then
    echo "$name: FAILED (exit $status)" >>"$summary"
  elif grep -q '^Summary:' "$out"; then
    { echo "$name:"; sed -n '/^Summary:/,$p' "$out" | tail -n +2; } >>"$summary"
  else
    { echo "$name:"; tail -n 6 "$out" | sed 's/^/  /'; } >>"$summary"
  fi
  rm -f "$out"
}

run "desktop: start-up, memory, embedded files" \
  env BENCH_FLOOR="$repo/build/bench/floor" scripts/with-display.sh npx tsx bench/desktop.ts
run "workspace: 10, 1,000 and 10,000 notes: ready, memory, search, writing" \
  env SUNDEW_BENCH_SERVICES=external BENCH_FLOOR="$repo/build/bench/floor" scripts/with-display.sh npx tsx bench/workspace.ts
for other in detect-language editor-keystroke open-note-search sync-latency sync-server-memory web-content; do
  [ -f "bench/$other.ts" ] && run "$other" npx tsx "bench/$other.ts"
done

echo
echo "=== Summary ==="
cat "$summary"
rm -f "$summary"
