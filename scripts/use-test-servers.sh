# Sourced by the test and benchmark commands: starts the test servers in a
# temporary folder, stops them when the calling script exits, and exports their
# settings. A server that cannot start stops the command, unless
# QDB_ALLOW_SKIPS=1: then what needs it is skipped (and listed as skipped),
# except under QDB_REQUIRE_SERVERS=1, where it fails.
# $root is the checkout, set by the caller.
export QDB_SERVERS_DIR=${QDB_SERVERS_DIR:-$(mktemp -d /tmp/qdb-servers-XXXXXX)}
# (A start that failed before its first server leaves only the empty folder.)
trap '"$root/scripts/test-servers.sh" stop >/dev/null 2>&1 || rmdir "$QDB_SERVERS_DIR" 2>/dev/null || true' EXIT
if "$root/scripts/test-servers.sh" start; then
  # shellcheck disable=SC1091
  source "$QDB_SERVERS_DIR/env.sh"
elif [ "${QDB_ALLOW_SKIPS:-0}" = 1 ] && [ "${QDB_REQUIRE_SERVERS:-0}" != 1 ]; then
  echo "the test servers could not start; QDB_ALLOW_SKIPS=1, so what needs them is skipped" >&2
else
  echo "the test servers could not start (see above); QDB_ALLOW_SKIPS=1 runs the rest and skips what needs them" >&2
  exit 1
fi
