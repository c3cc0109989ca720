#!/usr/bin/env bash
# Installs qdb into a temporary prefix and builds a small program against it
# three ways: the CMake package, pkg-config, and add_subdirectory of the tree.
# Each program also reads a Jet file of the shared fixtures, through the Jet
# reader program that the library finds beside itself.
#   scripts/check-install.sh [release-tree]
# The release tree (default: $QDB_BUILD_DIR/build-release) is configured and
# built here; the test command hands over the one it built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=settings.sh
source "$root/scripts/settings.sh"
take_jobs_option
build_release_tree "${1:-}"
make_scratch install
jet_fixture

# As the README says: the prefix is chosen at install time, not when configuring.
cmake --install "$release_tree" --prefix "$work/prefix" >/dev/null

cmake -S "$root/tests/consumer" -B "$work/package" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/package" >/dev/null
libdir=$(dirname "$(find "$work/prefix" -name 'libqdb.so' -print -quit)")
[ -x "$libdir/qdb/qdb-jet-reader" ] || { echo "check-install: no Jet reader program at $libdir/qdb" >&2; exit 1; }
if readelf -d "$libdir/libqdb.so" | grep -q 'NEEDED.*libmdb'; then
  echo "check-install: the library links libmdb, which only the Jet reader program may" >&2
  exit 1
fi
LD_LIBRARY_PATH="$libdir" "$work/package/consumer" "${jet[@]}"
# The command-line tool and its manual page, installed beside the library.
tool_version=$(LD_LIBRARY_PATH="$libdir" "$work/prefix/bin/qdb" --version) &&
  [ -f "$work/prefix/share/man/man1/qdb.1.gz" ] || {
  echo "check-install: no working bin/qdb and share/man/man1/qdb.1.gz in the prefix" >&2
  exit 1
}
echo "check-install: $tool_version installed with its manual page"

export PKG_CONFIG_PATH="$libdir/pkgconfig"
pc_libdir=$(pkg-config --variable=libdir qdb)
[ "$(cd "$pc_libdir" && pwd)" = "$libdir" ] || { echo "check-install: qdb.pc names $pc_libdir, not $libdir" >&2; exit 1; }
g++ "$root/tests/consumer/main.cpp" -o "$work/pkgconfig-consumer" $(pkg-config --cflags --libs qdb)
LD_LIBRARY_PATH="$libdir" "$work/pkgconfig-consumer" "${jet[@]}"

# A parent that builds static libraries by default still gets the shared qdb.
cmake -S "$root/tests/consumer" -B "$work/subdirectory" -DQDB_CONSUMER_SOURCE="$root" -DBUILD_SHARED_LIBS=OFF >/dev/null
cmake --build "$work/subdirectory" -j "$jobs" >/dev/null
"$work/subdirectory/consumer" "${jet[@]}"
echo "check-install: package, pkg-config and add_subdirectory consumers all work"
