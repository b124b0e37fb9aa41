#!/usr/bin/env bash
# A three-node MariaDB Galera cluster on this computer's loopback address, for the tests and
# for trying a shared ledger that no single server holds alone:
#
#   scripts/cluster.sh start  [--dir DIR] [--base-port N]
#   scripts/cluster.sh stop   [--dir DIR]
#   scripts/cluster.sh status [--dir DIR]
#
# DIR (default ${CORVALT_HOME:-~/.local/share/corvalt}/cluster) holds each node's data folder
# (node1, node2, node3), the certificates the nodes show their clients (certs/ca.pem is the
# authority to give Corvalt's 连接设置) and the ports chosen at the first start. Node K listens
# for clients on 127.0.0.1 port N+K-1 (N: 33071 unless --base-port says otherwise), for the
# other nodes on N+1000+K-1 and for their catch-up on N+1100+K-1. Each node's root account
# is reached through its socket (DIR/nodeK/run/mysqld.sock) only; make the ledgers' accounts
# with corvalt-admin --host 127.0.0.1:N.
#
# The first start makes node 1's data folder, starts it as a new cluster, stops it and copies
# the folder to nodes 2 and 3, so that they join without a full state transfer. Later starts
# begin with the node that stopped last (or, after a crash of all three, the one furthest on).
# Needs the Debian packages mariadb-server-core, mariadb-client-core, galera-4 and openssl.
set -euo pipefail
command=${1:-status}
shift || true
dir=${CORVALT_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/corvalt}/cluster
base_port=
while [ $# -gt 0 ]; do
    case $1 in
    --dir) dir=${2:?--dir needs a folder}; shift 2 ;;
    --base-port) base_port=${2:?--base-port needs a number}; shift 2 ;;
    -h | --help) sed -n '2,22p' "$0"; exit 0 ;;
    *) echo "cluster.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
[ -z "$base_port" ] || [[ $base_port =~ ^[0-9]+$ && $base_port -ge 1024 && $base_port -le 60000 ]] || {
    echo "cluster.sh: --base-port must be a number from 1024 to 60000" >&2
    exit 2
}

find_program() {
    command -v "$1" 2>/dev/null && return 0
    for d in /usr/sbin /usr/bin; do [ -x "$d/$1" ] && { echo "$d/$1"; return 0; }; done
    echo "cluster.sh: $1 is not installed (Debian package $2)" >&2
    exit 3
}
provider=/usr/lib/galera/libgalera_smm.so
[ -f "$provider" ] || { echo "cluster.sh: Galera is not installed (Debian package galera-4)" >&2; exit 3; }
mariadbd=$(find_program mariadbd mariadb-server-core)
client_program=$(find_program mariadb mariadb-client-core)

mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
ports_file=$dir/ports
if [ -f "$ports_file" ]; then
    saved=$(cat "$ports_file")
    [ -z "$base_port" ] || [ "$base_port" = "$saved" ] || {
        echo "cluster.sh: this cluster uses base port $saved" >&2
        exit 2
    }
    base_port=$saved
fi
base_port=${base_port:-33071}

node_dir() { echo "$dir/node$1"; }
client_port() { echo $((base_port + $1 - 1)); }
group_port() { echo $((base_port + 1000 + $1 - 1)); }
ist_port() { echo $((base_port + 1100 + $1 - 1)); }
socket() { echo "$(node_dir "$1")/run/mysqld.sock"; }
client() { local n=$1; shift; "$client_program" --no-defaults --protocol=socket --socket="$(socket "$n")" -uroot "$@"; }
pid_of() {
    local f
    f="$(node_dir "$1")/run/mysqld.pid"
    [ -f "$f" ] || return 1
    local pid
    pid=$(cat "$f")
    kill -0 "$pid" 2>/dev/null && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = mariadbd ] && echo "$pid"
}
status_of() { client "$1" -N -B -e "show status like '$2'" 2>/dev/null | cut -f2; }

