#!/usr/bin/env bash
# The installed Corvalt, as a person gets it: installed into a scratch prefix, its files where
# the desktop looks for them and valid, the command-line programs run from there, and the
# program started as from the menu (on a display of its own, no script, a fresh data folder):
# it starts its private server, shows the login window, and stops the server when it ends.
#
#   check_install.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build=$2
app_id=org.corvalt.Corvalt

scratch=$(mktemp -d /tmp/corvalt-install.XXXXXX)
prefix=$scratch/usr
data=$scratch/data/corvalt
xvfb_pid= corvalt_pid=
cleanup() {
    [ -n "$corvalt_pid" ] && kill "$corvalt_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    CORVALT_HOME=$data "$source_dir/scripts/dbserver.sh" stop >/dev/null 2>&1 || true
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# A PNG's width and height, from its header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%d x %d", $3 * 256 + $4, $7 * 256 + $8 }'; }

cmake --install "$build" --prefix "$prefix" >/dev/null

# Every file in its place.
for f in bin/corvalt bin/corvalt-calc bin/corvalt-report bin/corvalt-backup bin/corvalt-ledger bin/corvalt-remind bin/corvalt-admin \
    lib/systemd/user/corvalt-remind.service lib/systemd/user/corvalt-remind.timer \
    libexec/corvalt/driversetup libexec/corvalt/Install/mysql-odbc-3.51-driver.ini libexec/corvalt/corvalt-dbserver \
    share/corvalt/schema.sql share/corvalt/odbc-driver.ini.in share/corvalt/manual/index.html \
    share/applications/$app_id.desktop share/metainfo/$app_id.metainfo.xml \
    share/doc/corvalt/copyright share/doc/corvalt/changelog.gz; do
    [ -f "$prefix/$f" ] || fail "$f is not installed"
done
for f in corvalt corvalt-calc corvalt-report corvalt-backup corvalt-ledger driversetup corvalt-dbserver corvalt-keyring; do
    [ -x "$prefix/bin/$f" ] || [ -x "$prefix/libexec/corvalt/$f" ] || fail "$f is not executable"
done
for size in 16 24 32 48 64 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x$size/apps/$app_id.png
    [ "$(png_size "$icon")" = "$size x $size" ] || fail "icon $size is $(png_size "$icon")"
done
for page in corvalt corvalt-calc corvalt-report corvalt-backup corvalt-ledger corvalt-remind corvalt-admin; do
    zcat "$prefix/share/man/man1/$page.1.gz" | grep -q "^\.TH ${page^^} 1 " || fail "man page $page"
done
# The manual's pictures are all there.
grep -o 'src="[^"]*"' "$prefix/share/corvalt/manual/index.html" | cut -d'"' -f2 | while read -r img; do
    [ -s "$prefix/share/corvalt/manual/$img" ] || fail "the manual's $img is missing"
done
grep -q 'href="manual.css"' "$prefix/share/corvalt/manual/index.html" && [ -f "$prefix/share/corvalt/manual/manual.css" ] \
    || fail "the manual's style sheet is missing"

desktop-file-validate "$prefix/share/applications/$app_id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net --explain "$prefix/share/metainfo/$app_id.metainfo.xml" || fail "appstreamcli validate"

# The command-line programs from the prefix.
out=$("$prefix/bin/corvalt-calc" --amount 10000 --date 2016-01-15 --term 3 --unit month --method 3 --rate 12 --json)
[[ $out == *'"interest_total":"300.00"'* && $out == *'"due":"2016-04-15"'* ]] || fail "corvalt-calc printed: $out"
"$prefix/bin/corvalt-report" --help | grep -q -- '--view' || fail "corvalt-report --help"
"$prefix/bin/corvalt-backup" --help >/dev/null 2>&1 || [ $? -eq 2 ] || fail "corvalt-backup --help"
"$prefix/bin/corvalt-ledger" --help | grep -- 'loan-add' >/dev/null || fail "corvalt-ledger --help"

# The program as started from the menu: only what the desktop's session gives it.
mkdir -p "$scratch/home" "$scratch/config" && mkdir -m 700 "$scratch/runtime"
exec 3>"$scratch/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
display=:$(head -1 "$scratch/display")
[ "$display" != : ] || fail "Xvfb did not start: $(cat "$scratch/xvfb.log")"
env -i HOME="$scratch/home" PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 DISPLAY="$display" \
    XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/runtime" \
    "$prefix/bin/corvalt" >"$scratch/corvalt.log" 2>&1 &
corvalt_pid=$!

# The login window shows once the server runs (a first start sets the data folder up).
found=
for _ in $(seq 1 1200); do
    kill -0 "$corvalt_pid" 2>/dev/null || fail "corvalt ended: $(cat "$scratch/corvalt.log")"
    if DISPLAY=$display xdotool search --onlyvisible --name '^用户登陆$' >/dev/null 2>&1; then found=1; break; fi
    sleep 0.1
done
[ -n "$found" ] || fail "no login window: $(cat "$scratch/corvalt.log")"
server_pid=$(cat "$data/run/mysqld.pid" 2>/dev/null) || fail "no server pid file in $data"
[ "$(cat "/proc/$server_pid/comm" 2>/dev/null)" = mariadbd ] || fail "no private server running"
[ "$(stat -c %a "$data/database.ini")" = 600 ] || fail "database.ini is readable by others"
grep -q "^socket=\"$data/run/mysqld.sock\"" "$data/database.ini" || fail "database.ini: $(cat "$data/database.ini")"

# The same process then reaches its server: a new name asks to be registered. (A connection
# tried before the server's settings existed once left the driver unfindable for good.)
login=$(DISPLAY=$display xdotool search --onlyvisible --name '^用户登陆$' | head -1)
DISPLAY=$display xdotool windowfocus --sync "$login" key ctrl+a type newcomer
DISPLAY=$display xdotool key Tab type pw123456
DISPLAY=$display xdotool key Return
asked=
for _ in $(seq 1 150); do
    if DISPLAY=$display xdotool search --onlyvisible --name '^注册$' >/dev/null 2>&1; then asked=1; break; fi
    sleep 0.1
done
[ -n "$asked" ] || fail "logging in did not reach the server: $(cat "$scratch/corvalt.log")"

# Ended as a session ends it: the server it started goes with it.
kill -TERM "$corvalt_pid"
status=0
wait "$corvalt_pid" || status=$?
corvalt_pid=
[ $status -eq 0 ] || fail "corvalt ended with $status: $(cat "$scratch/corvalt.log")"
for _ in $(seq 1 100); do [ "$(cat "/proc/$server_pid/comm" 2>/dev/null)" = mariadbd ] || break; sleep 0.1; done
[ "$(cat "/proc/$server_pid/comm" 2>/dev/null)" != mariadbd ] || fail "the private server still runs after the program ended"
echo "installed program checked"
