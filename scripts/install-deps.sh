#!/usr/bin/env bash
# Installs the Debian 12 packages that one command needs, and only those that
# are missing:
#
#   scripts/install-deps.sh tour    build the library and run the tour
#   scripts/install-deps.sh test    the above, the test servers, their ODBC
#                                   drivers and the test tools
#   scripts/install-deps.sh bench   the tour's, the servers and the benchmark tools
#   scripts/install-deps.sh         all of them
#
# It looks for missing packages first and asks for root (sudo) only when there
# are some. A held apt or dpkg lock (another apt run, unattended upgrades) is
# waited for, QDB_APT_LOCK_TIMEOUT seconds at most (default 300).
set -euo pipefail

say() { echo "install-deps: $*"; }
die() { echo "install-deps: $*" >&2; exit 1; }

# Each group: why it is needed, then its packages.
tour_groups=(
  "the compiler and build tools|build-essential cmake pkg-config"
  "the C libraries qdb calls (SQLite, unixODBC, mdbtools, libzip, expat)|libsqlite3-dev unixodbc-dev mdbtools-dev libglib2.0-dev libzip-dev libexpat1-dev"
  "the SQLite ODBC driver of the tour's ODBC chapter|libsqliteodbc"
  "the argument parser of the command-line tool qdb, built with the library|libcli11-dev"
)
server_groups=(
  "the PostgreSQL and MariaDB test servers|postgresql-15 mariadb-server mariadb-client"
  "the servers' ODBC drivers and the Jet one|odbc-postgresql odbc-mariadb odbc-mdbtools"
)
test_groups=(
  "the test framework and the workbook writer of the spreadsheet tests|libgtest-dev libxlsxwriter-dev"
  "the second compiler of the C++20 and C++2b header test, and of the fuzz targets|clang-14"
  "libFuzzer and clang's sanitizer runtimes, for the fuzz targets (not brought by clang-14 without its recommends)|libfuzzer-14-dev libclang-rt-14-dev"
  "the Debian package build and its dependency scan|dpkg-dev file"
  "the API reference, built from the public headers|doxygen"
  "the sqlite3 shell, whose CSV the tool's is compared with|sqlite3"
)
bench_groups=(
  "the benchmark library and callgrind|libbenchmark-dev valgrind"
  "the sqlite3 shell, which the tool's benchmark runs beside it|sqlite3"
)

case "${1:-all}" in
tour) groups=("${tour_groups[@]}") ;;
test) groups=("${tour_groups[@]}" "${server_groups[@]}" "${test_groups[@]}") ;;
bench) groups=("${tour_groups[@]}" "${server_groups[@]}" "${bench_groups[@]}") ;;
all) groups=("${tour_groups[@]}" "${server_groups[@]}" "${test_groups[@]}" "${bench_groups[@]}") ;;
*) die "usage: $0 [tour|test|bench]" ;;
esac

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

missing=()
reasons=()
for group in "${groups[@]}"; do
  reason=${group%%|*}
  absent=()
  for package in ${group#*|}; do
    installed "$package" || absent+=("$package")
  done
  if [ ${#absent[@]} -gt 0 ]; then
    missing+=("${absent[@]}")
    reasons+=("  ${absent[*]}: $reason")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  say "every package the ${1:-all} command needs is installed"
  exit 0
fi

say "missing, and about to be installed:"
printf '%s\n' "${reasons[@]}"
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
  say "installing needs root: asking sudo"
else
  die "not root and sudo is not installed: ask an administrator to run
  apt-get update && apt-get install --no-install-recommends ${missing[*]}"
fi

# apt-get waits for the dpkg lock itself (DPkg::Lock::Timeout), but fails at
# once on the package lists' lock of `update` and on the archive cache's lock,
# so a failure that names a lock is retried until the deadline.
lock_timeout=${QDB_APT_LOCK_TIMEOUT:-300}
deadline=$((SECONDS + lock_timeout))
apt_get() {
  local log status
  log=$(mktemp)
  while :; do
    status=0
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 \
      apt-get -o DPkg::Lock::Timeout="$((deadline > SECONDS ? deadline - SECONDS : 0))" -q "$@" 2>&1 | tee "$log" || status=$?
    if [ "$status" -eq 0 ]; then
      rm -f "$log"
      return 0
    fi
    if ! grep -q -e 'Could not get lock' -e 'Unable to acquire the dpkg frontend lock' "$log"; then
      rm -f "$log"
      die "apt-get $1 failed"
    fi
    if [ $SECONDS -ge $deadline ]; then
      rm -f "$log"
      die "another apt run still holds a lock after ${lock_timeout} s (QDB_APT_LOCK_TIMEOUT); try again later"
    fi
    say "another apt run holds a lock; waiting ($((deadline - SECONDS)) s left)"
    sleep 5
  done
}
apt_get update
apt_get install -y --no-install-recommends "${missing[@]}"

# On a machine run by systemd, installing the server packages also starts and
# enables Debian's own PostgreSQL cluster and MariaDB server. The tests run
# their own servers, so the services this script has just installed for them
# are stopped and kept from starting at boot; services that were there before
# are left alone.
if [ -d /run/systemd/system ] && command -v systemctl >/dev/null 2>&1; then
  for entry in postgresql-15:postgresql mariadb-server:mariadb; do
    package=${entry%%:*} unit=${entry#*:}
    case " ${missing[*]} " in
    *" $package "*)
      if "${as_root[@]}" systemctl disable --now "$unit" >/dev/null 2>&1; then
        say "stopped and disabled the $unit service that the package started (the tests run their own servers)"
      else
        say "could not stop the $unit service; the tests' servers take other ports" >&2
      fi
      ;;
    esac
  done
fi
say "installed ${missing[*]}"
