#!/usr/bin/env bash
# Times the test command as a newcomer's fresh machine runs it: a new Debian 12 root made
# with debootstrap (its smallest variant, plus git), this repository's committed HEAD cloned
# into it, and `CI=true bash .ci/run` run inside it on this machine's processors, fetching
# its packages from the mirror this machine uses. Then prints how long the whole run took
# and its parts, read from the run's own files.
#
# Usage: scripts/time-fresh-debian.sh [FOLDER]   (default /var/tmp/kavenori-fresh-debian)
# Needs root (debootstrap, mount, chroot). The folder is removed at the end unless KEEP=1.
# Nothing else should run meanwhile: the figure is the machine's, idle.
set -euo pipefail
repository=$(cd "$(dirname "$0")/.." && pwd)
folder=${1:-/var/tmp/kavenori-fresh-debian}
mirror=${MIRROR:-http://deb.debian.org/debian}
root=$folder/root

if [ "$(id -u)" -ne 0 ]; then
    echo "time-fresh-debian.sh: needs root (debootstrap, mount, chroot)" >&2
    exit 1
fi
command -v debootstrap >/dev/null || apt-get install -y -qq debootstrap >/dev/null

cleanup() {
    # Whatever the run left running in the root (a test server, an X server) goes first.
    for process in /proc/[0-9]*; do
        [ "$(readlink "$process/root" 2>/dev/null)" = "$root" ] && kill -9 "${process#/proc/}" 2>/dev/null
    done
    umount -R -l "$root" 2>/dev/null || true
    [ "${KEEP:-0}" = 1 ] || rm -rf "$folder"
}
trap cleanup EXIT

rm -rf "$folder"
mkdir -p "$folder"
echo "== a new Debian 12 root in $root"
debootstrap --variant=minbase --include=git,ca-certificates bookworm "$root" "$mirror" \
    >"$folder/debootstrap.log" 2>&1 || { tail -20 "$folder/debootstrap.log"; exit 1; }
# This machine's package sources and how it fetches them (a proxy, a snapshot's dates),
# its name resolution.
rm -f "$root/etc/apt/sources.list"
cp -a /etc/apt/sources.list* "$root/etc/apt/" 2>/dev/null || true
grep -l '^Acquire' /etc/apt/apt.conf.d/* 2>/dev/null | xargs -r cp -t "$root/etc/apt/apt.conf.d/"
cp /etc/resolv.conf /etc/hosts "$root/etc/"
# Packages start no services in a chroot (a machine of its own would start PostgreSQL's).
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod +x "$root/usr/sbin/policy-rc.d"
# The root is a mount point, as a machine's is: the install test mounts an overlay over it.
mount --bind "$root" "$root"
mount -t proc proc "$root/proc"
mount --rbind /sys "$root/sys"
mount --make-rslave "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount -t tmpfs shm "$root/dev/shm"
git clone -q "$repository" "$root/root/kavenori"
echo "   $(git -C "$root/root/kavenori" log --oneline -1)"

echo "== CI=true bash .ci/run in it (log: $folder/run.log, each line with its second)"
start=$(date +%s)
set +e
chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 CI=true \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c 'cd /root/kavenori && bash .ci/run' 2>&1 |
    while IFS= read -r line; do printf '%(%s)T %s\n' -1 "$line"; done >"$folder/run.log"
status=${PIPESTATUS[0]}
set -e
end=$(date +%s)

# The second of the first line that matches, or the end when none does (a failed run).
first() {
    local second
    second=$(grep -m 1 -E "^[0-9]+ $1" "$folder/run.log" | cut -d' ' -f1 || true)
    echo "${second:-$end}"
}
building=$(first '\[1/')
testing=$(first 'Test project')
installed=$(date -d "$(grep ' status installed ' "$root/var/log/dpkg.log" | tail -n 1 | cut -c1-19)" +%s)
minutes() { printf '%d min %02d s' $(($1 / 60)) $(($1 % 60)); }
[ "$status" -eq 0 ] || tail -n 30 "$folder/run.log"
echo "   exit status $status; $(grep -E 'tests passed|tests failed' "$folder/run.log" | cut -d' ' -f2- || true)"
echo "   in all:                                     $(minutes $((end - start)))"
echo "   what compiling needs installed, configured: $(minutes $((building - start)))"
echo "   the build, the rest installing beside it:   $(minutes $((testing - building)))"
echo "   the tests:                                  $(minutes $((end - testing)))"
echo "   (the last package was installed after       $(minutes $((installed - start))))"
exit "$status"