make_certificates() {
    local c=$dir/certs
    [ -f "$c/server.pem" ] && return 0
    mkdir -p "$c"
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$c/ca.key" -out "$c/ca.pem" -days 3650 \
        -subj "/CN=Corvalt cluster CA" 2>/dev/null
    openssl req -newkey rsa:2048 -nodes -keyout "$c/server.key" -out "$c/server.csr" \
        -subj "/CN=127.0.0.1/O=Corvalt cluster" 2>/dev/null
    printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\n' >"$c/server.ext"
    openssl x509 -req -in "$c/server.csr" -CA "$c/ca.pem" -CAkey "$c/ca.key" -CAcreateserial \
        -out "$c/server.pem" -days 3650 -extfile "$c/server.ext" 2>/dev/null
    chmod 600 "$c"/*.key
}

# The donor's side of a state transfer by incremental replay (IST): Galera replays what the
# joining node missed, and this tells the joiner where its own state ends, through the joiner's
# socket (every node's root account is reached through its socket only). A full copy (a node
# too far behind for the donor's cache, or one without data) is not done: cluster.sh copies the
# data folders itself at the first start.
write_transfer_script() {
    mkdir -p "$dir/bin"
    cat >"$dir/bin/wsrep_sst_mysqldump" <<SCRIPT
#!/usr/bin/env bash
set -euo pipefail
port= gtid= bypass=0
while [ \$# -gt 0 ]; do
    case \$1 in
    --port) port=\$2; shift 2 ;;
    --gtid) gtid=\${2%%,*}; shift 2 ;;
    --bypass) bypass=1; shift ;;
    --mysqld-args) break ;;
    *) shift ;;
    esac
done
if [ \$bypass != 1 ]; then
    echo "corvalt cluster: a full state transfer is not supported; copy a stopped node's data folder" >&2
    exit 1
fi
node=\$((port - $base_port + 1))
"$client_program" --no-defaults --protocol=socket --socket="$dir/node\$node/run/mysqld.sock" -uroot \\
    -e "SET GLOBAL wsrep_start_position='\$gtid'"
SCRIPT
    chmod 755 "$dir/bin/wsrep_sst_mysqldump"
}

# A node that was killed does not know where its state ends (seqno -1): InnoDB does, and the
# server says so when asked to recover. Prints the position, or nothing when it is known.
recovered_position() {
    local d state log
    d=$(node_dir "$1")
    state=$d/data/grastate.dat
    [ -f "$state" ] && grep -q '^seqno: *-1' "$state" || return 0
    log=$d/recover.log
    "$mariadbd" --no-defaults --datadir="$d/data" --user="$(id -un)" --skip-networking \
        --socket="$d/run/recover.sock" --pid-file="$d/run/recover.pid" --log-error="$log" \
        --innodb-buffer-pool-size=64M --wsrep-on=ON --wsrep-provider="$provider" --wsrep-sst-method=mysqldump \
        --wsrep-cluster-address=gcomm:// --binlog-format=ROW --wsrep-recover >/dev/null 2>&1 || true
    sed -n 's/.*WSREP: Recovered position: *\([^ ]*\).*/\1/p' "$log" | tail -1
}

start_node() { # node, [--wsrep-new-cluster]
    local n=$1 d position
    d=$(node_dir "$n")
    mkdir -p "$d/run"
    pid_of "$n" >/dev/null && return 0
    rm -f "$d/run/mysqld.pid" # a killed node's
    position=$(recovered_position "$n")
    if [ -n "$position" ]; then
        # Galera reads the node's position from its saved state: the recovered one goes there.
        sed -i -e "s/^uuid: .*/uuid:    ${position%%:*}/" -e "s/^seqno: .*/seqno:   ${position##*:}/" \
            "$d/data/grastate.dat"
    fi
    local members="gcomm://127.0.0.1:$(group_port 1),127.0.0.1:$(group_port 2),127.0.0.1:$(group_port 3)"
    PATH="$dir/bin:$PATH" "$mariadbd" --no-defaults --datadir="$d/data" --socket="$(socket "$n")" --pid-file="$d/run/mysqld.pid" \
        --port="$(client_port "$n")" --bind-address=127.0.0.1 --user="$(id -un)" --log-error="$d/error.log" \
        --innodb-buffer-pool-size=64M --skip-name-resolve \
        --ssl-ca="$dir/certs/ca.pem" --ssl-cert="$dir/certs/server.pem" --ssl-key="$dir/certs/server.key" \
        --binlog-format=ROW --default-storage-engine=InnoDB --innodb-autoinc-lock-mode=2 \
        --wsrep-on=ON --wsrep-provider="$provider" --wsrep-cluster-name=corvalt \
        --wsrep-cluster-address="$members" --wsrep-node-name="node$n" \
        --wsrep-node-address="127.0.0.1:$(group_port "$n")" \
        --wsrep-provider-options="gmcast.listen_addr=tcp://127.0.0.1:$(group_port "$n");ist.recv_addr=127.0.0.1:$(ist_port "$n");gcache.size=256M;gcache.recover=yes" \
        --wsrep-sst-method=mysqldump "${@:2}" >/dev/null 2>&1 &
}

