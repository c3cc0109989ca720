#!/usr/bin/env bash
# Configures and builds one tree:
#   scripts/build.sh <build-dir> [cmake options...] [--target <target>...]
# Build jobs: CMAKE_BUILD_PARALLEL_LEVEL (default: one per core).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
shift
options=()
targets=()
while [ $# -gt 0 ]; do
  if [ "$1" = --target ]; then
    shift
    targets=("$@")
    break
  fi
  options+=("$1")
  shift
done
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE="${QDB_BUILD_TYPE:-RelWithDebInfo}" "${options[@]}" >/dev/null
cmake --build "$dir" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" ${targets[@]+--target "${targets[@]}"}
