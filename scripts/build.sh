#!/usr/bin/env bash
# Builds the web UI for one environment and the shell that embeds it.
set -euo pipefail
cd "$(dirname "$0")/.."
ENVIRONMENT="${ENVIRONMENT:-dev}"
export ENVIRONMENT

echo "build: web UI ($ENVIRONMENT)"
(cd apps/frontend-native-2 && npx vite build --logLevel warn)

echo "build: shell"
cmake -S apps/frontend-native-2/shell -B build/shell \
  -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  -DSUNDEW_ENV="$ENVIRONMENT" \
  -DWEB_DIST="$PWD/apps/frontend-native-2/dist" >/dev/null
cmake --build build/shell -j"$(nproc)"
