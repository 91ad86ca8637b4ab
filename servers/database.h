// The database of the reference servers: a SQLite file (statements prepared once and cached,
// date-time columns kept as canonical text) or, for a location "postgresql:<conninfo>", a
// PostgreSQL database; rows are answered as data packets. The servers' statements are
// written for SQLite; for PostgreSQL their `?`/`?N` parameters and ifnull are rewritten.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/variant.h"
#include "platform/data/packet.h"
#include "servers/dialect.h"

struct sqlite3;
struct sqlite3_stmt;

namespace yz::servers {

class PgLink;

class Database {
 public:
  // Opens (creating when needed) the file; ":memory:" for a private in-memory database.
  // Creates the schema and the demo ward when the database has no tables yet.
  explicit Database(const std::string& path, bool withDemo = true);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  sqlite3* Handle() const { return db_; }  // null for PostgreSQL
  // The dialect statements from the module's SQL texts are translated to.
  SqlTarget Target() const { return pg_ ? SqlTarget::Postgres : SqlTarget::Sqlite; }
  // The module's SQL text translated for this database (dialect.h), remembered; on PostgreSQL
  // the values written into date-time columns are converted to date-times.
  const TranslatedSql& Translate(const std::string& text);
  // Whether a transaction is open.
  bool InTransaction() const;
  const std::string& Path() const { return path_; }

  // Runs SQLite text as it stands (several statements allowed, no parameters).
  void ExecScript(const std::string& sql);
  // Runs one SQLite statement with positional values; answers the rows (maxRows 0: all).
  data::DataPacket Query(const std::string& sql, const std::vector<Variant>& values = {}, int maxRows = 0);
  // Runs one SQLite statement with positional values; answers the number of changed rows.
  int Exec(const std::string& sql, const std::vector<Variant>& values = {});
  // The same with the values where they lie.
  int Exec(const std::string& sql, const std::vector<const Variant*>& values);
  // First column of the first row, or null.
  Variant Scalar(const std::string& sql, const std::vector<Variant>& values = {});

  // Columns of a table (name, declared type, size, key) in table order; empty when the
  // table does not exist.
  std::vector<data::PacketColumn> TableColumns(const std::string& table);
  bool IsDateTimeColumn(const std::string& table, const std::string& column);

  // Creates the tables and the demo ward (each only when missing).
  void CreateSchema();
  void LoadDemo();

 private:
  sqlite3_stmt* Prepare(const std::string& sql);
  void Bind(sqlite3_stmt* st, size_t count, const Variant* const* values);
  int Run(sqlite3_stmt* st);
  void AddDateTimeTriggers();

  void OpenPostgres(const std::string& conninfo, bool withDemo);

  std::unique_ptr<PgLink> pg_;
  sqlite3* db_ = nullptr;
  std::string path_;
  std::unordered_map<std::string, sqlite3_stmt*> cache_;
  std::map<std::string, std::vector<data::PacketColumn>> tableColumns_;
};

// The canonical text of a date-time stored in the database: "yyyy-mm-dd hh:nn:ss", with
// ".zzz" when there are milliseconds.
std::string DateTimeText(DateTime t);

}  // namespace yz::servers
