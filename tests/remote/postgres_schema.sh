#!/usr/bin/env bash
# The schema and demo ward for PostgreSQL load into a throw-away cluster without an error and
# hold what the SQLite database holds: the same tables, the same number of rows in each, the
# same SQL tags and the same orders (PostgreSQL answers char(n) columns padded with blanks,
# hence the rtrim); the SQL tags' statements, translated for each, answer as many rows.
#   postgres_schema.sh YZSERVER
set -euo pipefail
yzserver=$1
here="$(cd "$(dirname "$0")" && pwd)"
work=$(mktemp -d "${TMPDIR:-/tmp}/yzpg-XXXXXX")
chmod 755 "$work"  # the cluster's user reaches its folder inside
cleanup() {
  bash "$here/../support/pg_cluster.sh" stop "$work/pg" || true
  rm -rf "$work"
}
trap cleanup EXIT

read -r -a pg <<<"$(bash "$here/../support/pg_cluster.sh" start "$work/pg")"
"$yzserver" --print-schema postgresql | psql "${pg[@]}" -q -v ON_ERROR_STOP=1 -c "set client_min_messages = warning" -f - >/dev/null
"$yzserver" --print-schema sqlite | sqlite3 "$work/ward.db"

pgq() { psql "${pg[@]}" -At -c "$1"; }
sqq() { sqlite3 "$work/ward.db" "$1"; }

pg_tables=$(pgq "select table_name from information_schema.tables where table_schema = 'public' and table_type = 'BASE TABLE' order by 1")
sq_tables=$(sqq "select name from sqlite_master where type = 'table' and name not like 'sqlite_%' order by 1")
problems=""
[ "$pg_tables" = "$sq_tables" ] || problems+="the tables differ:\n$(diff <(echo "$sq_tables") <(echo "$pg_tables") || true)\n"
rows=0
for t in $sq_tables; do
  a=$(sqq "select count(*) from $t")
  b=$(pgq "select count(*) from $t" 2>&1 || true)
  [ "$a" = "$b" ] || problems+="$t: $a rows in SQLite, $b in PostgreSQL\n"
  rows=$((rows + a))
done
for q in "select tag, sql_text from yz_sql_tag order by tag" \
         "select act_order_no, order_name, rtrim(patient_id) from yz_act_order order by act_order_no" \
         "select charge_code, serial, drugname, drug_spec from yp_dict order by charge_code, serial"; do
  [ "$(sqq "$q")" = "$(pgq "$q")" ] || problems+="differs: $q\n"
done
# Every SQL tag's statement, translated for each database, runs with '%' for each search key
# and answers as many rows on both.
for tag in $(sqq "select tag from yz_sql_tag order by tag"); do
  sqq "select sql_text from yz_sql_tag where tag = $tag" > "$work/tag.sql"
  { read -r n; sq_sql=$(cat); } < <("$yzserver" --translate sqlite < "$work/tag.sql")
  { read -r n2; pg_sql=$(cat); } < <("$yzserver" --translate postgresql < "$work/tag.sql")
  sq_params="" pg_args=""
  for ((k = 1; k <= n; k++)); do
    sq_params+=".parameter set ?$k \"'%'\""$'\n'
    pg_args+="${pg_args:+, }'%'"
  done
  a=$(printf "%s%s;\n" "$sq_params" "$sq_sql" | sqlite3 -bail "$work/ward.db" 2>&1) ||
    { problems+="tag $tag fails on SQLite: $a\n"; continue; }
  a=$(printf "%s" "$a" | grep -c . || true)
  b=$(psql "${pg[@]}" -qAt -v ON_ERROR_STOP=1 -c "prepare q as $pg_sql" -c "execute q${pg_args:+($pg_args)}" 2>&1) ||
    { problems+="tag $tag fails on PostgreSQL: $b\n$pg_sql\n"; continue; }
  b=$(printf "%s" "$b" | grep -c . || true)
  [ "$n" = "$n2" ] && [ "$a" = "$b" ] || problems+="tag $tag: $a rows on SQLite, $b on PostgreSQL ($n and $n2 parameters)\n"
done

if [ -n "$problems" ]; then
  printf "%b" "$problems" >&2
  exit 1
fi
echo "PostgreSQL holds the demo ward: $(echo "$sq_tables" | wc -l) tables, $rows rows, as SQLite does"
