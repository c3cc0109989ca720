# shellcheck shell=bash
# Sourced by the commands: where the build trees go and how many jobs run.
#
#   QDB_BUILD_DIR                     the folder that holds every build tree
#                                     (default: the checkout)
#   -j N (or -jN), else CMAKE_BUILD_PARALLEL_LEVEL
#                                     build jobs (default: one per core)
#   the same -j, else CTEST_PARALLEL_LEVEL, else the build jobs
#                                     tests run at once
#
# $root is the checkout, set by the caller. take_jobs_option "$@" reads -j and
# leaves the other arguments in the array args. build_release_tree [tree]
# configures and builds the release tree of the install and package checks
# (default: $QDB_BUILD_DIR/build-release) and names it in release_tree;
# build_fuzz_tree configures and builds the fuzz targets' tree (fuzz/, with
# clang-14) and names it in fuzz_tree. make_scratch <name> makes the folder
# work, removed when the script exits.
# jet_fixture copies a Jet file of the shared fixtures into work and puts its
# path in the array jet, the consumer program's arguments; when the fixtures
# are absent it says so and leaves jet empty (with QDB_REQUIRE_SERVERS=1 it
# fails).
build_root=${QDB_BUILD_DIR:-$root}
mkdir -p "$build_root"
build_root=$(cd "$build_root" && pwd)
export QDB_BUILD_DIR=$build_root

take_jobs_option() {
  args=()
  local asked=""
  while [ $# -gt 0 ]; do
    case $1 in
    -j)
      asked=${2:-}
      shift $(($# > 1 ? 2 : 1))
      ;;
    -j*)
      asked=${1#-j}
      shift
      ;;
    *)
      args+=("$1")
      shift
      ;;
    esac
  done
  jobs=${asked:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}
  ctest_jobs=${asked:-${CTEST_PARALLEL_LEVEL:-$jobs}}
  case "$jobs$ctest_jobs" in
  *[!0-9]* | 0*) echo "$(basename "$0"): -j, CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL take a number above 0" >&2; exit 2 ;;
  esac
  # The scripts this one runs, and cmake and ctest themselves, read these.
  export CMAKE_BUILD_PARALLEL_LEVEL=$jobs CTEST_PARALLEL_LEVEL=$ctest_jobs
}

build_release_tree() {
  release_tree=${1:-$build_root/build-release}
  # The Debian prefix, for the multiarch library folder; installs pick their own prefix.
  QDB_BUILD_TYPE=Release "$root/scripts/build.sh" "$release_tree" -DQDB_BUILD_TESTS=OFF -DQDB_BUILD_EXAMPLES=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
}

build_fuzz_tree() {
  fuzz_tree=$build_root/build-fuzz
  cmake -S "$root/fuzz" -B "$fuzz_tree" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 \
    -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
  cmake --build "$fuzz_tree" -j "$jobs"
}

jet_fixture() {
  local fixtures
  fixtures=$(sed -n 's/^QDB_FIXTURES_DIR:[A-Z]*=//p' "$release_tree/CMakeCache.txt")
  jet=()
  if [ -f "$fixtures/jet/jet4-types.mdb" ]; then
    cp "$fixtures/jet/jet4-types.mdb" "$work/types.mdb"
    jet=("$work/types.mdb")
    return 0
  fi
  if [ "${QDB_REQUIRE_SERVERS:-0}" = 1 ]; then
    echo "$(basename "$0"): the Jet fixtures are absent ($fixtures/jet)" >&2
    exit 1
  fi
  echo "$(basename "$0"): the Jet fixtures are absent ($fixtures/jet): the Jet reader program is not exercised"
}

make_scratch() {
  work=$(mktemp -d "/tmp/qdb-$1-XXXXXX")
  trap 'rm -rf "$work"' EXIT
}
