#!/usr/bin/env bash
# Starts or stops the servers the tests use: PostgreSQL 15 and MariaDB 10.11 on
# 127.0.0.1, each in a folder under $QDB_SERVERS_DIR, with a test database, a
# test user, the login role "Admin", and private ODBC ini files that register
# the drivers and one data source per server (plus SQLite). Nothing outside
# $QDB_SERVERS_DIR changes.
#
#   QDB_SERVERS_DIR=/tmp/my-servers scripts/test-servers.sh start
#   source /tmp/my-servers/env.sh      # ODBCSYSINI, ODBCINI, QDB_PG_*, QDB_MARIADB_*
#   QDB_SERVERS_DIR=/tmp/my-servers scripts/test-servers.sh stop
#
# The servers run as the invoking user; only when that is root do they run as
# the users postgres and mysql. They take the default ports 5432 and 3306 when
# those are free and other free ports when not (a developer's own server);
# QDB_PG_PORT and QDB_MARIADB_PORT ask for given ports, which must be free.
# Without QDB_SERVERS_DIR, start makes a new temporary folder and prints it.
# env.sh holds the generated passwords; it is readable by its owner only and
# this script never prints them.
set -euo pipefail

pg_bin=/usr/lib/postgresql/15/bin
# In /usr/sbin, which an ordinary user's PATH leaves out.
mariadbd=/usr/sbin/mariadbd
odbc_lib=/usr/lib/x86_64-linux-gnu/odbc
database=qdb_test
user=qdb_test
marker=.qdb-test-servers

say() { echo "test-servers: $*"; }
die() { echo "test-servers: $*" >&2; exit 1; }

