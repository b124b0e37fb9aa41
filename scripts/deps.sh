#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Corvalt need.
# Does nothing when everything is already there, so a second run costs a second. A user other
# than root installs through sudo; without it, the script names the packages and stops.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev qt6-qpa-plugins
    qtkeychain-qt6-dev libsodium-dev libquazip1-qt6-dev libreoffice-calc-nogui
    mariadb-server-core mariadb-client-core mariadb-client zlib1g-dev unixodbc unixodbc-dev odbc-mariadb
    qt6-translations-l10n xvfb xauth fonts-noto-cjk
    dpkg-dev lintian desktop-file-utils appstream xdotool
    dbus-daemon systemd python3-icalendar galera-4
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    # sudo -v asks for the password when it needs one, and fails when sudo may not be used.
    if ! command -v sudo >/dev/null 2>&1 || ! sudo -v; then
        cat >&2 <<EOF
Corvalt needs Debian packages that are not installed: ${missing[*]}
Installing them needs root, and sudo is not available to you. As root, run:

    apt-get update && apt-get install -y --no-install-recommends ${missing[*]}

then run this command again.
EOF
        exit 1
    fi
    sudo_cmd=(sudo)
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
