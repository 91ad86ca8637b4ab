// A PostgreSQL connection behind servers::Database: the servers' statements (SQLite's `?` and
// `?N` parameters, ifnull) run with $n parameters; rows are typed from the result's column
// types, char(n) values answered without their blank padding.
#pragma once
#include <string>
#include <vector>

#include "platform/base/variant.h"
#include "platform/data/packet.h"

struct pg_conn;

namespace yz::servers {

class PgLink {
 public:
  // conninfo: a libpq connection string or URI.
  explicit PgLink(std::string conninfo);
  ~PgLink();
  PgLink(const PgLink&) = delete;
  PgLink& operator=(const PgLink&) = delete;

  void ExecScript(const std::string& sql);
  data::DataPacket Query(const std::string& sql, size_t count, const Variant* const* values, int maxRows);
  int Exec(const std::string& sql, size_t count, const Variant* const* values);
  std::vector<data::PacketColumn> TableColumns(const std::string& table);
  bool InTransaction() const;

 private:
  struct Result;
  Result Run(const std::string& sql, size_t count, const Variant* const* values);
  void Ready(const std::string& sql);
  void SetUpSession();
  [[noreturn]] void Lost(const std::string& why);

  std::string conninfo_;
  pg_conn* conn_ = nullptr;
  bool lostInTransaction_ = false;  // the connection broke with a transaction open
};

// A servers' statement for PostgreSQL: `?N` and `?` parameters numbered $N, ifnull as
// coalesce; quoted texts left as they are.
std::string PgStatement(const std::string& sql);

}  // namespace yz::servers