random_password() { head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n'; }

port_taken() {
    if command -v ss >/dev/null 2>&1; then
        [ -n "$(ss -Hltn "sport = :$1" 2>/dev/null)" ]
    else
        (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
    fi
}

# free_port <asked> <default>: the asked port, which must be free; else the
# default when free; else a free port from 20000-29999, below the kernel's
# range for outgoing connections.
free_port() {
    local asked=$1 default=$2 port i
    if [ -n "$asked" ]; then
        port_taken "$asked" && die "port $asked is already in use"
        echo "$asked"
        return
    fi
    port_taken "$default" || { echo "$default"; return; }
    port=$((20000 + RANDOM % 10000))
    for ((i = 0; i < 10000; i++)); do
        port_taken "$port" || { echo "$port"; return; }
        port=$((20000 + (port - 20000 + 1) % 10000))
    done
    die "no free port found between 20000 and 29999"
}

# as_server_user <postgres|mysql> <command...>: as root, the command runs as the
# server's system user; otherwise as the invoking user.
as_server_user() {
    local user=$1
    shift
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u "$user" -- "$@"
    else
        "$@"
    fi
}

# server_folder <path> <postgres|mysql>: a folder only the server's user can enter.
server_folder() {
    mkdir -p "$1"
    [ "$(id -u)" -ne 0 ] || chown "$2:$2" "$1"
    chmod 700 "$1"
}

# wait_until <seconds> <what> <command...>
wait_until() {
    local seconds=$1 what=$2 i
    shift 2
    for ((i = 0; i < seconds * 10; i++)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    die "$what did not become ready within $seconds s"
}

start_postgres() {
    local d=$dir/postgres password=$1 admin_password=$2
    server_folder "$d" postgres
    if ! as_server_user postgres "$pg_bin/initdb" -D "$d/data" -U postgres --auth-local=trust \
        --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$d/initdb.log" 2>&1; then
        tail -n 20 "$d/initdb.log" >&2
        die "PostgreSQL initdb failed (log: $d/initdb.log)"
    fi
    if ! as_server_user postgres "$pg_bin/pg_ctl" -D "$d/data" -l "$d/server.log" \
        -o "-c listen_addresses=127.0.0.1 -p $pg_port -k $d" -w -t 30 start >/dev/null; then
        tail -n 20 "$d/server.log" >&2
        die "PostgreSQL did not start (log: $d/server.log)"
    fi
    # SQL goes through standard input so that no password shows in a process list.
    as_server_user postgres "$pg_bin/psql" -q -h "$d" -p "$pg_port" -U postgres -d postgres -v ON_ERROR_STOP=1 \
        >/dev/null <<SQL
CREATE ROLE $user LOGIN PASSWORD '$password';
CREATE ROLE "Admin" LOGIN PASSWORD '$admin_password';
CREATE DATABASE $database OWNER $user;
GRANT ALL ON DATABASE $database TO "Admin";
SQL
    # "Admin" works on the test user's tables as a member of its role, and the
    # test user may read and change the tables "Admin" creates.
    as_server_user postgres "$pg_bin/psql" -q -h "$d" -p "$pg_port" -U postgres -d "$database" -v ON_ERROR_STOP=1 \
        >/dev/null <<SQL
GRANT ALL ON SCHEMA public TO "Admin";
GRANT $user TO "Admin";
ALTER DEFAULT PRIVILEGES FOR ROLE "Admin" IN SCHEMA public GRANT ALL ON TABLES TO $user;
ALTER DEFAULT PRIVILEGES FOR ROLE "Admin" IN SCHEMA public GRANT ALL ON SEQUENCES TO $user;
SQL
}

start_mariadb() {
    local d=$dir/mariadb password=$1 admin_password=$2
    server_folder "$d" mysql
    # As root the server must be told its user; any other user it runs as itself.
    local as_user=()
    [ "$(id -u)" -ne 0 ] || as_user=(--user=mysql)
    if ! mariadb-install-db --no-defaults "${as_user[@]}" --datadir="$d/data" --lower-case-table-names=1 \
        --auth-root-authentication-method=normal --skip-test-db >"$d/install.log" 2>&1; then
        tail -n 20 "$d/install.log" >&2
        die "mariadb-install-db failed (log: $d/install.log)"
    fi
    setsid "$mariadbd" --no-defaults "${as_user[@]}" --datadir="$d/data" --socket="$d/mysqld.sock" \
        --port="$mariadb_port" --bind-address=127.0.0.1 --pid-file="$d/mysqld.pid" --log-error="$d/error.log" \
        --skip-name-resolve --lower-case-table-names=1 --innodb-buffer-pool-size=64M \
        </dev/null >/dev/null 2>&1 &
    if ! (wait_until 30 MariaDB mariadb-admin --no-defaults -S "$d/mysqld.sock" -uroot ping); then
        tail -n 20 "$d/error.log" >&2 || true
        die "MariaDB did not start (log: $d/error.log)"
    fi
    mariadb --no-defaults -S "$d/mysqld.sock" -uroot <<SQL
CREATE DATABASE $database;
CREATE USER '$user'@'127.0.0.1' IDENTIFIED BY '$password';
CREATE USER '$user'@'localhost' IDENTIFIED BY '$password';
CREATE USER 'Admin'@'127.0.0.1' IDENTIFIED BY '$admin_password';
CREATE USER 'Admin'@'localhost' IDENTIFIED BY '$admin_password';
GRANT ALL ON $database.* TO '$user'@'127.0.0.1';
GRANT ALL ON $database.* TO '$user'@'localhost';
GRANT ALL ON $database.* TO 'Admin'@'127.0.0.1';
GRANT ALL ON $database.* TO 'Admin'@'localhost';
SQL
}

# A data source of PostgreSQL's ANSI driver, whose bytes the server reads in
# the given client encoding (UHC for code page 949, UTF8 for 65001).
pg_ansi_dsn() {
    printf '[%s]\nDriver=PostgreSQL ANSI\nServername=127.0.0.1\nPort=%s\nDatabase=%s\n' "$1" "$pg_port" "$database"
    printf "ConnSettings=SET client_encoding TO '%s'\n" "$2"
}

write_odbc_ini() {
    local ini=$dir/odbc
    mkdir -p "$ini/system" "$ini/user"
    cat >"$ini/system/odbcinst.ini" <<INI
[PostgreSQL Unicode]
Description=PostgreSQL ODBC driver (Unicode)
Driver=$odbc_lib/psqlodbcw.so

[PostgreSQL ANSI]
Description=PostgreSQL ODBC driver (ANSI)
Driver=$odbc_lib/psqlodbca.so

[MySQL Driver]
Description=MariaDB Connector/ODBC
Driver=$odbc_lib/libmaodbc.so

[SQLite3]
Description=SQLite3 ODBC driver
Driver=$odbc_lib/libsqlite3odbc.so

[Microsoft Access Driver (*.mdb)]
Description=mdbtools ODBC driver (read-only)
Driver=$odbc_lib/libmdbodbc.so
INI
    # System-mode writes fail unless the system odbc.ini exists.
    : >"$ini/system/odbc.ini"
    cat >"$ini/user/odbc.ini" <<INI
[QdbPostgres]
Driver=PostgreSQL Unicode
Servername=127.0.0.1
Port=$pg_port
Database=$database

$(pg_ansi_dsn QdbPostgresUhc UHC)

$(pg_ansi_dsn QdbPostgresUtf8 UTF8)

[QdbMariaDB]
Driver=MySQL Driver
Server=127.0.0.1
Port=$mariadb_port
Database=$database

[QdbSqlite]
Driver=SQLite3
Database=$dir/sqlite/qdb_test.db
INI
    mkdir -p "$dir/sqlite"
}

write_env() {
    local password=$1 admin_password=$2
    (
        umask 077
        cat >"$dir/env.sh" <<ENV
# Written by scripts/test-servers.sh start; source it to reach the test servers.
export QDB_SERVERS_DIR='$dir'
export ODBCSYSINI='$dir/odbc/system'
export ODBCINI='$dir/odbc/user/odbc.ini'
export QDB_PG_HOST=127.0.0.1
export QDB_PG_PORT=$pg_port
export QDB_PG_SOCKET_DIR='$dir/postgres'
export QDB_PG_DSN=QdbPostgres
export QDB_PG_UHC_DSN=QdbPostgresUhc
export QDB_PG_UTF8_DSN=QdbPostgresUtf8
export QDB_PG_DATABASE=$database
export QDB_PG_USER=$user
export QDB_PG_PASSWORD='$password'
export QDB_MARIADB_HOST=127.0.0.1
export QDB_MARIADB_PORT=$mariadb_port
export QDB_MARIADB_SOCKET='$dir/mariadb/mysqld.sock'
export QDB_MARIADB_DSN=QdbMariaDB
export QDB_MARIADB_DATABASE=$database
export QDB_MARIADB_USER=$user
export QDB_MARIADB_PASSWORD='$password'
export QDB_SQLITE_DSN=QdbSqlite
export QDB_ADMIN_USER=Admin
export QDB_ADMIN_PASSWORD='$admin_password'
ENV
    )
}

start() {
    [ -x "$pg_bin/initdb" ] || die "PostgreSQL 15 is not installed ($pg_bin); run scripts/install-deps.sh test"
    [ -x "$mariadbd" ] || die "MariaDB is not installed ($mariadbd); run scripts/install-deps.sh test"
    pg_port=$(free_port "${QDB_PG_PORT:-}" 5432)
    [ "$pg_port" = 5432 ] || say "port 5432 is taken: PostgreSQL takes port $pg_port"
    mariadb_port=$(free_port "${QDB_MARIADB_PORT:-}" 3306)
    [ "$mariadb_port" = 3306 ] || say "port 3306 is taken: MariaDB takes port $mariadb_port"

    dir=${QDB_SERVERS_DIR:-$(mktemp -d /tmp/qdb-servers-XXXXXX)}
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    [ -z "$(ls -A "$dir")" ] || [ -e "$dir/$marker" ] || die "$dir is not empty and was not made by this script"
    [ -e "$dir/$marker" ] && [ -s "$dir/env.sh" ] && die "servers of $dir seem to run already; stop them first"
    : >"$dir/$marker"
    # A start that fails half-way stops what it started.
    trap '[ -s "$dir/env.sh" ] || QDB_SERVERS_DIR=$dir stop >/dev/null 2>&1 || true' EXIT
    # As root, the server users must reach their folders inside; otherwise
    # the folder stays the invoking user's own.
    if [ "$(id -u)" -eq 0 ]; then chmod 755 "$dir"; else chmod 700 "$dir"; fi

    local password admin_password
    password=$(random_password)
    admin_password=$(random_password)
    start_postgres "$password" "$admin_password"
    say "PostgreSQL ready on 127.0.0.1:$pg_port"
    start_mariadb "$password" "$admin_password"
    say "MariaDB ready on 127.0.0.1:$mariadb_port"
    write_odbc_ini
    write_env "$password" "$admin_password"
    say "settings in $dir/env.sh (source it); stop with: QDB_SERVERS_DIR=$dir $0 stop"
}

stop() {
    [ -n "${QDB_SERVERS_DIR:-}" ] || die "set QDB_SERVERS_DIR to the folder given to start"
    dir=$QDB_SERVERS_DIR
    [ -e "$dir/$marker" ] || die "$dir holds no servers started by this script"
    local status=0
    if [ -f "$dir/postgres/data/postmaster.pid" ]; then
        as_server_user postgres "$pg_bin/pg_ctl" -D "$dir/postgres/data" -m fast -w -t 30 stop >/dev/null || status=1
        say "PostgreSQL stopped"
    fi
    if [ -f "$dir/mariadb/mysqld.pid" ]; then
        local pid
        pid=$(cat "$dir/mariadb/mysqld.pid")
        kill "$pid" 2>/dev/null || true
        for ((i = 0; i < 300; i++)); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        if kill -0 "$pid" 2>/dev/null; then
            kill -9 "$pid" 2>/dev/null || true
            status=1
        fi
        say "MariaDB stopped"
    fi
    rm -rf "$dir"
    return $status
}

case "${1:-}" in
start) start ;;
stop) stop ;;
*) die "usage: $0 start|stop" ;;
esac
