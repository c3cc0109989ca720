#!/usr/bin/env bash
# Installs qdb into a temporary prefix and builds a small program against it
# three ways: the CMake package, pkg-config, and add_subdirectory of the tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d /tmp/qdb-install-XXXXXX)
trap 'rm -rf "$work"' EXIT

cmake -S "$root" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DQDB_BUILD_TESTS=OFF -DQDB_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$work/build" -j "$(nproc)" >/dev/null
# As the README says: the prefix is chosen at install time, not when configuring.
cmake --install "$work/build" --prefix "$work/prefix" >/dev/null

cmake -S "$root/tests/consumer" -B "$work/package" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/package" >/dev/null
libdir=$(dirname "$(find "$work/prefix" -name 'libqdb.so' | head -n 1)")
LD_LIBRARY_PATH="$libdir" "$work/package/consumer"

export PKG_CONFIG_PATH="$libdir/pkgconfig"
pc_libdir=$(pkg-config --variable=libdir qdb)
[ "$(cd "$pc_libdir" && pwd)" = "$libdir" ] || { echo "check-install: qdb.pc names $pc_libdir, not $libdir" >&2; exit 1; }
g++ "$root/tests/consumer/main.cpp" -o "$work/pkgconfig-consumer" $(pkg-config --cflags --libs qdb)
LD_LIBRARY_PATH="$libdir" "$work/pkgconfig-consumer"

# A parent that builds static libraries by default still gets the shared qdb.
cmake -S "$root/tests/consumer" -B "$work/subdirectory" -DQDB_CONSUMER_SOURCE="$root" -DBUILD_SHARED_LIBS=OFF >/dev/null
cmake --build "$work/subdirectory" -j "$(nproc)" >/dev/null
"$work/subdirectory/consumer"
echo "check-install: package, pkg-config and add_subdirectory consumers all work"
