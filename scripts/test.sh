#!/usr/bin/env bash
# Installs what the tests need, builds, starts the test servers and runs every
# test: once in a normal build and once under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the tests of the one call meant for another
# thread (CQDB::Interrupt) under ThreadSanitizer; then every fuzz target for a
# few seconds (scripts/fuzz.sh runs them longer). Then it builds the API
# reference, checks the install, the Debian packages and, when run as root,
# the path of an ordinary user (scripts/check-ordinary-user.sh).
#   scripts/test.sh [-j N]
# The build trees go under $QDB_BUILD_DIR (see scripts/settings.sh). The
# servers are stopped when the run ends, whatever its outcome. The run ends
# with every skipped test and its reason, then one line of counts.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=settings.sh
source "$root/scripts/settings.sh"
take_jobs_option "$@"
[ ${#args[@]} -eq 0 ] || { echo "usage: $0 [-j N]" >&2; exit 2; }
"$root/scripts/install-deps.sh" test

# Tests and examples named on: the tour command configures the same tree without tests.
"$root/scripts/build.sh" "$build_root/build" -DQDB_BUILD_TESTS=ON -DQDB_BUILD_EXAMPLES=ON
QDB_BUILD_TYPE=Debug "$root/scripts/build.sh" "$build_root/build-sanitize" -DQDB_SANITIZE=ON -DQDB_BUILD_TESTS=ON \
  -DQDB_BUILD_EXAMPLES=OFF
# The tests of Interrupt, the one call meant for another thread, alone.
QDB_BUILD_TYPE=Debug "$root/scripts/build.sh" "$build_root/build-tsan" -DQDB_SANITIZE=thread -DQDB_BUILD_TESTS=ON \
  -DQDB_BUILD_EXAMPLES=OFF
build_fuzz_tree

# shellcheck source=use-test-servers.sh
source "$root/scripts/use-test-servers.sh"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1}
[ -f "$root/tests/lsan.supp" ] && export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp}

status=0
passed=0
failed=0
skipped=0
reports=()
# add_results <label> <junit.xml>: adds one run's counts to the totals printed at the end.
add_results() {
  local counts
  if [ ! -s "$2" ]; then
    echo "no test results in $2" >&2
    status=1
    return
  fi
  read -r -a counts < <("$root/scripts/junit-report.sh" counts "$2")
  passed=$((passed + counts[0]))
  failed=$((failed + counts[1]))
  skipped=$((skipped + counts[2]))
  reports+=("$1=$2")
}
# run_tests <tree>: every test of one tree.
run_tests() {
  local junit=$1/Testing/qdb-junit.xml
  rm -f "$junit"
  ctest --test-dir "$1" --no-tests=error --output-on-failure -j "$ctest_jobs" --output-junit "$junit" || status=1
  add_results "$(basename "$1")" "$junit"
}

echo "== tests"
run_tests "$build_root/build"
echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
run_tests "$build_root/build-sanitize"
echo "== the tests of Interrupt under ThreadSanitizer"
run_tests "$build_root/build-tsan"
echo "== fuzz targets, a few seconds each (a crash fails)"
run_tests "$fuzz_tree"
echo "== API reference (an undocumented public member fails it)"
cmake --build "$build_root/build" --target docs || status=1
echo "== install and use as a package"
"$root/scripts/check-install.sh" "$build_root/build-release" || status=1
echo "== Debian packages"
"$root/scripts/check-packages.sh" "$build_root/build-release" || status=1
if [ "$(id -u)" -eq 0 ]; then
  echo "== as an ordinary user: the tour, the test servers and the server tests"
  ordinary_junit=$build_root/build/Testing/ordinary-user-junit.xml
  rm -f "$ordinary_junit"
  "$root/scripts/check-ordinary-user.sh" "$ordinary_junit" || status=1
  add_results ordinary-user "$ordinary_junit"
fi

echo "== skipped tests"
fixtures=$(sed -n 's/^QDB_FIXTURES_DIR:[A-Z]*=//p' "$build_root/build/CMakeCache.txt")
if [ ! -d "$fixtures/jet" ]; then
  echo "the Jet fixtures are absent ($fixtures/jet): expected in a clone without ../shared beside it"
fi
[ ${#reports[@]} -eq 0 ] || "$root/scripts/junit-report.sh" skips "${reports[@]}"
[ $status -eq 0 ] || [ $failed -gt 0 ] || failed=1
echo "${passed} passed, ${failed} failed, ${skipped} skipped"
exit $status
