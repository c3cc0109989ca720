#!/usr/bin/env bash
# Installs what is needed, builds the library and runs the tour.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build" -DQDB_BUILD_TESTS=OFF -DQDB_BUILD_EXAMPLES=ON
"$root/build/examples/tour" "$@"
