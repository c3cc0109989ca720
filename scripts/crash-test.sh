#!/usr/bin/env bash
# Crash consistency at any length: kills the writer of every writing operation
# of the library at random moments, kills-per-op times each (default 30, as in
# the test command), from the seed given (default: the clock's), and checks
# each file left (tests/durability/crash_test.cpp). Each operation's line
# gives its kills, how many landed inside a step, and the seed; a failure
# names the seed, the kill and the moment, to run it again.
#   scripts/crash-test.sh [-j N] [kills-per-op] [seed]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=settings.sh
source "$root/scripts/settings.sh"
take_jobs_option "$@"
[ ${#args[@]} -le 2 ] || { echo "usage: $0 [-j N] [kills-per-op] [seed]" >&2; exit 2; }
kills=${args[0]:-30}
seed=${args[1]:-}
case "$kills$seed" in
*[!0-9]*) echo "$(basename "$0"): kills-per-op and seed are numbers" >&2; exit 2 ;;
esac
"$root/scripts/install-deps.sh" test
"$root/scripts/build.sh" "$build_root/build" -DQDB_BUILD_TESTS=ON -DQDB_BUILD_EXAMPLES=ON --target test_durability_crash
export QDB_CRASH_KILLS=$kills
[ -z "$seed" ] || export QDB_CRASH_SEED=$seed
# One operation per test: they run side by side.
make_scratch crash-test
status=0
ctest --test-dir "$build_root/build" -L durability -R CrashTest -j "$ctest_jobs" -V >"$work/log" 2>&1 || status=$?
grep -E '^[0-9]+: [a-z]+: [0-9]+ kills' "$work/log" | sed 's/^[0-9]*: //' || true
if [ $status -ne 0 ]; then
  grep -E 'Failure|seed [0-9]+, kill|Which is' "$work/log" | sed 's/^[0-9]*: //' || true
  echo "crash test failed (the log: ctest --test-dir $build_root/build -L durability -R CrashTest -V)"
fi
exit $status
