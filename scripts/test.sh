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

if [ -x "$root/scripts/test-servers.sh" ]; then
  export QDB_SERVERS_DIR=${QDB_SERVERS_DIR:-$(mktemp -d /tmp/qdb-servers-XXXXXX)}
  trap '"$root/scripts/test-servers.sh" stop >/dev/null 2>&1 || true' EXIT
  if "$root/scripts/test-servers.sh" start; then
    # shellcheck disable=SC1091
    source "$QDB_SERVERS_DIR/env.sh"
  elif [ "${QDB_REQUIRE_SERVERS:-0}" = 1 ]; then
    echo "test: the test servers could not start and QDB_REQUIRE_SERVERS=1" >&2
    exit 1
  else
    echo "test: the test servers could not start; tests that need them are skipped" >&2
  fi
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
[ -f "$root/tests/lsan.supp" ] && export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp}

status=0
echo "== tests"
ctest --test-dir "$root/build" --no-tests=error --output-on-failure -j "$(nproc)" || status=1
echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ctest --test-dir "$root/build-sanitize" --no-tests=error --output-on-failure -j "$(nproc)" || status=1
echo "== install and use as a package"
"$root/scripts/check-install.sh" || status=1
exit $status
