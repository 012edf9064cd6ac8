#!/usr/bin/env bash
# Installs what the register needs to build, test, package and run on Debian 12.
# Does nothing when every package is already there.
set -euo pipefail
packages=(
    build-essential cmake ninja-build ccache pkg-config lld
    qt6-base-dev qt6-svg-dev libqt6sql6-sqlite libqt6sql6-psql postgresql
    qt6-httpserver-dev qt6-websockets-dev
    qcoro-qt6-dev qtkeychain-qt6-dev libsecret-1-0 libsqlite3-dev
    qt6-translations-l10n qt6-l10n-tools libxkbcommon-dev fonts-dejavu-core fontconfig
    dbus gnome-keyring xvfb xauth xdotool imagemagick openssl curl poppler-utils
    at-spi2-core python3-gi
    chromium chromium-driver python3-selenium
    lintian desktop-file-utils appstream
)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi
echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
