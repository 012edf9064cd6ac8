#!/usr/bin/env bash
# Runs a command beside a PostgreSQL server of its own: a new cluster in a temporary
# folder, listening on a Unix socket in that folder only (no TCP port), stopped and
# removed afterwards. The command finds the cluster's maintenance database in
# KAVENORI_TEST_POSTGRES. PostgreSQL refuses to run as root: as root, the server runs as
# the "postgres" user (or "nobody"). KAVENORI_POSTGRES_FSYNC=on keeps fsync on, for
# benchmarks; tests run without it.
set -euo pipefail
bin=${KAVENORI_POSTGRES_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)}
if [ ! -x "$bin/initdb" ]; then
    echo "with-postgres.sh: PostgreSQL's server programs are missing (apt-get install postgresql)" >&2
    exit 1
fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/kavenori-postgres.XXXXXX")
as=()
if [ "$(id -u)" -eq 0 ]; then
    user=postgres
    id -u "$user" >/dev/null 2>&1 || user=nobody
    chown "$user" "$dir"
    as=(runuser -u "$user" --)
fi
stop() {
    "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    rm -rf "$dir"
}
trap stop EXIT
if ! "${as[@]}" "$bin/initdb" --no-sync -D "$dir/data" -U kavenori --auth=trust -E UTF8 \
    --no-locale >"$dir/initdb.log" 2>&1; then
    cat "$dir/initdb.log" >&2
    exit 1
fi
if ! "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -o \
    "-k $dir -c listen_addresses= -c fsync=${KAVENORI_POSTGRES_FSYNC:-off} -c max_connections=200" \
    start >/dev/null; then
    cat "$dir/server.log" >&2
    exit 1
fi
export KAVENORI_TEST_POSTGRES="postgresql://kavenori@/postgres?host=$dir"
"$@"
