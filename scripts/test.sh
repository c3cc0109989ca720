#!/usr/bin/env bash
# Installs what is needed, builds, starts the test servers and runs every test:
# once in a normal build and once under AddressSanitizer and UndefinedBehaviorSanitizer.
# The servers are stopped when the run ends, whatever its outcome.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

# Tests and examples named on: the README's tour command configures the same tree without tests.
"$root/scripts/build.sh" "$root/build" -DQDB_BUILD_TESTS=ON -DQDB_BUILD_EXAMPLES=ON
QDB_BUILD_TYPE=Debug "$root/scripts/build.sh" "$root/build-sanitize" -DQDB_SANITIZE=ON -DQDB_BUILD_TESTS=ON \
  -DQDB_BUILD_EXAMPLES=OFF

# shellcheck source=use-test-servers.sh
source "$root/scripts/use-test-servers.sh"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
[ -f "$root/tests/lsan.supp" ] && export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp}

status=0
passed=0
failed=0
skipped=0
# Runs one tree's tests and adds its counts to the totals printed at the end.
run_tests() {
  local log
  log=$(mktemp)
  ctest --test-dir "$1" --no-tests=error --output-on-failure -j "$(nproc)" | tee "$log" || status=1
  local total failures skips
  total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
  failures=$(sed -n 's/.* \([0-9]*\) tests failed out of.*/\1/p' "$log" | tail -n 1)
  skips=$(grep -c '(Skipped)$' "$log" || true)
  passed=$((passed + ${total:-0} - ${failures:-0} - skips))
  failed=$((failed + ${failures:-0}))
  skipped=$((skipped + skips))
  rm -f "$log"
}

echo "== tests"
run_tests "$root/build"
echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
run_tests "$root/build-sanitize"
echo "== install and use as a package"
"$root/scripts/check-install.sh" || status=1
[ $status -eq 0 ] || [ $failed -gt 0 ] || failed=1
echo "${passed} passed, ${failed} failed, ${skipped} skipped"
exit $status
