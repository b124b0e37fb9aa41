#!/usr/bin/env bash
# A MariaDB server on the loopback address for the shared-server tests, with certificates made
# here by openssl:
#   tls_server.sh start DIR [--no-tls]  make DIR (certificates once, data folder once), start the
#                                       server on a free port and print the port
#   tls_server.sh use DIR SET           serve the certificate SET (good, wrongname, expired)
#   tls_server.sh stop DIR
# DIR/certs holds: ca.pem (the authority), other-ca.pem (an authority that signed nothing here),
# good.pem (names 127.0.0.1), wrongname.pem (names db.corvalt.test), expired.pem (127.0.0.1,
# valid in 2020 only), each with its key. The root account has no password and the socket
# DIR/run/mysqld.sock; no network account exists until a test makes one.
set -euo pipefail
command=${1:?start, use or stop}
dir=${2:?the server folder}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
certs=$dir/certs
socket=$dir/run/mysqld.sock
find_program() {
    command -v "$1" 2>/dev/null && return 0
    for d in /usr/sbin /usr/bin; do [ -x "$d/$1" ] && { echo "$d/$1"; return 0; }; done
    echo "$1 is not installed" >&2
    return 3
}
client() { "$(find_program mariadb)" --no-defaults --protocol=socket --socket="$socket" -uroot "$@"; }

make_certificates() {
    [ -f "$certs/expired.pem" ] && return 0
    mkdir -p "$certs/ca.d"
    cd "$certs"
    local days=3650
    openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days $days \
        -subj "/CN=Corvalt Test CA" 2>/dev/null
    openssl req -x509 -newkey rsa:2048 -nodes -keyout other-ca.key -out other-ca.pem -days $days \
        -subj "/CN=Some Other CA" 2>/dev/null
    sign() { # name, subject, alternative names
        openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "$2" 2>/dev/null
        printf 'subjectAltName=%s\n' "$3" >"$1.ext"
        openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -out "$1.pem" \
            -days $days -extfile "$1.ext" 2>/dev/null
    }
    sign good "/CN=127.0.0.1/O=Corvalt Test" "IP:127.0.0.1"
    sign wrongname "/CN=db.corvalt.test/O=Corvalt Test" "DNS:db.corvalt.test"
    # A certificate that ran out long ago: "openssl ca" sets both dates.
    openssl req -newkey rsa:2048 -nodes -keyout expired.key -out expired.csr \
        -subj "/CN=127.0.0.1/O=Corvalt Test" -addext "subjectAltName=IP:127.0.0.1" 2>/dev/null
    : >ca.d/index.txt
    echo 1000 >ca.d/serial
    cat >ca.d/ca.cnf <<CNF
[ca]
default_ca = test
[test]
database = $certs/ca.d/index.txt
new_certs_dir = $certs/ca.d
serial = $certs/ca.d/serial
default_md = sha256
policy = anything
copy_extensions = copy
[anything]
commonName = supplied
organizationName = optional
CNF
    openssl ca -batch -config ca.d/ca.cnf -cert ca.pem -keyfile ca.key -in expired.csr -out expired.pem \
        -startdate 20200101000000Z -enddate 20201231000000Z -notext 2>/dev/null
    chmod 600 ./*.key
}

use_set() {
    cp "$certs/$1.pem" "$dir/live/server.pem"
    cp "$certs/$1.key" "$dir/live/server.key"
}

case $command in
start)
    tls=1
    [ "${3:-}" = --no-tls ] && tls=0
    make_certificates
    mkdir -p "$dir/run" "$dir/live"
    [ -f "$dir/live/server.pem" ] || use_set good
    if [ ! -d "$dir/data/mysql" ]; then
        "$(find_program mariadb-install-db)" --no-defaults --datadir="$dir/data" --user="$(id -un)" \
            --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1
        fresh=1
    fi
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    ssl=()
    [ $tls = 1 ] && ssl=(--ssl-ca="$certs/ca.pem" --ssl-cert="$dir/live/server.pem" --ssl-key="$dir/live/server.key")
    "$(find_program mariadbd)" --no-defaults --datadir="$dir/data" --socket="$socket" --pid-file="$dir/run/mysqld.pid" \
        --port="$port" --bind-address=127.0.0.1 --user="$(id -un)" --log-error="$dir/error.log" \
        --innodb-buffer-pool-size=32M --skip-name-resolve "${ssl[@]}" &
    for _ in $(seq 1 300); do
        client -e "select 1" >/dev/null 2>&1 && break
        sleep 0.1
    done
    client -e "select 1" >/dev/null
    # The set-up's anonymous accounts would take the tests' logins from this computer.
    [ "${fresh:-0}" = 1 ] && client -e "delete from mysql.global_priv where user=''; flush privileges"
    echo "$port"
    ;;
use)
    use_set "${3:?good, wrongname or expired}"
    client -e "flush ssl"
    ;;
stop)
    if [ -f "$dir/run/mysqld.pid" ]; then
        pid=$(cat "$dir/run/mysqld.pid")
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    fi
    ;;
*) echo "tls_server.sh: unknown command $command" >&2; exit 2 ;;
esac
