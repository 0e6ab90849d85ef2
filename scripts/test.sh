#!/usr/bin/env bash
# Runs every test: shell unit tests, type checks, web and service unit tests, end-to-end tests.
set -euo pipefail
cd "$(dirname "$0")/.."

echo "== shell unit tests (CTest)"
ctest --test-dir build/shell --output-on-failure -j"$(nproc)"

echo "== fuzz targets (libFuzzer, bounded runs)"
cmake -S apps/frontend-native-2/shell/tests/fuzz -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DFUZZ_SECONDS="${FUZZ_SECONDS:-20}" >/dev/null
cmake --build build/fuzz -j"$(nproc)"
ctest --test-dir build/fuzz --output-on-failure -j"$(nproc)"

echo "== type checks"
for cfg in apps/frontend-native-2/tsconfig.json packages/*/tsconfig.json services/tsconfig.json e2e/tsconfig.json bench/tsconfig.json; do
  [ -f "$cfg" ] || continue
  echo "tsc -p $cfg"
  npx tsc --noEmit -p "$cfg"
done

echo "== import circles among the web UI's components"
npm run --silent check:imports -w @sundew/frontend-native-2

echo "== unit tests (Vitest)"
# Generous time-outs: a few suites drive real sync peers and editors, and CI machines may have two cores.
npx vitest run --testTimeout=60000 --hookTimeout=60000

echo "== end-to-end tests"
npm test -w @sundew/e2e
