#!/usr/bin/env bash
# The Debian package: made by CPack from the build, its control fields and contents checked,
# and lintian with no errors.
#
#   check_deb.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
build=$2
scratch=$(mktemp -d /tmp/corvalt-deb.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack --config CPackConfig.cmake -B "$scratch" >"$scratch/cpack.log" 2>&1) \
    || fail "cpack: $(cat "$scratch/cpack.log")"
deb=$(ls "$scratch"/corvalt_*.deb)

# What it needs at run time: the libraries it links (from dpkg-shlibdeps) and the programs it runs.
depends=$(dpkg-deb -f "$deb" Depends)
for p in mariadb-server-core mariadb-client odbc-mariadb unixodbc qt6-qpa-plugins libqt6widgets6 libqt6charts6 \
    libquazip1-qt6 libodbc2 libsodium23; do
    [[ ", $depends," == *", $p"* ]] || fail "Depends lacks $p: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = corvalt ] || fail "package name"

# The contents: what a person's desktop needs, under /usr, stripped programs, nothing of the build.
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' >"$scratch/contents"
for f in /usr/bin/corvalt /usr/bin/corvalt-calc /usr/bin/corvalt-report /usr/bin/corvalt-backup /usr/bin/corvalt-ledger \
    /usr/libexec/corvalt/driversetup /usr/libexec/corvalt/corvalt-dbserver /usr/libexec/corvalt/corvalt-keyring /usr/share/corvalt/schema.sql \
    /usr/share/corvalt/manual/index.html /usr/share/corvalt/manual/images/overview.png \
    /usr/share/applications/org.corvalt.Corvalt.desktop /usr/share/metainfo/org.corvalt.Corvalt.metainfo.xml \
    /usr/share/icons/hicolor/48x48/apps/org.corvalt.Corvalt.png /usr/share/man/man1/corvalt-report.1.gz /usr/share/man/man1/corvalt-ledger.1.gz \
    /usr/bin/corvalt-remind /usr/share/man/man1/corvalt-remind.1.gz /usr/lib/systemd/user/corvalt-remind.timer \
    /usr/lib/systemd/user/corvalt-remind.service /usr/bin/corvalt-admin /usr/share/man/man1/corvalt-admin.1.gz \
    /usr/share/doc/corvalt/copyright /usr/share/doc/corvalt/changelog.gz; do
    grep -qxF "$f" "$scratch/contents" || fail "the package lacks $f"
done
outside=$(grep -v '^/usr/\?' "$scratch/contents" | grep -v '^/$' || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"
! grep -E 'corvalt-bench|corvalt-screenshots|/tst_|CMakeFiles|\.a$|/include/' "$scratch/contents" \
    || fail "build files in the package"
dpkg-deb -x "$deb" "$scratch/root"
for program in bin/corvalt bin/corvalt-calc bin/corvalt-report bin/corvalt-backup bin/corvalt-ledger bin/corvalt-remind bin/corvalt-admin libexec/corvalt/driversetup libexec/corvalt/corvalt-keyring; do
    readelf -S "$scratch/root/usr/$program" | grep -q '\.debug_info' && fail "$program is not stripped"
done

# lintian: errors fail the test; the warnings it gives are printed.
lintian --tag-display-limit 0 "$deb" >"$scratch/lintian" 2>&1 || true
cat "$scratch/lintian"
! grep -q '^E: ' "$scratch/lintian" || fail "lintian reports errors"
echo "package checked: $(basename "$deb")"
