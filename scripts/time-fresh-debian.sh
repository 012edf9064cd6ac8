#!/usr/bin/env bash
# Times the README's commands as a newcomer's fresh machine runs them: a new Debian 12 root
# made with debootstrap (its smallest variant, plus git), this repository's committed HEAD
# cloned into it, and the command run inside it on this machine's processors, fetching its
# packages from the mirror this machine uses. Then prints how long the whole run took and
# its parts, read from the run's own files.
#   test  the test command as CI runs it: CI=true bash .ci/run
#   run   the run command, until the register's first frame (on Xvfb):
#         KAVENORI_QUIT_AFTER_FIRST_FRAME=1 scripts/run.sh
#
# Usage: scripts/time-fresh-debian.sh [test|run] [FOLDER]
#        (default: test in /var/tmp/kavenori-fresh-debian)
# Needs root (debootstrap, mount, chroot). The folder is removed at the end unless KEEP=1.
# Nothing else should run meanwhile: the figure is the machine's, idle.
set -euo pipefail
repository=$(cd "$(dirname "$0")/.." && pwd)
case "${1:-test}" in
test) command='CI=true bash .ci/run' last='the tests' ;;
run) command='KAVENORI_QUIT_AFTER_FIRST_FRAME=1 scripts/run.sh' last="to the register's first frame" ;;
*)
    echo "usage: $0 [test|run] [FOLDER]" >&2
    exit 2
    ;;
esac
folder=${2:-/var/tmp/kavenori-fresh-debian}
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

echo "== $command in it (log: $folder/run.log, each line with its second)"
start=$(date +%s)
set +e
chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c "cd /root/kavenori && $command" 2>&1 |
    while IFS= read -r line; do printf '%(%s)T %s\n' -1 "$line"; done >"$folder/run.log"
status=${PIPESTATUS[0]}
set -e
end=$(date +%s)

# The second of the first or the last line the build printed, or the end when it printed
# none (a failed run).
built() {
    local second
    second=$(grep -E '^[0-9]+ \[[0-9]+/[0-9]+\]' "$folder/run.log" | "$1" -n 1 | cut -d' ' -f1 || true)
    echo "${second:-$end}"
}
building=$(built head)
finishing=$(built tail)
installed=$(date -d "$(grep ' status installed ' "$root/var/log/dpkg.log" | tail -n 1 | cut -c1-19)" +%s)
minutes() { printf '%d min %02d s' $(($1 / 60)) $(($1 % 60)); }
[ "$status" -eq 0 ] || tail -n 30 "$folder/run.log"
echo "   exit status $status; $(grep -E 'tests passed|tests failed|^[0-9]+ first frame' "$folder/run.log" |
    cut -d' ' -f2- || true)"
echo "   in all:                                     $(minutes $((end - start)))"
echo "   installing, configuring:                    $(minutes $((building - start)))"
echo "   the build:                                  $(minutes $((finishing - building)))"
printf '   %-43s %s\n' "$last:" "$(minutes $((end - finishing)))"
echo "   (the last package was installed after       $(minutes $((installed - start))))"
exit "$status"
