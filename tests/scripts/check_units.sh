#!/usr/bin/env bash
# The daily reminder's systemd user units as systemd itself reads them: the packaged ones (their
# program put at the built corvalt-remind) and the timer with a time a user set.
#   check_units.sh SOURCE_DIR CORVALT_REMIND
set -euo pipefail
source_dir=$1
program=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config
mkdir -m 700 "$XDG_RUNTIME_DIR"
units=$source_dir/packaging/systemd
sed "s#/usr/bin/corvalt-remind#$program#" "$units/corvalt-remind.service" >"$work/corvalt-remind.service"
cp "$units/corvalt-remind.timer" "$work/corvalt-remind.timer"
# --man=no: the manual page is installed with the package, not in a build tree.
systemd-analyze verify --user --man=no "$work/corvalt-remind.service" "$work/corvalt-remind.timer"
# A time the user set replaces the unit's own (as the program's drop-in does).
sed -i 's/^OnCalendar=.*/OnCalendar=*-*-* 07:30:00/' "$work/corvalt-remind.timer"
systemd-analyze verify --user --man=no "$work/corvalt-remind.service" "$work/corvalt-remind.timer"
next=$(systemd-analyze calendar '*-*-* 07:30:00' | awk -F': ' '/Normalized form/ { print $2 }')
[ "$next" = "*-*-* 07:30:00" ] || { echo "check_units: the drop-in's time reads as '$next'" >&2; exit 1; }
# Units that systemd refuses are caught: a timer without a time.
sed -i 's/^OnCalendar=.*/OnCalendar=no time at all/' "$work/corvalt-remind.timer"
if systemd-analyze verify --user --man=no "$work/corvalt-remind.service" "$work/corvalt-remind.timer" 2>/dev/null; then
    echo "check_units: a broken timer passed" >&2
    exit 1
fi
echo "check_units: the units pass systemd-analyze verify"