wait_synced() { # node
    for _ in $(seq 1 600); do
        [ "$(status_of "$1" wsrep_local_state_comment)" = Synced ] && return 0
        # A node whose process is gone will not join.
        [ -f "$(node_dir "$1")/run/mysqld.pid" ] && ! pid_of "$1" >/dev/null && break
        sleep 0.1
    done
    echo "cluster.sh: node $1 did not join (see $(node_dir "$1")/error.log)" >&2
    return 1
}

stop_node() {
    local pid
    pid=$(pid_of "$1") || return 0
    kill "$pid"
    for _ in $(seq 1 600); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
    echo "cluster.sh: node $1 did not stop" >&2
    return 1
}

first_start() {
    local d1
    d1=$(node_dir 1)
    mkdir -p "$d1"
    "$(find_program mariadb-install-db mariadb-server-core)" --no-defaults --datadir="$d1/data" --user="$(id -un)" \
        --auth-root-authentication-method=normal --skip-test-db >"$d1/install.log" 2>&1
    start_node 1 --wsrep-new-cluster
    wait_synced 1
    # The set-up's anonymous accounts would take the logins of this computer's other users, and
    # its root accounts at the loopback addresses have no password: root stays at the socket.
    client 1 -e "delete from mysql.global_priv where user='' or (user='root' and host<>'localhost'); flush privileges"
    stop_node 1
    for n in 2 3; do
        rm -rf "$(node_dir "$n")"
        mkdir -p "$(node_dir "$n")"
        cp -a "$d1/data" "$(node_dir "$n")/data"
    done
    echo "$base_port" >"$ports_file"
}

# The node to start the cluster from: the one that stopped last, else the one furthest on.
bootstrap_node() {
    local best=1 best_seq=-2 n state seq
    for n in 1 2 3; do
        state=$(node_dir "$n")/data/grastate.dat
        [ -f "$state" ] || continue
        if grep -q '^safe_to_bootstrap: *1' "$state"; then
            echo "$n"
            return
        fi
        seq=$(sed -n 's/^seqno: *//p' "$state")
        [ "${seq:--1}" -gt "$best_seq" ] && { best=$n; best_seq=${seq:--1}; }
    done
    sed -i 's/^safe_to_bootstrap: *0/safe_to_bootstrap: 1/' "$(node_dir "$best")/data/grastate.dat"
    echo "$best"
}

case $command in
start)
    make_certificates
    write_transfer_script
    [ -d "$(node_dir 1)/data/mysql" ] || first_start
    if ! pid_of 1 >/dev/null && ! pid_of 2 >/dev/null && ! pid_of 3 >/dev/null; then
        first=$(bootstrap_node)
        start_node "$first" --wsrep-new-cluster
        wait_synced "$first"
    fi
    for n in 1 2 3; do start_node "$n"; done
    for n in 1 2 3; do wait_synced "$n"; done
    echo "Cluster running: 127.0.0.1:$(client_port 1), 127.0.0.1:$(client_port 2), 127.0.0.1:$(client_port 3)" \
        "(certificate authority: $dir/certs/ca.pem)"
    ;;
stop)
    for n in 3 2 1; do stop_node "$n"; done
    ;;
status)
    for n in 1 2 3; do
        if pid_of "$n" >/dev/null; then
            echo "node $n (127.0.0.1:$(client_port "$n")): $(status_of "$n" wsrep_local_state_comment)," \
                "cluster of $(status_of "$n" wsrep_cluster_size)"
        else
            echo "node $n (127.0.0.1:$(client_port "$n")): stopped"
        fi
    done
    ;;
*) echo "cluster.sh: start, stop or status" >&2; exit 2 ;;
esac
