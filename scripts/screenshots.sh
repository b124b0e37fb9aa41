#!/usr/bin/env bash
# Makes the pictures the package carries again: the program icon in the icon theme's sizes
# (packaging/icons), and screenshots of the real windows on a made-up ledger for the user's
# manual (packaging/manual/images; the AppStream metainfo shows three of them).
# The windows run on a virtual display (Xvfb) against a scratch private server of their own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVALT_BUILD_DIR:-$root/build}
"$root/scripts/deps.sh"
"$root/scripts/build.sh" corvalt-screenshots

scratch=$(mktemp -d)
export CORVALT_HOME=$scratch/home CORVALT_DB_FAST=1
trap '"$root/scripts/dbserver.sh" stop >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT
"$root/scripts/dbserver.sh" start >/dev/null
export CORVALT_DB_CONFIG=$CORVALT_HOME/database.ini
export XDG_DATA_HOME=$scratch/data XDG_CONFIG_HOME=$scratch/config LC_ALL=C.UTF-8
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1280x800x24" "$build/packaging/corvalt-screenshots" --user 张三 --today 2016-11-17 \
    --manual "$root/packaging/manual/images" --icons "$root/packaging/icons"
