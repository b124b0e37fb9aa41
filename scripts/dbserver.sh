#!/usr/bin/env bash
# Runs Corvalt's private MariaDB server in a data folder of its own (never the system service).
#
#   scripts/dbserver.sh start   initialise the folder when new, start the server unless it runs,
#                               set the account, provision the template database, register the
#                               ODBC driver and write the connection settings file
#   scripts/dbserver.sh stop    stop the server
#   scripts/dbserver.sh stop-if-idle
#                               stop the server unless a client is connected to it
#
# The folder is $CORVALT_HOME, by default ${XDG_DATA_HOME:-~/.local/share}/corvalt.
# The server listens on a Unix socket in that folder only. The account comes from
# CORVALT_DB_USER / CORVALT_DB_PASSWORD, else from the settings file an earlier start wrote;
# a new folder without them gets the account root with a random password of its own. An
# account other than root is created, with every privilege, when the folder is first set up.
# Only accounts at localhost are kept: the set-up's root accounts at other hosts are dropped.
#
# The installed program runs this same script from <prefix>/libexec/corvalt; it then takes the
# template database and the driver description from <prefix>/share/corvalt. A package that a
# step needs and that is missing ends the script with status 3 and names the Debian package.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
if [ -f "$root/db/schema.sql" ]; then
    datafiles=$root/db
else
    datafiles=$(cd "$here/../../share/corvalt" && pwd)
