// The reference servers' database for PostgreSQL: the schema and the demo ward, from the same
// SQL files as the SQLite database, turned into PostgreSQL's dialect.
#pragma once
#include <string>
#include <string_view>

namespace yz::servers {

// The schema and demo scripts as written for SQLite, one after the other.
std::string SqliteWardScript();
// The same for PostgreSQL (load with psql -v ON_ERROR_STOP=1 into an empty database); the
// identity columns number on after the demo ward's largest keys.
std::string PostgresWardScript();
// Puts a database made by that script back to the demo ward: every table emptied (the
// identities restarted), the scripts run again (their tables and indexes exist already).
std::string PostgresWardResetScript();

// One script turned into PostgreSQL: datetime columns become timestamp(3), blob bytea,
// virtual generated columns stored ones, an integer key (autoincrement or not) an identity
// column, views "create or replace"; "insert or replace/ignore" inserts nothing over an existing key
// (the scripts fill an empty database); the nocase collation of indexes is dropped; ifnull
// becomes coalesce. Quoted texts (the SQL tags' statements among them) stay as they are.
std::string ToPostgres(std::string_view sqlite);

}  // namespace yz::servers
