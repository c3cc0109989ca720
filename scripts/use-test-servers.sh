# Sourced by the test and benchmark commands: starts the test servers in a
# temporary folder, stops them when the calling script exits, and exports their
# settings. Without them the server tests skip, or fail when QDB_REQUIRE_SERVERS=1.
# $root is the checkout, set by the caller.
export QDB_SERVERS_DIR=${QDB_SERVERS_DIR:-$(mktemp -d /tmp/qdb-servers-XXXXXX)}
trap '"$root/scripts/test-servers.sh" stop >/dev/null 2>&1 || true' EXIT
if "$root/scripts/test-servers.sh" start; then
  # shellcheck disable=SC1091
  source "$QDB_SERVERS_DIR/env.sh"
elif [ "${QDB_REQUIRE_SERVERS:-0}" = 1 ]; then
  echo "the test servers could not start and QDB_REQUIRE_SERVERS=1" >&2
  exit 1
else
  echo "the test servers could not start; what needs them is skipped" >&2
fi
