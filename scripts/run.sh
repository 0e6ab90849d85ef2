#!/usr/bin/env bash
# Starts the local services and the program on them; the services end with the program (scripts/with-services.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
exec scripts/with-services.sh scripts/with-display.sh build/shell/sundew-notes "$@"
