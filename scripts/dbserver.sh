#!/usr/bin/env bash
# Runs Corvalt's private MariaDB server in a data folder of its own (never the system service).
#
#   scripts/dbserver.sh start   initialise the folder when new, start the server unless it runs,
#                               set the account, provision the template database, register the
#                               ODBC driver and write the connection settings file
#   scripts/dbserver.sh stop    stop the server
#
# The folder is $CORVALT_HOME, by default ${XDG_DATA_HOME:-~/.local/share}/corvalt.
# The server listens on a Unix socket in that folder only. The account comes from
# CORVALT_DB_USER / CORVALT_DB_PASSWORD (defaults: root / qv4815062).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
home=${CORVALT_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/corvalt}
db_user=${CORVALT_DB_USER:-root}
db_password=${CORVALT_DB_PASSWORD:-qv4815062}

datadir=$home/mysql
rundir=$home/run
socket=$rundir/mysqld.sock
pidfile=$rundir/mysqld.pid
logfile=$home/mysqld.err
odbcdir=$home/odbc
settings=$home/database.ini

client() { mariadb --no-defaults --protocol=socket --socket="$socket" -u"$db_user" "$@"; }
with_password() { MYSQL_PWD=$db_password client "$@"; }

server_running() {
    local pid
    pid=$(cat "$pidfile" 2>/dev/null) || return 1
    [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = mariadbd ]
}

answers() { with_password -e 'select 1' >/dev/null 2>&1 || client -e 'select 1' >/dev/null 2>&1; }

wait_until_it_answers() {
    for _ in $(seq 1 300); do
        [ -S "$socket" ] && answers && return 0
        sleep 0.1
    done
    echo "The private database server does not answer; see $logfile" >&2
    tail -20 "$logfile" >&2 || true
    exit 1
}

start_server() {
    mkdir -p "$home" "$rundir" "$odbcdir"
    chmod 700 "$home"
    if [ ! -d "$datadir/mysql" ]; then
        echo "Initialising the private database folder $datadir"
        mariadb-install-db --no-defaults --datadir="$datadir" --user="$(id -un)" \
            --auth-root-authentication-method=normal --skip-test-db >"$home/install.log" 2>&1 \
            || { cat "$home/install.log" >&2; exit 1; }
    fi
    # A running server is reused, even when it is too busy to answer at once: judged by its
    # process, never by a query, so that its socket is not pulled from under its clients.
    if server_running; then
        wait_until_it_answers
        return 0
    fi
    rm -f "$socket" "$pidfile"
    local extra=()
    # Throw-away test servers trade durability for speed.
    [ "${CORVALT_DB_FAST:-0}" = 1 ] && extra+=(--innodb-flush-log-at-trx-commit=0 --innodb-doublewrite=0)
    mariadbd --no-defaults --datadir="$datadir" --socket="$socket" --pid-file="$pidfile" \
        --skip-networking --user="$(id -un)" --log-error="$logfile" \
        --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
        --innodb-buffer-pool-size=128M "${extra[@]}" >/dev/null 2>&1 &
    wait_until_it_answers
}

set_account() {
    with_password -e 'select 1' >/dev/null 2>&1 && return 0
    # A fresh folder has the account without a password: give it the configured one.
    client -e "ALTER USER '$db_user'@'localhost' IDENTIFIED BY '$db_password'; FLUSH PRIVILEGES;"
}

provision() { with_password <"$root/db/schema.sql"; }

# Replaces a file only when its content changes, and then whole (written aside, renamed):
# programs connecting at that moment read either the old or the new file, never half of one.
install_file() {
    local target=$1 content
    content=$(cat)
    [ -f "$target" ] && [ "$(cat "$target")" = "$content" ] && return 0
    (umask 077 && printf '%s\n' "$content" >"$target.new")
    mv -f "$target.new" "$target"
}

register_driver() {
    local lib
    lib=$(dpkg -L odbc-mariadb 2>/dev/null | grep -m1 '/libmaodbc\.so$' || true)
    [ -n "$lib" ] || { echo "MariaDB Connector/ODBC (odbc-mariadb) is not installed" >&2; exit 1; }
    install_file "$odbcdir/odbcinst.ini" <<INI
[MySQL ODBC 3.51 Driver]
Description = MariaDB Connector/ODBC under the driver name the connection texts use
Driver      = $lib
Threading   = 0
INI
    [ -f "$odbcdir/odbc.ini" ] || : >"$odbcdir/odbc.ini"
}

write_settings() {
    install_file "$settings" <<INI
[database]
server=localhost
port=0
socket=$socket
uid=$db_user
pwd=$db_password
odbcsysini=$odbcdir
INI
}

case "${1:-start}" in
    start)
        start_server
        set_account
        provision
        register_driver
        write_settings
        echo "Private database running at $socket (settings: $settings)"
        ;;
    stop)
        if [ -f "$pidfile" ]; then
            kill "$(cat "$pidfile")" 2>/dev/null || true
            for _ in $(seq 1 100); do [ -f "$pidfile" ] || break; sleep 0.1; done
        fi
        ;;
    *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
