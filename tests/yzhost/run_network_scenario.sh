#!/usr/bin/env bash
# Runs one scenario file with the module's servers in a yzserver on the loopback address: a
# fresh certificate, site key and database in a temporary folder; the server's clock follows
# the module's. The scenario is judged as run_scenario.cmake judges it; the server must then
# stop cleanly, without a sanitizer report. With "postgresql" after the runner, the database is
# a throw-away PostgreSQL cluster in the temporary folder (tests/support/pg_cluster.sh), which
# the server fills with the schema and the demo ward.
#   run_network_scenario.sh YZSERVER YZHOST LIB DIR SCRIPT RUN_SCENARIO_CMAKE [postgresql]
set -euo pipefail
yzserver=$1 yzhost=$2 lib=$3 dir=$4 script=$5 runner=$6 kind=${7:-sqlite}
here="$(cd "$(dirname "$0")" && pwd)"
work=$(mktemp -d "${TMPDIR:-/tmp}/yzscenario-XXXXXX")
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then
    kill -TERM "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  if [ "$kind" = postgresql ]; then bash "$here/../support/pg_cluster.sh" stop "$work/pg" || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

database="sqlite:$work/ward.db"
if [ "$kind" = postgresql ]; then
  chmod 755 "$work"  # the cluster's user reaches its folder inside
  bash "$here/../support/pg_cluster.sh" start "$work/pg" >/dev/null
  database="postgresql:host=$work/pg user=yz dbname=postgres"
fi

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=localhost \
  -addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout "$work/server.key" -out "$work/server.crt" \
  >/dev/null 2>&1
head -c 24 /dev/urandom | base64 > "$work/site.key"

"$yzserver" --cert "$work/server.crt" --key "$work/server.key" --site-key-file "$work/site.key" \
  --listen 127.0.0.1:0 --port-file "$work/port" --database "$database" --clock workstation \
  2>"$work/server.log" &
server_pid=$!
for _ in $(seq 600); do
  [ -s "$work/port" ] && break
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "yzserver ended at start:" >&2
    cat "$work/server.log" >&2
    exit 1
  fi
  sleep 0.05
done
[ -s "$work/port" ] || { echo "yzserver did not start listening" >&2; exit 1; }
port=$(cat "$work/port")

# The module finds the key and the certificate through omra.ini, as a workstation does.
if [ "$kind" = postgresql ]; then export YZ_DATABASE="$database"; else export YZ_DATABASE="$work/ward.db"; fi
unset YZ_SITE_KEY_FILE YZ_SITE_KEY YZ_SERVER_CA
status=0
cmake -DYZHOST="$yzhost" -DLIB="$lib" -DDIR="$dir" -DSCRIPT="$script" \
  "-DYZHOST_ARGS=--appserver;127.0.0.1:$port;--site-key-file;$work/site.key;--server-ca;$work/server.crt" \
  -P "$runner" || status=$?

server_rc=0
kill -TERM "$server_pid"
wait "$server_pid" || server_rc=$?
server_pid=""
if [ "$server_rc" -ne 0 ] || grep -q "Sanitizer\|runtime error:" "$work/server.log"; then
  echo "yzserver ended with $server_rc:" >&2
  status=1
fi
if [ "$status" -ne 0 ]; then
  echo "yzserver log (last 40 lines):" >&2
  tail -n 40 "$work/server.log" >&2
fi
exit "$status"
