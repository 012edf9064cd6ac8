#!/usr/bin/env bash
# Installs what is missing, builds, starts the local back office over HTTPS with
# demo data, and starts the register against it. Closing the register stops the
# back office.
#
# The demo account (change it with the environment variables):
#   KAVENORI_DEMO_EMAIL     default demo@kavenori.dz
#   KAVENORI_DEMO_PASSWORD  default caisse-demo
# Everything the demo writes lives in .demo/ (delete it to start afresh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh
# The test command's build (preset ci): after scripts/test.sh there is nothing to build.
cmake --preset ci >/dev/null
cmake --build --preset ci --target kavenori-pos kavenori-pos-cli kavenori-backoffice

export KAVENORI_DEMO_EMAIL=${KAVENORI_DEMO_EMAIL:-demo@kavenori.dz}
export KAVENORI_DEMO_PASSWORD=${KAVENORI_DEMO_PASSWORD:-caisse-demo}
demo=$root/.demo
bin=$root/build/ci/bin
mkdir -p "$demo"

# The back office on the development address the register is built with.
port=$(cmake -L -N build/ci 2>/dev/null | sed -n 's|^KAVENORI_API_BASE_URL_DEVELOPMENT:STRING=https://[^:/]*:\([0-9]*\)/.*|\1|p')
"$bin/kavenori-backoffice" --db "$demo/backoffice.sqlite" --data-dir "$demo" --port "${port:-8443}" \
    --seed-demo >"$demo/backoffice.log" 2>&1 &
office=$!
trap 'kill $office 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
    grep -q '^Listening on' "$demo/backoffice.log" && break
    kill -0 $office 2>/dev/null || { cat "$demo/backoffice.log"; exit 1; }
    sleep 0.1
done
grep -v '^Demo account' "$demo/backoffice.log" || true
echo "Demo account: $KAVENORI_DEMO_EMAIL / $KAVENORI_DEMO_PASSWORD"
echo "The shop owner's admin, with the same account: https://localhost:${port:-8443}/admin/"
echo "  (a browser trusts it once the demo's CA is imported: $demo/ca.pem)"

# The register talks to the development address (.dev beside it) and trusts the
# back office's own certificate authority; nothing else is trusted blindly.
touch "$bin/.dev"
export KAVENORI_CA_CERTIFICATES=$demo/ca.pem

register=("$bin/kavenori-pos")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
    echo "No display found: the register runs in a virtual X display (Xvfb)."
    register=(xvfb-run -a -s "-screen 0 1280x800x24" "${register[@]}")
fi
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    # No desktop session: a keyring of the demo's own keeps the register's secrets,
    # so sign-in and the offline PIN survive a restart.
    export XDG_DATA_HOME=$demo/data XDG_RUNTIME_DIR=$demo/run
    mkdir -p "$XDG_DATA_HOME" && mkdir -p -m700 "$XDG_RUNTIME_DIR"
    dbus-run-session -- bash -c 'echo -n "${KAVENORI_DEMO_KEYRING_PASSWORD:-demo-keyring}" |
        gnome-keyring-daemon --unlock --components=secrets >/dev/null; exec "$@"' bash "${register[@]}"
else
    "${register[@]}"
fi
