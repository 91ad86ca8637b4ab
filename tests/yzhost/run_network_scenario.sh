#!/usr/bin/env bash
# Runs one scenario file with the module's servers in a yzserver on the loopback address: a
# fresh certificate, site key and database in a temporary folder; the server's clock follows
# the module's. The scenario is judged as run_scenario.cmake judges it; the server must then
# stop cleanly, without a sanitizer report. With "postgresql" after the runner, the database is
# a throw-away PostgreSQL cluster in the temporary folder (tests/support/pg_cluster.sh), which
# the server fills with the schema and the demo ward. SCRIPT may name several files of DIR
# joined by commas: each runs at the same time as a workstation of its own.
#   run_network_scenario.sh YZSERVER YZHOST LIB DIR SCRIPT[,SCRIPT...] RUN_SCENARIO_CMAKE [postgresql]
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
server_args="--appserver;127.0.0.1:$port;--site-key-file;$work/site.key;--server-ca;$work/server.crt"
if [[ "$script" != *,* ]]; then
  cmake -DYZHOST="$yzhost" -DLIB="$lib" -DDIR="$dir" -DSCRIPT="$script" "-DYZHOST_ARGS=$server_args" \
    -P "$runner" || status=$?
else
  # Several workstations at once, one yzhost each in a working directory of its own
  # (ws1, ws2, ... in the temporary folder); they keep in step with `mark` and `waitfor` on
  # files in the folder ("../name" from their working directories).
  IFS=, read -r -a scripts <<<"$script"
  pids=()
  for k in "${!scripts[@]}"; do
    cmake -DYZHOST="$yzhost" -DLIB="$lib" -DDIR="$dir" -DSCRIPT="${scripts[k]}" \
      "-DYZHOST_ARGS=$server_args;--workdir;$work/ws$((k + 1))" -P "$runner" >"$work/ws$((k + 1)).out" 2>&1 &
    pids+=($!)
  done
  for k in "${!scripts[@]}"; do
    rc=0
    wait "${pids[k]}" || rc=$?
    if [ "$rc" -ne 0 ]; then
      echo "workstation $((k + 1)) (${scripts[k]}) failed:" >&2
      cat "$work/ws$((k + 1)).out" >&2
      status=1
    fi
  done
fi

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
