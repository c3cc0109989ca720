#!/usr/bin/env bash
# Run as root by the test command: the path of an ordinary user, without root
# or sudo, on this machine where everything is installed. As the user
# $QDB_ORDINARY_USER (default qdb-ordinary, created when missing) it copies the
# checkout into the user's home, runs the tour command there, starts the test
# servers as that user (on other ports while the root run's servers hold the
# default ones) and runs the data-source registration and connection tests
# against them (the library's and the command-line tool's), and the full-disk
# tests (made without root), with skips counted as failures.
#   scripts/check-ordinary-user.sh <junit.xml>
# The user's build trees stay in its home ($HOME/build/<checkout>), so a later
# run builds only what changed; everything else is made afresh on each run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=settings.sh
source "$root/scripts/settings.sh"
take_jobs_option
results=${1:?usage: $0 <junit.xml>}

say() { echo "ordinary-user: $*"; }
die() {
  echo "ordinary-user: $*" >&2
  exit 1
}

[ "$(id -u)" -eq 0 ] || die "must run as root, to create the user and act as it"
user=${QDB_ORDINARY_USER:-qdb-ordinary}
if ! id -u "$user" >/dev/null 2>&1; then
  useradd --create-home --shell /bin/bash "$user"
  say "created the user $user"
fi
[ "$(id -u "$user")" -ne 0 ] || die "$user is root"
home=$(getent passwd "$user" | cut -d: -f6)
[ -d "$home" ] && [ "$(stat -c %U "$home")" = "$user" ] || die "$user has no home folder of its own ($home)"

# One build folder per checkout the user is given: the copy keeps the files'
# times, so in a folder another checkout built last, a file this one changed
# earlier than that build would look built already.
builds=$home/build/$(basename "$root")-$(printf '%s' "$root" | md5sum | cut -c1-8)

as_user() {
  runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" PATH=/usr/local/bin:/usr/bin:/bin \
    LANG=C.UTF-8 QDB_BUILD_DIR="$builds" CMAKE_BUILD_PARALLEL_LEVEL="$jobs" CTEST_PARALLEL_LEVEL="$ctest_jobs" \
    "$@"
}

# The checkout as it is now (committed or not), without build trees and
# without ../shared beside it, as in a fresh clone.
checkout=$home/qdb
as_user rm -rf "$checkout"
as_user mkdir -p "$checkout"
if git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
  git -C "$root" ls-files -z --cached --others --exclude-standard |
    (cd "$root" && tar --null --ignore-failed-read -T - -cf - 2>/dev/null) | as_user tar -C "$checkout" -xf -
else
  tar -C "$root" --exclude='./build*' --exclude=./.git -cf - . | as_user tar -C "$checkout" -xf -
fi
say "copied the checkout to $checkout"

junit=$builds/ordinary-user-junit.xml
status=0
as_user bash -c '
  set -euo pipefail
  root=$1 junit=$2
  cd "$root"
  tour=$(mktemp -d /tmp/qdb-tour-XXXXXX)
  log=$tour.log
  if ! ./scripts/tour.sh "$tour" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "ordinary-user: the tour command failed" >&2
    exit 1
  fi
  grep "install-deps" "$log"
  echo "ordinary-user: the tour ran as $(id -un): $(tail -n 1 "$log")"
  rm -rf "$tour" "$log"

  ./scripts/build.sh "$QDB_BUILD_DIR/build" -DQDB_BUILD_TESTS=ON -DQDB_BUILD_EXAMPLES=ON \
    --target test_odbc_registration test_odbc_connection test_durability_full_disk test_tools_dsn >/dev/null
  source scripts/use-test-servers.sh
  rm -f "$junit"
  QDB_REQUIRE_SERVERS=1 ctest --test-dir "$QDB_BUILD_DIR/build" --output-on-failure -j "$CTEST_PARALLEL_LEVEL" \
    --output-junit "$junit" --no-tests=error \
    -R "^(odbc\.(RegistrationTest\.(Postgres|MySql)|Drivers/ConnectionTest\..*/(PostgreSQL|MariaDB))|durability\.Operations/FullDiskTest\..*|tools\.(ToolDsn\.(AddWrites|AnOrdinaryUsers).*|Servers/ToolDsnServer\..*))"
' ordinary-user "$checkout" "$junit" || status=1
if [ -s "$junit" ]; then
  cp "$junit" "$results"
fi
exit $status