fi
home=${CORVALT_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/corvalt}
case $home in /*) ;; *) home=$PWD/$home ;; esac

datadir=$home/mysql
rundir=$home/run
socket=$rundir/mysqld.sock
pidfile=$rundir/mysqld.pid
logfile=$home/mysqld.err
outfile=$home/mysqld.out
odbcdir=$home/odbc
settings=$home/database.ini

# The password that versions before per-install passwords gave every new folder. It is only
# tried on a folder set up by such a version whose settings file is gone, and then replaced.
earlier_password=qv4815062

# A value of the settings file as ini_value (below) wrote it; fails when the key is not there.
setting() {
    local line v
    [ -f "$settings" ] || return 1
    line=$(grep -m1 -E "^$1=" "$settings") || return 1
    v=${line#*=}
    if [[ $v == \"*\" ]]; then
        v=${v:1:${#v}-2}
        [[ $v == @@* ]] && v=${v:1}
        v=$(printf '%s' "$v" | sed -e 's/\\\(.\)/\1/g')
    fi
    printf '%s' "$v"
}

# 24 letters, digits, '-' and '_' from the kernel's random source.
random_password() { head -c 18 /dev/urandom | base64 | tr '+/' '-_'; }

# The account: what the caller asks for, else what an earlier start wrote into the settings,
# else root with a new random password (written into the settings before it is set, so that a
# start that fails half-way is not left with a password nobody knows).
new_password=0
db_user=${CORVALT_DB_USER:-$(setting uid || echo root)}
if [ -n "${CORVALT_DB_PASSWORD:-}" ]; then
    db_password=$CORVALT_DB_PASSWORD
elif [ "$(setting uid || true)" = "$db_user" ] && [ -n "$(setting pwd || true)" ]; then
    db_password=$(setting pwd)
else
    db_password=$(random_password)
    new_password=1
fi

# Debian keeps the server in /usr/sbin, which is not on an ordinary user's PATH.
find_program() {
    local dir
    command -v "$1" 2>/dev/null && return 0
    for dir in /usr/sbin /usr/bin /usr/libexec /usr/local/sbin /usr/local/bin /sbin /bin; do
        [ -x "$dir/$1" ] && { echo "$dir/$1"; return 0; }
    done
    echo "$1 is not installed (Debian package $2)" >&2
    return 3
}

# SQL goes in on stdin, never on the command line, where other users could read it. The schema
# is UTF-8 whatever the caller's locale.
client_as() {
    "$mariadb" --no-defaults --protocol=socket --socket="$socket" --default-character-set=utf8mb4 \
        -u"$1" "${@:2}"
}
with_password() { MYSQL_PWD=$db_password client_as "$db_user" "$@"; }

# Ours only when the pid file names a mariadbd working on this data folder: a pid file left
# behind by a crash may name any process by now.
server_running() {
    local pid
    pid=$(cat "$pidfile" 2>/dev/null) || return 1
    [[ $pid =~ ^[0-9]+$ ]] || return 1
    [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = mariadbd ] || return 1
    tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | grep -qxF -- "--datadir=$datadir"
}

# Any reply from the server counts, a refused account too (the account is set afterwards);
# only the client's own errors (2000-2999: no socket, no server behind it) mean "not yet".
answers() {
    local out
    out=$(with_password </dev/null 2>&1 >/dev/null) && return 0
    [[ $out =~ ERROR\ [013-9][0-9]{3} ]]
}

# Waits for the server to answer; with the pid of a server this script started, stops as soon
# as that process is gone and shows what it said.
wait_until_it_answers() {
    local pid=${1:-} log_from=${2:-0}
    for _ in $(seq 1 600); do
        [ -S "$socket" ] && answers && return 0
        if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then
            echo "The private database server stopped while starting. It said:" >&2
            # Only what this attempt added to the log; the server's own output when it never
            # got as far as the log.
            if [ -s "$logfile" ] && [ "$(stat -c %s "$logfile")" -gt "$log_from" ]; then
                tail -c +$((log_from + 1)) "$logfile" | tail -20 >&2
                echo "(whole log: $logfile)" >&2
            else
                tail -20 "$outfile" >&2 || true
            fi
            exit 1
        fi
        sleep 0.1
    done
    echo "The private database server does not answer; see $logfile" >&2
    tail -20 "$logfile" >&2 || true
    exit 1
}

start_server() {
    mkdir -p "$home" "$rundir" "$odbcdir" "$home/tmp"
    chmod 700 "$home"
    # A temporary folder of the server's own: a server starting up removes the temporary
    # files it finds in its folder, which in a shared /tmp may be another server's.
    export TMPDIR="$home/tmp"
    if [ ! -d "$datadir/mysql" ]; then
        echo "Initialising the private database folder $datadir"
        local install_db
        install_db=$(find_program mariadb-install-db mariadb-server-core)
        "$install_db" --no-defaults --datadir="$datadir" --user="$(id -un)" \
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
    local mariadbd extra=() log_from=0
    mariadbd=$(find_program mariadbd mariadb-server-core)
    # Throw-away test servers trade durability for speed.
    [ "${CORVALT_DB_FAST:-0}" = 1 ] && extra+=(--innodb-flush-log-at-trx-commit=0 --innodb-doublewrite=0)
    [ -f "$logfile" ] && log_from=$(stat -c %s "$logfile")
    "$mariadbd" --no-defaults --datadir="$datadir" --socket="$socket" --pid-file="$pidfile" \
        --skip-networking --user="$(id -un)" --log-error="$logfile" \
        --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
        --innodb-buffer-pool-size=128M "${extra[@]}" </dev/null >"$outfile" 2>&1 &
    wait_until_it_answers $! "$log_from"
}

stop_server() {
    if server_running; then
        local pid
        pid=$(cat "$pidfile")
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 1 600); do
            [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = mariadbd ] || return 0
            sleep 0.1
        done
        echo "The private database server (pid $pid) did not stop; see $logfile" >&2
        exit 1
    fi
    # Left behind by a server that ended without cleaning up; whatever it names now is not ours.
    rm -f "$pidfile"
}

# The sessions other than this one and the server's own threads; empty when the server cannot
# be asked.
client_count() {
    echo "select count(*) from information_schema.processlist where id <> connection_id()
        and command <> 'Daemon' and user <> 'system user';" | with_password -N 2>/dev/null
}

# Used by the program when it ends after starting the server itself: the last client to go
# stops it, one still connected (another program, a report) keeps it running.
stop_if_idle() {
    server_running || return 0
    local count
    count=$(client_count) || return 0
    [ "$count" = 0 ] && stop_server
    return 0
}

# The account that sets the configured one up: root without a password on a fresh folder
# (only this user reaches the socket, in a private folder), or root with the password of an
# earlier version on a folder that version set up.
admin_password=
as_admin() { MYSQL_PWD=$admin_password client_as root "$@"; }

# The password as its mysql_native_password hash, computed by the server from the password's
# hexadecimal form: the password itself never appears in an SQL text, so no quote or backslash
# in it can change the statement.
password_hash() {
    local hex hash
    hex=$(printf '%s' "$db_password" | od -An -v -tx1 | tr -d ' \n')
    hash=$(printf "select password(X'%s');\n" "$hex" | as_admin -N)
    [[ $hash =~ ^\*[0-9A-F]{40}$ ]] || { echo "Could not hash the database password" >&2; exit 1; }
    echo "$hash"
}

set_account() {
    with_password </dev/null >/dev/null 2>&1 && return 0
    if ! as_admin </dev/null >/dev/null 2>&1; then
        admin_password=$earlier_password
        if [ $new_password = 0 ] || ! as_admin </dev/null >/dev/null 2>&1; then
            echo "The database account '$db_user' refuses the password in CORVALT_DB_PASSWORD" >&2
            echo "or in $settings: the folder $datadir was set up with another account or password." >&2
            exit 1
        fi
    fi
    local hash
    hash=$(password_hash)
    if [ "$db_user" = root ]; then
        as_admin <<SQL
ALTER USER 'root'@'localhost' IDENTIFIED BY PASSWORD '$hash';
FLUSH PRIVILEGES;
SQL
    else
        # The program creates a database for every ledger user: the account needs everything.
        # root keeps only the system root's socket login, as on a Debian install.
        as_admin <<SQL
CREATE USER IF NOT EXISTS '$db_user'@'localhost';
ALTER USER '$db_user'@'localhost' IDENTIFIED BY PASSWORD '$hash';
GRANT ALL PRIVILEGES ON *.* TO '$db_user'@'localhost' WITH GRANT OPTION;
ALTER USER 'root'@'localhost' IDENTIFIED VIA unix_socket;
FLUSH PRIVILEGES;
SQL
    fi
}

# The set-up also makes root accounts at 127.0.0.1, ::1 and the machine's name, without a
# password (older set-ups may add anonymous ones): only the localhost accounts are kept. The
# names come quoted by the server itself; run at every start, so older folders lose them too.
drop_other_accounts() {
    with_password <<'SQL'
SELECT group_concat(concat(quote(user), '@', quote(host))) INTO @others FROM mysql.user
    WHERE is_role = 'N' AND (user = '' OR (user = 'root' AND host <> 'localhost'));
SET @statement = if(@others IS NULL, 'DO 0', concat('DROP USER ', @others));
PREPARE statement FROM @statement;
EXECUTE statement;
DEALLOCATE PREPARE statement;
SQL
}

provision() { with_password <"$datafiles/schema.sql"; }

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
    [ -n "$lib" ] || { echo "MariaDB Connector/ODBC is not installed (Debian package odbc-mariadb)" >&2; exit 3; }
    # The same registration as driversetup's, from the same description, with the library
    # where the package put it.
    sed "s|@DRIVERSETUP_ODBC_LIBDIR@/libmaodbc.so|$lib|" "$datafiles/odbc-driver.ini.in" | install_file "$odbcdir/odbcinst.ini"
    [ -f "$odbcdir/odbc.ini" ] || : >"$odbcdir/odbc.ini"
}

# A value for the settings file, which the program reads as a Qt INI file: in double quotes,
# commas, semicolons and blanks are plain text; backslash and double quote are escaped, and a
# leading @ is doubled (Qt reads @... as a typed value).
ini_value() {
    local v=$1
    v=${v//\\/\\\\}
    v=${v//\"/\\\"}
    [[ $v == @* ]] && v=@$v
    printf '"%s"' "$v"
}

# The groups other than [database] (the program's shared-server settings), as they are.
other_settings() {
    [ -f "$settings" ] || return 0
    awk '/^\[/ { keep = ($0 != "[database]") } keep' "$settings"
}

write_settings() {
    local others
    others=$(other_settings)
    install_file "$settings" <<INI
[database]
server=localhost
port=0
socket=$(ini_value "$socket")
uid=$(ini_value "$db_user")
pwd=$(ini_value "$db_password")
odbcsysini=$(ini_value "$odbcdir")
${others:+
$others}
INI
}

check_account() {
    # The name goes into SQL as an account name and into ODBC connection texts: plain names only.
    [[ $db_user =~ ^[A-Za-z0-9_][A-Za-z0-9_.-]{0,79}$ ]] || {
        echo "CORVALT_DB_USER may hold letters, digits, '_', '.' and '-' only" >&2
        exit 1
    }
    # The settings file holds one line per value, and the ODBC driver trims the blanks around
    # a value even when it is in braces: such a password would never let the program in.
    [[ $db_password != *[[:cntrl:]]* ]] || {
        echo "CORVALT_DB_PASSWORD must not contain control characters (line breaks, tabs)" >&2
        exit 1
    }
    [[ $db_password != [[:space:]]* && $db_password != *[[:space:]] ]] || {
        echo "CORVALT_DB_PASSWORD must not begin or end with a blank" >&2
        exit 1
    }
}

case "${1:-start}" in
    start)
        check_account
        mariadb=$(find_program mariadb mariadb-client-core)
        if [ $new_password = 1 ] && [ ! -e "$settings" ]; then
            mkdir -p "$home"
            chmod 700 "$home"
            write_settings
        fi
        start_server
        set_account
        drop_other_accounts
        provision
        register_driver
        write_settings
        echo "Private database running at $socket (settings: $settings)"
        ;;
    stop) stop_server ;;
    stop-if-idle)
        mariadb=$(find_program mariadb mariadb-client-core)
        stop_if_idle
        ;;
    *) echo "usage: $0 start|stop|stop-if-idle" >&2; exit 2 ;;
esac
