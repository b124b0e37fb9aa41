#!/usr/bin/env bash
# Kills the database server in the middle of every action that writes more than one row and
# checks that nothing was lost or half-written (see the README). Runs on a throw-away server of
# its own under the build folder, always durable (never the tests' fast mode).
#
#   scripts/faults.sh [--runs N] [--json FILE] [--only REGEX]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVALT_BUILD_DIR:-$root/build}
runs=20
json=
only=
while [ $# -gt 0 ]; do
    case $1 in
        --runs) runs=${2:?--runs needs a number}; shift 2 ;;
        --json) json=${2:?--json needs a file}; shift 2 ;;
        --only) only=${2:?--only needs a regular expression}; shift 2 ;;
        *) echo "usage: $0 [--runs N] [--json FILE] [--only REGEX]" >&2; exit 2 ;;
    esac
done
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "--runs takes a whole number above 0" >&2; exit 2; }
"$root/scripts/deps.sh"
"$root/scripts/build.sh" corvalt-faults
home=$build/faults-home
# The harness stops its server at the end; one that an interrupted run left behind goes first.
CORVALT_HOME=$home "$root/scripts/dbserver.sh" stop
unset CORVALT_DB_FAST
args=(--runs "$runs" --home "$home")
[ -n "$json" ] && args+=(--json "$json")
[ -n "$only" ] && args+=(--only "$only")
LC_ALL=C.UTF-8 "$build/tests/corvalt-faults" "${args[@]}"
