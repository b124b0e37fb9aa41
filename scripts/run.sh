#!/usr/bin/env bash
# Sets up everything Corvalt needs and starts it on the private default database:
# installs missing packages, builds, starts the private MariaDB server, runs the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" corvalt corvalt-calc corvalt-report corvalt-backup corvalt-ledger driversetup
"$root/scripts/dbserver.sh" start
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "Corvalt is a desktop program and needs a display: none was found (DISPLAY is not set)." >&2
    echo "Start it from a graphical session, or under Xvfb: xvfb-run -a $0" >&2
    exit 1
fi
exec "${CORVALT_BUILD_DIR:-$root/build}/src/corvalt" "$@"
