#!/usr/bin/env bash
# Installs what the tour needs, builds the library and runs the tour:
#   scripts/tour.sh [-j N] [folder]
# The folder holds the tour's databases (default: a new temporary folder);
# the build tree is $QDB_BUILD_DIR/build (see scripts/settings.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=settings.sh
source "$root/scripts/settings.sh"
take_jobs_option "$@"
"$root/scripts/install-deps.sh" tour
"$root/scripts/build.sh" "$build_root/build" -DQDB_BUILD_TESTS=OFF -DQDB_BUILD_EXAMPLES=ON
"$build_root/build/examples/tour" "${args[@]}"
