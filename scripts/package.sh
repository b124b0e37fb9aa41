#!/usr/bin/env bash
# Builds the Debian package of Corvalt: installs what is missing, builds the installed programs,
# and has CPack make build/package/corvalt_<version>_<arch>.deb from the install (with the
# libraries' packages found by dpkg-shlibdeps). Prints the package's path.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVALT_BUILD_DIR:-$root/build}
"$root/scripts/deps.sh"
"$root/scripts/build.sh" corvalt corvalt-calc corvalt-report corvalt-backup driversetup corvalt-docs
(cd "$build" && cpack --config CPackConfig.cmake >"$build/cpack.log" 2>&1) || { cat "$build/cpack.log" >&2; exit 1; }
ls -t "$build"/package/corvalt_*.deb | head -1
