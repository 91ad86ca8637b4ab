#!/usr/bin/env bash
# A throw-away PostgreSQL cluster in a folder of its own, for tests:
#   pg_cluster.sh start DIR   makes DIR/data and starts the server on a Unix socket in DIR
#                             (no TCP port); prints the psql connection options
#   pg_cluster.sh stop DIR    stops it and removes DIR
#   pg_cluster.sh halt DIR    stops the server and keeps DIR (the database went away)
#   pg_cluster.sh resume DIR  starts the halted server again
# The cluster does not sync its writes to disk (it is thrown away), unless YZ_PG_FSYNC=on
# (benchmarks that compare with SQLite's synced commits).
# The server runs as an unprivileged user: the caller, or "nobody" when the caller is root
# (PostgreSQL refuses to run as root).
set -euo pipefail
cmd=$1 dir=$2
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bin/initdb" ] || { echo "pg_cluster: no PostgreSQL server found (package postgresql)" >&2; exit 1; }
as_user() {
  if [ "$(id -u)" -eq 0 ]; then setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"; else "$@"; fi
}
start_server() {
  as_user "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c fsync=${YZ_PG_FSYNC:-off}" start >/dev/null ||
    { cat "$dir/server.log" >&2; exit 1; }
}
case "$cmd" in
  start)
    mkdir -p "$dir"
    if [ "$(id -u)" -eq 0 ]; then
      chown nobody:nogroup "$dir"
      as_user test -w "$dir" ||
        { echo "pg_cluster: $dir cannot be reached by user nobody (a parent folder is closed)" >&2; exit 1; }
    fi
    as_user "$bin/initdb" -D "$dir/data" -U yz -A trust -E UTF8 --no-locale >"$dir/initdb.log" 2>&1 ||
      { cat "$dir/initdb.log" >&2; exit 1; }
    start_server
    echo "-h $dir -U yz -d postgres"
    ;;
  halt)
    as_user "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
    ;;
  resume)
    start_server
    ;;
  stop)
    if [ -d "$dir/data" ]; then as_user "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null || true; fi
    rm -rf "$dir"
    ;;
  *)
    echo "usage: pg_cluster.sh start|stop|halt|resume DIR" >&2
    exit 2
    ;;
esac
