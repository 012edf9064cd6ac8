#!/usr/bin/env bash
# Installs what the register needs to build, test, package and run on Debian 12.
# Does nothing when every package is already there.
# Usage: install-deps.sh [build|rest|all] (default all). "build" is what compiling needs;
# "rest" is what the programs and the tests need beside it (servers, browsers, X, tools),
# which the test command installs while the code compiles.
set -euo pipefail
build_packages=(
    build-essential cmake ninja-build ccache pkg-config lld
    qt6-base-dev qt6-svg-dev qt6-httpserver-dev qt6-websockets-dev
    qcoro-qt6-dev qtkeychain-qt6-dev libsqlite3-dev libxkbcommon-dev
)
rest_packages=(
    libqt6sql6-sqlite libqt6sql6-psql postgresql libsecret-1-0
    qt6-translations-l10n qt6-l10n-tools fonts-dejavu-core fontconfig
    dbus gnome-keyring xvfb xauth xdotool imagemagick openssl curl poppler-utils
    at-spi2-core python3-gi
    chromium chromium-driver python3-selenium
    lintian desktop-file-utils appstream
)
case "${1:-all}" in
build) packages=("${build_packages[@]}") ;;
rest) packages=("${rest_packages[@]}") ;;
all) packages=("${build_packages[@]}" "${rest_packages[@]}") ;;
*)
    echo "usage: $0 [build|rest|all]" >&2
    exit 2
    ;;
esac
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
# Without dpkg's sync after each file it unpacks (the whole install on a fresh Debian root:
# 2 min 4 s instead of 2 min 30 s); a power cut during it would leave packages to reinstall.
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    -o Dpkg::Options::=--force-unsafe-io "${missing[@]}" >/dev/null
