#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing qdb needs.
# Uses sudo when not run as root; works on a minimal Debian 12 installation.
set -euo pipefail

packages=(
  build-essential g++ cmake pkg-config make git ca-certificates
  libsqlite3-dev sqlite3
  unixodbc-dev unixodbc odbcinst
  libsqliteodbc odbc-postgresql odbc-mariadb odbc-mdbtools
  postgresql postgresql-15 mariadb-server mariadb-client
  mdbtools-dev libglib2.0-dev
  libzip-dev libexpat1-dev libxlsxwriter-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  valgrind
)

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "install-deps: not root and sudo is not installed; run this script as root" >&2
  exit 1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: every package is already installed"
  exit 0
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"

# On a machine run by systemd, installing the server packages also starts and
# enables Debian's own PostgreSQL cluster and MariaDB server on the default
# ports, where the tests start their own servers. Servers this script has just
# installed for the tests are stopped and kept from starting at boot.
if [ -d /run/systemd/system ] && command -v systemctl >/dev/null 2>&1; then
  for entry in postgresql:postgresql mariadb-server:mariadb; do
    package=${entry%%:*} unit=${entry#*:}
    case " ${missing[*]} " in
    *" $package "*)
      if "${as_root[@]}" systemctl disable --now "$unit" >/dev/null 2>&1; then
        echo "install-deps: stopped and disabled the $unit service the package started (the tests run their own)"
      else
        echo "install-deps: could not stop the $unit service; the tests need its port free" >&2
      fi
      ;;
    esac
  done
fi
