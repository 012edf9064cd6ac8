#!/usr/bin/env bash
# Builds the two Linux packages from a build folder and installs them for real into a
# throw-away root: an overlay over this machine's own root, in a mount namespace of its
# own, whose changes are dropped at the end. Then checks that:
#  - lintian finds no error in either package;
#  - the systemd unit, the desktop entry and the AppStream data are valid, and each
#    screenshot the AppStream data names is one of docs/screenshots;
#  - the installed register starts on Xvfb with no data of its own, so on its sign-in view;
#  - the installed server, run as its unit runs it, answers over HTTPS on the configured port;
#  - removing and purging the packages leaves the data in /var/lib/kavenori.
# Usage: install_packages.sh BUILD_DIR. Needs root (mount, chroot); skipped (77) otherwise.
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$(dirname "$0")/../.." && pwd)

if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: installing into a throw-away root needs root (mount, chroot)"
    exit 77
fi
if ! unshare --mount true 2>/dev/null; then
    echo "skipped: this machine allows no mount namespace (a container without CAP_SYS_ADMIN?)"
    exit 77
fi
if [ -z "${KAVENORI_PACKAGES_NAMESPACE:-}" ]; then
    # Every mount below goes with this namespace, whatever happens.
    exec unshare --mount --propagation private env KAVENORI_PACKAGES_NAMESPACE=1 "$0" "$@"
fi

work=$(mktemp -d /tmp/kavenori-packages.XXXXXX)
root=$work/root
server=
cleanup() {
    [ -z "$server" ] || kill "$server" 2>/dev/null || true
    umount -R -l "$root" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
check() { # check WHAT COMMAND...
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

echo "== packages"
# Kept in the build folder's packages/, where the README's command puts them too.
rm -f "$build"/packages/*.deb
(cd "$build" && cpack -G DEB --config CPackConfig.cmake) >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; exit 1; }
debs=("$build"/packages/*.deb)
ls -l "${debs[@]}"
for deb in "${debs[@]}"; do
    dpkg-deb --info "$deb" | sed -n 's/^ \(Package\|Version\|Depends\|Recommends\):/  &/p'
done
check "lintian reports no error" lintian --fail-on error --tag-display-limit 0 "${debs[@]}"

echo "== install into a throw-away root"
mkdir -p "$work"/{upper,overlay-work} "$root"
if ! mount -t overlay overlay -o "lowerdir=/,upperdir=$work/upper,workdir=$work/overlay-work" "$root"; then
    echo "skipped: this machine cannot mount an overlay over its root"
    exit 77
fi
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount -t tmpfs tmpfs "$root/tmp"
mount -t tmpfs tmpfs "$root/run"
cp "${debs[@]}" "$root/tmp/"
in_root() { chroot "$root" "$@"; }
in_root dpkg -i "${debs[@]/#"$build/packages"//tmp}"

check "the kavenori system user" in_root getent passwd kavenori
check "/var/lib/kavenori belongs to it" \
    test "$(in_root stat -c %U:%a /var/lib/kavenori)" = kavenori:750
check "the configuration is a conffile" in_root dpkg-query --control-show kavenori-backoffice conffiles
check "systemd finds nothing wrong in the unit" \
    in_root systemd-analyze verify /lib/systemd/system/kavenori-backoffice.service
check "the desktop entry is valid" \
    desktop-file-validate "$root/usr/share/applications/com.kavenori.Pos.desktop"
metainfo=$root/usr/share/metainfo/com.kavenori.Pos.metainfo.xml
check "the AppStream data is valid" appstreamcli validate --no-net --explain "$metainfo"
# Software centres fetch the screenshots from the project's site, which publishes
# docs/screenshots under that address: each one named must be there.
screenshots=$(sed -n 's|.*<image>https://kavenori.com/screenshots/\(.*\)</image>.*|\1|p' "$metainfo")
check "the AppStream data shows screenshots" test -n "$screenshots"
for image in $screenshots; do
    check "screenshot $image is in docs/screenshots" test -s "$source/docs/screenshots/$image"
done
for size in 16 32 48 64 128 256; do
    check "icon ${size}x${size}" test -s "$root/usr/share/icons/hicolor/${size}x${size}/apps/kavenori-pos.png"
done

echo "== the installed register on Xvfb"
# A fresh home: no register identity, so the window opens on the sign-in view; the probe
# quits after the window's first frame on the X server.
frame=$(in_root env -i PATH=/usr/bin:/bin HOME=/tmp/cashier XDG_RUNTIME_DIR=/tmp/cashier-run \
    KAVENORI_QUIT_AFTER_FIRST_FRAME=1 sh -c 'mkdir -p -m 700 $HOME $XDG_RUNTIME_DIR &&
    timeout 60 xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- kavenori-pos' 2>"$work/register.log") || true
check "the register's first frame on Xvfb" test "$frame" = "first frame"
[ "$frame" = "first frame" ] || cat "$work/register.log"

echo "== the installed server"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
sed -i "s/^port = .*/port = $port/" "$root/etc/kavenori/backoffice.conf"
# As its unit runs it: the kavenori user, the configuration file, the check before.
as_service=(chroot --userspec=kavenori:kavenori "$root" env -i PATH=/usr/bin:/bin HOME=/var/lib/kavenori)
check "--check-config accepts the installed configuration" \
    "${as_service[@]}" kavenori-backoffice --config /etc/kavenori/backoffice.conf --check-config
# chroot and env replace themselves with the server: $! is the server.
"${as_service[@]}" kavenori-backoffice --config /etc/kavenori/backoffice.conf >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 1 100); do
    grep -q '^Listening on' "$work/server.log" && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
done
health=$(curl -sS --cacert "$root/var/lib/kavenori/ca.pem" "https://localhost:$port/health" || true)
check "HTTPS on the configured port $port answers /health" test "$health" = '{"status":"ok"}'
[ "$health" = '{"status":"ok"}' ] || cat "$work/server.log"
kill "$server"
wait "$server" || true
server=

echo "== remove and purge"
in_root dpkg --remove kavenori-pos kavenori-backoffice
check "removed: the database stays" test -s "$root/var/lib/kavenori/backoffice.sqlite"
in_root dpkg --purge kavenori-backoffice
check "purged: the program is gone" test ! -e "$root/usr/bin/kavenori-backoffice"
check "purged: the configuration is gone" test ! -e "$root/etc/kavenori/backoffice.conf"
check "purged: the database and the certificates stay" \
    test -s "$root/var/lib/kavenori/backoffice.sqlite" -a -s "$root/var/lib/kavenori/ca.pem"

[ "$failures" -eq 0 ] || { echo "$failures checks failed"; exit 1; }
echo "all checks passed"
