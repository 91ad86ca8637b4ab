/*
 * Wraps one libpq connection so that SQLite-style statements run on PostgreSQL and come back as
 * typed data packets. The constructor connects and sets up the session, and every statement then
 * follows the same path: Ready checks the link first, PgStatement rewrites the text, and
 * PQexecParams sends it with text parameters. Query, Exec and TableColumns all go through Run,
 * while ExecScript sends a whole script with PQexec. Every method shares conn_ and
 * lostInTransaction_; Run and ExecScript set the flag when the link drops, and Ready reads it
 * before the next statement.
 */
#include "servers/pg_link.h"

#include <libpq-fe.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/base/clock.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "servers/database.h"

namespace yz::servers {

namespace {

// Type numbers of the built-in types (pg_type.oid), fixed across versions.
enum : Oid {
  kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kFloat4 = 700, kFloat8 = 701,
  kBpchar = 1042, kVarchar = 1043, kDate = 1082, kTimestamp = 1114, kTimestampTz = 1184, kNumeric = 1700
};

// Only the listed types get their own field type; varchar, text and every other type fall through
// to String.
data::FieldType TypeOfOid(Oid oid) {
  using data::FieldType;
  switch (oid) {
    case kInt2: return FieldType::SmallInt;
    case kInt4: return FieldType::Integer;
    case kInt8: return FieldType::LargeInt;
    case kFloat4: case kFloat8: case kNumeric: return FieldType::Float;
    case kDate: case kTimestamp: case kTimestampTz: return FieldType::DateTime;
    case kBytea: return FieldType::Blob;
    case kBpchar: return FieldType::FixedChar;
    case kBool: return FieldType::Boolean;
    default: return FieldType::String;
  }
}

// Only trailing blanks go; for example "ab  " with n = 4 gives "ab", and an all-blank or empty
// value gives "".
std::string RightTrimmed(const char* s, size_t n) {
  while (n > 0 && s[n - 1] == ' ') --n;
  return std::string(s, n);
}

// A notice processor that throws every server notice away.
void IgnoreNotice(void*, const char*) {}

}  // namespace

// Owns a PGresult and frees it with PQclear. A default Result holds null, which Query turns into
// an empty packet and Exec into 0.
struct PgLink::Result {
  std::unique_ptr<PGresult, void (*)(PGresult*)> r{nullptr, PQclear};
};

// Worked example: "select ifnull(a,?) from t where b = ?3 and c = ?" becomes "select
// coalesce(a,$1) from t where b = $3 and c = $2". Only a bare ? advances the counter, so a
// numbered ?3 leaves the next bare ? at $2.
std::string PgStatement(const std::string& sql) {
  std::string out;
  out.reserve(sql.size() + 8);
  int next = 0;
  for (size_t i = 0; i < sql.size();) {
    char c = sql[i];
    if (c == '\'' || c == '"') {  // quoted text or name, '' doubled inside
      size_t e = i + 1;
      while (e < sql.size() && !(sql[e] == c && (e + 1 >= sql.size() || sql[e + 1] != c))) e += sql[e] == c ? 2 : 1;
      out.append(sql, i, e + 1 - i);
      i = e + 1;
      continue;
    }
    if (c == '?') {
      size_t e = i + 1;
      while (e < sql.size() && std::isdigit(static_cast<unsigned char>(sql[e]))) ++e;
      out += '$';
      if (e > i + 1) out.append(sql, i + 1, e - i - 1);
      else out += std::to_string(++next);
      i = e;
      continue;
    }
    // ifnull is replaced only as a whole word followed by at least one more character, so
    // "myifnull(" and "ifnull_x" stay as they are.
    bool wordStart = i == 0 || !(std::isalnum(static_cast<unsigned char>(sql[i - 1])) || sql[i - 1] == '_');
    if (wordStart && sql.size() - i > 6 && text::SameText(sql.substr(i, 6), "ifnull") &&
        !(std::isalnum(static_cast<unsigned char>(sql[i + 6])) || sql[i + 6] == '_')) {
      out += "coalesce";
      i += 6;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

PgLink::PgLink(std::string conninfo) : conninfo_(std::move(conninfo)) {
  conn_ = PQconnectdb(conninfo_.c_str());
  if (PQstatus(conn_) != CONNECTION_OK) {
    // The connection can be null when libpq could not allocate it, so the message then comes from
    // here rather than from the connection.
    std::string msg = conn_ ? text::Trim(PQerrorMessage(conn_)) : "out of memory";
    PQfinish(conn_);
    conn_ = nullptr;
    throw Error("Cannot connect to the database: " + msg);
  }
  PQsetNoticeProcessor(conn_, IgnoreNotice, nullptr);  // "already exists, skipping" and the like
  // A constructor that throws never runs the destructor, so the connection is closed here before
  // rethrowing.
  try {
    SetUpSession();
  } catch (...) {
    PQfinish(conn_);
    conn_ = nullptr;
    throw;
  }
}

// Texts travel as UTF-8, and a backslash in a quoted text is a plain character whatever the
// server's configuration says: the module's texts reach SQL with their quotes doubled and
// nothing else escaped, so a text ending in a backslash must not swallow its closing quote.
void PgLink::SetUpSession() {
  PQsetClientEncoding(conn_, "UTF8");
  PGresult* r = PQexec(conn_, "set standard_conforming_strings = on");
  const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
  // PQexec can return null on a failure, and then only the connection holds the message.
  std::string msg = ok ? std::string() : text::Trim(r ? PQresultErrorMessage(r) : PQerrorMessage(conn_));
  PQclear(r);
  if (!ok) throw Error("Cannot set up the database session: " + msg);
}

PgLink::~PgLink() { PQfinish(conn_); }

// Always throws; every caller relies on that to leave the statement.
void PgLink::Lost(const std::string& why) {
  throw Error("The database connection was lost: " + text::Trim(why));
}

// A statement finds the connection up: one lost outside a transaction is made again; one lost
// inside a transaction answers the loss to every statement until the transaction's rollback
// (the database dropped its changes), so a half-done save never goes on in a new session.
void PgLink::Ready(const std::string& sql) {
  // Trace: if the flag is set and the statement is "select 1", Lost throws with no reconnect and
  // the flag stays set. If the statement is "rollback", the flag is cleared before the reset, so a
  // failed reset still leaves later statements free to retry.
  if (PQstatus(conn_) == CONNECTION_OK && !lostInTransaction_) return;
  if (lostInTransaction_) {
    if (!text::SameText(text::Trim(sql), "rollback")) Lost("the transaction was rolled back");
    lostInTransaction_ = false;
  }
  PQreset(conn_);
  if (PQstatus(conn_) != CONNECTION_OK) Lost(PQerrorMessage(conn_));
  SetUpSession();
}

PgLink::Result PgLink::Run(const std::string& sqlIn, size_t count, const Variant* const* values) {
  bool rollback = text::SameText(text::Trim(sqlIn), "rollback");
  // The server already dropped the transaction, so a rollback after a loss only reconnects and
  // returns an empty Result.
  if (rollback && lostInTransaction_) {  // nothing left to roll back
    Ready(sqlIn);
    return Result{};
  }
  Ready(sqlIn);
  // Read before the statement runs, so a drop during the statement marks a loss inside a
  // transaction only if one was open beforehand.
  bool wasInTransaction = InTransaction();
  std::string sql = PgStatement(sqlIn);
  // The database's yz_getdate() answers the server's clock.
  if (sql.find("yz_getdate") != std::string::npos) {
    std::string now = DateTimeText(GetClock().Now());
    const char* v[] = {now.c_str()};
    Result s;
    s.r.reset(PQexecParams(conn_, "select set_config('yz.now', $1, false)", 1, nullptr, v, nullptr, nullptr, 0));
    if (PQresultStatus(s.r.get()) != PGRES_TUPLES_OK) {
      std::string msg = PQerrorMessage(conn_);
      if (PQstatus(conn_) != CONNECTION_OK) {
        lostInTransaction_ = wasInTransaction;
        Lost(msg);
      }
      throw Error(text::Trim(msg));
    }
  }
  // A Null or Unassigned value keeps a null pointer, which sends SQL NULL. Type 0 lets the server
  // infer the type, and format 0 is text; only bytes go in binary format as bytea. %.17g writes
  // enough digits for a double to read back unchanged.
  std::vector<std::string> texts(count);
  std::vector<const char*> ptrs(count, nullptr);
  std::vector<int> lengths(count, 0), formats(count, 0);
  std::vector<Oid> types(count, 0);
  for (size_t i = 0; i < count; ++i) {
    const Variant& v = *values[i];
    switch (v.Type()) {
      case VarType::Unassigned:
      case VarType::Null:
        continue;
      case VarType::Bool:
        texts[i] = v.ToBool() ? "1" : "0";
        break;
      case VarType::Int:
      case VarType::Int64:
        texts[i] = std::to_string(v.ToInt64());
        break;
      case VarType::Double: {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.17g", v.ToDouble());
        texts[i] = buf;
        break;
      }
      case VarType::DateTime:
        texts[i] = DateTimeText(v.ToDateTime());
        break;
      case VarType::Bytes:
        texts[i] = v.AsBytes().data;
        formats[i] = 1;
        types[i] = kBytea;
        break;
      case VarType::Array:
        throw Error("An array cannot be a statement parameter");
      default:
        texts[i] = v.ToString();
    }
    // The pointers point into texts, which is sized before the loop and never grows, so they stay
    // valid until the call.
    ptrs[i] = texts[i].data();
    lengths[i] = static_cast<int>(texts[i].size());
  }
  Result res;
  res.r.reset(PQexecParams(conn_, sql.c_str(), static_cast<int>(count), types.data(), ptrs.data(), lengths.data(),
                           formats.data(), 0));
  auto status = PQresultStatus(res.r.get());
  // If the connection dropped, Lost throws; any other failure is thrown with the caller's original
  // SQL text added.
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
    std::string msg = res.r ? PQresultErrorMessage(res.r.get()) : PQerrorMessage(conn_);
    if (PQstatus(conn_) != CONNECTION_OK) {
      lostInTransaction_ = wasInTransaction;
      Lost(msg);
    }
    throw Error(text::Trim(msg) + " (in: " + sqlIn + ")");
  }
  return res;
}

// PQexec takes no parameters but allows several statements in one text. An empty or comment-only
// script answers PGRES_EMPTY_QUERY, which counts as success.
void PgLink::ExecScript(const std::string& sql) {
  bool rollback = text::SameText(text::Trim(sql), "rollback");
  if (rollback && lostInTransaction_) {
    Ready(sql);
    return;
  }
  Ready(sql);
  bool wasInTransaction = InTransaction();
  std::string s = PgStatement(sql);
  Result res;
  res.r.reset(PQexec(conn_, s.c_str()));
  auto status = PQresultStatus(res.r.get());
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && status != PGRES_EMPTY_QUERY) {
    std::string msg = res.r ? PQresultErrorMessage(res.r.get()) : PQerrorMessage(conn_);
    if (PQstatus(conn_) != CONNECTION_OK) {
      lostInTransaction_ = wasInTransaction;
      Lost(msg);
    }
    throw Error(text::Trim(msg));
  }
}

data::DataPacket PgLink::Query(const std::string& sql, size_t count, const Variant* const* values, int maxRows) {
  Result res = Run(sql, count, values);
  data::DataPacket p;
  PGresult* r = res.r.get();
  if (!r) return p;
  int n = PQnfields(r);
  std::vector<Oid> oids;
  for (int c = 0; c < n; ++c) {
    data::PacketColumn col;
    col.name = PQfname(r, c);
    Oid oid = PQftype(r, c);
    oids.push_back(oid);
    col.type = TypeOfOid(oid);
    int mod = PQfmod(r, c);
    // For char and varchar, atttypmod is the length plus 4; varchar(20) gives 24, so size is 20.
    // An unbounded column gives -1 and leaves size unset.
    if ((oid == kBpchar || oid == kVarchar) && mod > 4) col.size = mod - 4;
    p.columns.push_back(col);
  }
  int rows = PQntuples(r);
  // A maxRows of zero or less keeps every row. A larger value only cuts what is converted, because
  // the server has already sent the whole result.
  if (maxRows > 0 && rows > maxRows) rows = maxRows;
  p.rows.reserve(static_cast<size_t>(rows));
  for (int i = 0; i < rows; ++i) {
    data::PacketRow row;
    row.values.reserve(static_cast<size_t>(n));
    for (int c = 0; c < n; ++c) {
      if (PQgetisnull(r, i, c)) {
        row.values.emplace_back();
        continue;
      }
      const char* s = PQgetvalue(r, i, c);
      size_t len = static_cast<size_t>(PQgetlength(r, i, c));
      switch (oids[static_cast<size_t>(c)]) {
        case kInt2: case kInt4: case kInt8:
          // All three integer widths become int64, and a bool 't' or 'f' becomes 1 or 0 as an
          // int64.
          row.values.emplace_back(static_cast<int64_t>(std::strtoll(s, nullptr, 10)));
          break;
        case kFloat4: case kFloat8: case kNumeric:
          row.values.emplace_back(std::strtod(s, nullptr));
          break;
        case kBool:
          row.values.emplace_back(static_cast<int64_t>(s[0] == 't' ? 1 : 0));
          break;
        case kDate: case kTimestamp: case kTimestampTz: {
          auto dt = DateTime::Parse(std::string_view(s, len));
          if (dt) row.values.emplace_back(*dt);
          else row.values.emplace_back(std::string(s, len));
          break;
        }
        case kBytea: {
          size_t out = 0;
          // Bytea arrives escaped in the text result; the decoded copy is taken into a string
          // before libpq's buffer is freed.
          unsigned char* b = PQunescapeBytea(reinterpret_cast<const unsigned char*>(s), &out);
          row.values.emplace_back(Bytes{std::string(reinterpret_cast<const char*>(b), out)});
          PQfreemem(b);
          break;
        }
        case kBpchar:
          row.values.emplace_back(RightTrimmed(s, len));
          break;
        default:
          row.values.emplace_back(std::string(s, len));
      }
    }
    p.rows.push_back(std::move(row));
  }
  return p;
}

int PgLink::Exec(const std::string& sql, size_t count, const Variant* const* values) {
  Result res = Run(sql, count, values);
  if (!res.r) return 0;
  const char* n = PQcmdTuples(res.r.get());
  // PQcmdTuples gives an empty string for commands that report no row count, so these answer 0.
  return n && *n ? std::atoi(n) : 0;
}

std::vector<data::PacketColumn> PgLink::TableColumns(const std::string& table) {
  // The name is lowered because PostgreSQL stores unquoted names in lower case. The $1 passes
  // through PgStatement unchanged because it holds no '?'.
  Variant name(text::Lower(table));
  const Variant* v[] = {&name};
  auto p = Query(
      "select a.attname, a.atttypid::int, a.atttypmod, a.attnotnull, "
      "coalesce((select 1 from pg_index i where i.indrelid = c.oid and i.indisprimary "
      "and a.attnum = any(i.indkey)), 0) "
      "from pg_class c join pg_namespace s on s.oid = c.relnamespace and s.nspname = current_schema() "
      "join pg_attribute a on a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped "
      "where c.relname = $1 order by a.attnum",
      1, v, 0);
  std::vector<data::PacketColumn> cols;
  for (const auto& row : p.rows) {
    data::PacketColumn c;
    c.name = row.values[0].ToString();
    Oid oid = static_cast<Oid>(row.values[1].ToInt64());
    c.type = TypeOfOid(oid);
    int mod = row.values[2].ToInt();
    if ((oid == kBpchar || oid == kVarchar) && mod > 4) c.size = mod - 4;
    c.required = row.values[3].ToInt() != 0;
    c.key = row.values[4].ToInt() != 0;
    cols.push_back(c);
  }
  return cols;
}

bool PgLink::InTransaction() const {
  auto s = PQtransactionStatus(conn_);
  // A failed transaction (INERROR) still counts as open until its rollback, as does a command
  // still in progress (ACTIVE).
  return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

}  // namespace yz::servers
