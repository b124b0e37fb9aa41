#!/usr/bin/env bash
# The benchmark: fills the ledger of the user "bench" on the private server with a made-up
# investor's ledger (once per size), then times each view, the loan window's preview and the
# row actions next to a baseline on the same server, and prints one table and a JSON file.
#
#   scripts/bench.sh [--scale K ...] [--runs N] [--json FILE] [--actions] [--no-build]
#
# --scale may be given several times (default: 1 2 4); every figure is the median of --runs
# runs (default 5), each run pairing the figure with its baseline. --actions times only the
# row actions and the loan save (no views, no preview, no memory figures).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVALT_BUILD_DIR:-$root/build}
scales=()
runs=5
json=
do_build=1
actions_only=0
while [ $# -gt 0 ]; do
    case $1 in
    --scale) scales+=("${2:?--scale needs a number}"); shift 2 ;;
    --runs) runs=${2:?--runs needs a number}; shift 2 ;;
    --json) json=${2:?--json needs a file}; shift 2 ;;
    --no-build) do_build=0; shift ;;
    --actions) actions_only=1; shift ;;
    -h | --help) sed -n '2,10p' "$0"; exit 0 ;;
    *) echo "bench.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
[ ${#scales[@]} -gt 0 ] || scales=(1 2 4)
for s in "${scales[@]}"; do
    [[ $s =~ ^[0-9]+(\.[0-9]+)?$ ]] || { echo "bench.sh: --scale must be a number: $s" >&2; exit 2; }
done
[[ $runs =~ ^[1-9][0-9]?$ ]] || { echo "bench.sh: --runs must be 1 to 99" >&2; exit 2; }

if [ $do_build = 1 ]; then
    "$root/scripts/deps.sh"
    "$root/scripts/build.sh" corvalt-report corvalt-bench
fi
"$root/scripts/dbserver.sh" start >/dev/null
home=${CORVALT_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/corvalt}
export CORVALT_DB_CONFIG=${CORVALT_DB_CONFIG:-$home/database.ini}
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
user=bench
report=$build/src/corvalt-report
benchprog=$build/bench/corvalt-bench
today=$(date +%F)
next_month=$(date -d "$(date +%Y-%m-01) +1 month" +%F)
year=${today%%-*}
# The account the program uses, from its settings file (written by dbserver.sh as quoted INI
# values: backslash and double quote escaped, a leading @ doubled).
setting() {
    local v
    v=$(grep -m1 -E "^$1=" "$CORVALT_DB_CONFIG") || return 1
    v=${v#*=}
    if [[ $v == \"*\" ]]; then
        v=${v:1:${#v}-2}
        [[ $v == @@* ]] && v=${v:1}
        v=$(printf '%s' "$v" | sed -e 's/\\\(.\)/\1/g')
    fi
    printf '%s' "$v"
}
db_user=$(setting uid)
db_password=$(setting pwd)
mariadb_client() {
    MYSQL_PWD=$db_password mariadb --no-defaults --protocol=socket \
        --socket="$home/run/mysqld.sock" -u"$db_user" --default-character-set=utf8mb4 \
        --quick --batch "$user" "$@"
}

now_ns() { date +%s%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ms_since() { echo "$(( ($(now_ns) - $1) / 1000 ))" | awk '{ printf "%.1f", $1 / 1000 }'; }

# The statements each view runs, for the client's raw fetch of the same rows.
platform_names="select 平台名称 from ptsz order by ryid;"
overview_groups="select 是否还款, year(到期时间), month(到期时间), count(*), sum(本金), sum(利息), sum(待收)
    from dsmx group by 是否还款, year(到期时间), month(到期时间); select sum(可用余额) from ptsz;"
platform_statuses="select p.平台名称, z.状态, z.日期 from ptsz p left join ptzt z on z.ztid=(select y.ztid from ptzt y
    where y.ryid=p.ryid order by y.日期 desc, y.ztid desc limit 1);"
overview_rows="select gjid, 平台名称, 到期时间, 待收, 本金, 利息, 期号, 还款方式, jgid from dsmx where 是否还款='否'"
overview_order="order by 到期时间 asc, gjid asc;"
declare -A sql=(
    [overview-month]="$platform_names $overview_rows and 到期时间 < '$next_month' $overview_order $overview_groups"
    [overview-all]="$platform_names $overview_rows $overview_order $overview_groups"
    [loans]="$platform_names select JLID, 平台名称, 借出金额, 待收利息, 已收本金, 已收利息, 借出期限, 固定还款日, 借出日期,
        到期日期, 利率, 管理费, 还款方式, 坏账本金, 提前还款日 from jcxq order by JLID;"
    [stats]="$platform_names select min(平台名称), sum(借出金额), sum(待收利息), sum(已收本金), sum(已收利息), sum(奖励金额),
        sum(利率), count(*) from jcxq group by cast(平台名称 as binary); select 平台名称, 可用余额 from ptsz order by ryid;"
    [monthly]="select month(到期时间), sum(利息) from dsmx where 是否还款 in ('是', '奖') and year(到期时间)=$year
        group by month(到期时间); select month(时间), 类别, sum(金额) from srtj where year(时间)=$year
        group by month(时间), 类别; select * from kyye where id=$year;"
    [overdue]="select min(平台名称), 到期时间, count(*), sum(本金), sum(待收) from dsmx where 是否还款='否'
        and 到期时间<'$today' group by cast(平台名称 as binary), 到期时间;"
    [returns]="select JLID, 平台名称, 借出日期, 借出金额, 已收本金, 利率, 到期日期, 坏账本金, 已回收 from jcxq order by JLID;
        select jgid, 到期时间, 待收, 是否还款, 期号 from dsmx where 是否还款 not in ('转', '提', '核') order by gjid;
        select m.jgid, h.日期, m.金额 from hsmx m join hsjl h on h.hsid=m.hsid order by h.日期, m.hmid;
        select 平台名称, 预期回收率 from ptsz; $platform_statuses"
    [recovery]="select min(平台名称), sum(坏账本金), sum(已回收) from jcxq where 坏账本金<>0 or 已回收<>0
        group by cast(平台名称 as binary) order by min(JLID); select min(j.平台名称), h.hsid, h.日期, sum(m.金额)
        from hsmx m join hsjl h on h.hsid=m.hsid join jcxq j on j.JLID=m.jgid
        group by cast(j.平台名称 as binary), h.hsid, h.日期; $platform_names $platform_statuses"
)
declare -A report_args=(
    [overview-month]="--view overview" [overview-all]="--view overview --all" [loans]="--view loans"
    [stats]="--view stats" [monthly]="--view monthly" [overdue]="--view overdue" [returns]="--view returns"
    [recovery]="--view recovery"
)
views=(overview-month overview-all loans stats monthly overdue returns recovery)
[ $actions_only = 0 ] || views=()

results=()  # "scale|what|ms|baseline|baseline_ms|ratio"
declare -A peak=()
add() {
    results+=("$1|$2|$3|$4|$5|$6")
    if [ -n "$4" ]; then
        printf '%6s  %-24s %10s ms  %-12s %10s ms  %6s\n' "$1" "$2" "$3" "$4" "$5" "$6"
    else
        printf '%6s  %-24s %10s ms\n' "$1" "$2" "$3"
    fi
}

# A figure next to its baseline, pair by pair: prints "median_ms median_baseline_ms median_ratio".
pairs() {
    local a=$1 b=$2 i t ta tb
    local -a as=() bs=() rs=()
    for ((i = 0; i < runs; i++)); do
        ta=$(eval "$a") || return 1
        t=$(now_ns)
        mariadb_client -e "$b" >/dev/null || return 1
        tb=$(ms_since "$t")
        as+=("$ta"); bs+=("$tb"); rs+=("$(awk -v x="$ta" -v y="$tb" 'BEGIN { printf "%.2f", x / y }')")
    done
    [ -n "$ta" ] || return 1
    echo "$(printf '%s\n' "${as[@]}" | median) $(printf '%s\n' "${bs[@]}" | median) $(printf '%s\n' "${rs[@]}" | median)"
}
# Whole-process time of corvalt-report in ms.
time_report() { local t; t=$(now_ns); "$report" --user "$user" --today "$today" --json "$@" >/dev/null || return 1; ms_since "$t"; }
# In-process time of a view window (opened, filled, drawn) in ms; its peak memory is kept.
time_window() {
    local out
    out=$("$benchprog" window "$1" --user "$user" --today "$today") || return 1
    echo "$out" | awk '$1 == "peak_rss_mb" { print $2 }' >"$tmp/rss-$1"
    echo "$out" | awk -v v="$1" '$1 == v { print $2 }'
}
# In-process time of 借出明细's read step alone (connect, statement, rows into the list's cells).
time_read_loans() {
    "$benchprog" read-loans --user "$user" --today "$today" --runs 1 | awk '$1 == "read-loans" { print $2 }'
}
# The driver's floor: the raw fetch's statements through our ODBC layer in a bare process, in ms.
time_floor() { "$benchprog" floor --user "$user" --sql "$1" | awk '$1 == "floor" { print $2 }'; }
# Peak memory of a whole corvalt-report process in MB.
report_rss() { /usr/bin/time -f %M -o "$tmp/rss" "$report" --user "$user" --today "$today" --json "$@" >/dev/null; awk '{ printf "%.1f", $1 / 1024 }' "$tmp/rss"; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Qt wants a private runtime folder; a login without one (root in a container) gets one here.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR=$tmp/runtime
    mkdir -m 700 "$XDG_RUNTIME_DIR"
fi
machine="$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) cores, $(awk '/MemTotal/ { printf "%.0f GB", $2 / 1048576 }' /proc/meminfo), $(uname -sr)"
echo "machine: $machine"
printf '%6s  %-24s %13s  %-12s %13s  %6s\n' scale what time baseline time ratio
for scale in "${scales[@]}"; do
    # Generated once per size and day: the ledger is built around today.
    marker=$home/bench-ledger
    if [ "$(cat "$marker" 2>/dev/null)" != "$scale $today" ]; then
        rm -f "$marker"
        "$benchprog" generate --user "$user" --scale "$scale" --today "$today" >"$tmp/generated"
        echo "ledger: $(cat "$tmp/generated")" >&2
        echo "$scale $today" >"$marker"
    fi
    for v in "${views[@]}"; do
        # shellcheck disable=SC2086
        out=$(pairs "time_report ${report_args[$v]}" "${sql[$v]}") || { echo "bench.sh: $v failed" >&2; exit 1; }
        read -r ms base ratio <<<"$out"
        add "$scale" "report-$v" "$ms" "raw fetch" "$base" "$ratio"
        out=$(pairs "time_floor \"\${sql[$v]}\"" "${sql[$v]}") || { echo "bench.sh: floor $v failed" >&2; exit 1; }
        read -r ms base ratio <<<"$out"
        add "$scale" "floor-$v" "$ms" "raw fetch" "$base" "$ratio"
        out=$(pairs "time_window $v" "${sql[$v]}") || { echo "bench.sh: window $v failed" >&2; exit 1; }
        read -r ms base ratio <<<"$out"
        add "$scale" "window-$v" "$ms" "raw fetch" "$base" "$ratio"
        peak[window-$v@$scale]=$(cat "$tmp/rss-$v")
        # shellcheck disable=SC2086
        peak[report-$v@$scale]=$(report_rss ${report_args[$v]})
    done
    if [ $actions_only = 0 ]; then
        out=$(pairs time_read_loans "${sql[loans]}") || { echo "bench.sh: read-loans failed" >&2; exit 1; }
        read -r ms base ratio <<<"$out"
        add "$scale" read-loans "$ms" "raw fetch" "$base" "$ratio"
        "$benchprog" preview --user "$user" --today "$today" >"$tmp/preview"
        add "$scale" preview-60-months "$(awk '$1 == "preview-60-months" { print $2 }' "$tmp/preview")" "" "" ""
        add "$scale" preview-1825-days "$(awk '$1 == "preview-1825-days" { print $2 }' "$tmp/preview")" "" "" ""
    fi
    "$benchprog" actions --user "$user" --today "$today" --runs "$runs" >"$tmp/actions"
    bare=$(awk '$1 == "bare-insert" { print $2 }' "$tmp/actions")
    for a in receipt transfer saveloan-60; do
        ms=$(awk -v a=$a '$1 == a { print $2 }' "$tmp/actions")
        add "$scale" "$a" "$ms" "bare insert" "$bare" "$(awk -v x="$ms" -v y="$bare" 'BEGIN { printf "%.2f", x / y }')"
    done
done
[ ${#peak[@]} = 0 ] || echo "peak resident memory (MB):"
for k in $(printf '%s\n' "${!peak[@]}" | sort); do printf '  %-32s %8s\n' "$k" "${peak[$k]}"; done

if [ -n "$json" ]; then
    {
        printf '{"machine": "%s", "runs": [' "$machine"
        sep=
        for r in "${results[@]}"; do
            IFS='|' read -r s w ms b bms ratio <<<"$r"
            num() { [ -n "$1" ] && echo "$1" || echo null; }
            str() { [ -n "$1" ] && echo "\"$1\"" || echo null; }
            printf '%s{"scale": %s, "what": "%s", "ms": %s, "baseline": %s, "baseline_ms": %s, "ratio": %s}' \
                "$sep" "$s" "$w" "$(num "$ms")" "$(str "$b")" "$(num "$bms")" "$(num "$ratio")"
            sep=", "
        done
        printf '], "peak_rss_mb": {'
        sep=
        for k in $(printf '%s\n' "${!peak[@]}" | sort); do printf '%s"%s": %s' "$sep" "$k" "${peak[$k]:-null}"; sep=", "; done
        printf '}}\n'
    } >"$json"
fi
