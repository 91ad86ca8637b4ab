/*
 * Gives the module's servers one database face over either a SQLite file or a PostgreSQL link,
 * chosen by the path given to the constructor. For SQLite it opens the file, registers the SQL
 * functions the module's statements use (yz_* date and text helpers, dbo_* rule lookups), creates
 * the schema in one transaction and adds triggers that keep every DATETIME column as canonical
 * text. Query, Exec and Scalar prepare each text once through a statement cache, bind Variants by
 * position and read rows into DataPackets typed from the declared column types. With PostgreSQL
 * the same calls go to PgLink, and column names get back the capitals the select list wrote.
 * TableColumns caches each table's columns for the triggers and for Translate.
 */
#include "servers/database.h"

#include <sqlite3.h>

#include <cctype>
#include <cmath>

#include "platform/base/clock.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "servers/dialect.h"
#include "servers/pg_link.h"
#include "servers/postgres.h"

namespace yz::servers {

// Both arrays end with a null pointer: CreateSchema and LoadDemo run each script in order until
// they reach it.
extern const char* const kSchemaScripts[];
extern const char* const kDemoScripts[];

// Years outside 0 to 9999 fall back to Format; any other value gets the fixed-width text, 19
// characters without milliseconds and 23 with them. This is the same text IsCanonicalDateTime
// accepts, so a value bound this way passes the date-time triggers unchanged.
std::string DateTimeText(DateTime t) {
  int y, mo, d, h, mi, s, ms;
  t.Decode(&y, &mo, &d, &h, &mi, &s, &ms);
  if (y < 0 || y > 9999) return t.Format(ms ? "yyyy-mm-dd hh:nn:ss.zzz" : "yyyy-mm-dd hh:nn:ss");
  // Written digit by digit: this runs for every date-time bound or stored.
  char buf[24] = "0000-00-00 00:00:00.000";
  // Writes value right to left into width digits, padding with zeros: put(20, 45, 3) writes "045",
  // and a year 7 becomes "0007".
  auto put = [&](int at, int value, int width) {
    for (int k = width - 1; k >= 0; --k, value /= 10) buf[at + k] = static_cast<char>('0' + value % 10);
  };
  put(0, y, 4);
  put(5, mo, 2);
  put(8, d, 2);
  put(11, h, 2);
  put(14, mi, 2);
  put(17, s, 2);
  if (!ms) return std::string(buf, 19);
  put(20, ms, 3);
  return std::string(buf, 23);
}

namespace {

// Whether a text is already the canonical text of a valid date-time ("yyyy-mm-dd hh:nn:ss",
// with ".zzz" only when the milliseconds are not 0), so it can be kept as it is.
bool IsCanonicalDateTime(const unsigned char* t, int n) {
  // Only lengths 19 and 23 can match; for 19 just the first 19 shape characters are compared.
  // Years below 1000 are refused here and go through the full parse instead.
  if (n != 19 && n != 23) return false;
  static const char kShape[] = "dddd-dd-dd dd:dd:dd.ddd";
  for (int i = 0; i < n; ++i) {
    if (kShape[i] == 'd' ? (t[i] < '0' || t[i] > '9') : t[i] != static_cast<unsigned char>(kShape[i])) return false;
  }
  auto num = [&](int at, int width) {
    int v = 0;
    for (int k = 0; k < width; ++k) v = v * 10 + (t[at + k] - '0');
    return v;
  };
  int y = num(0, 4), mo = num(5, 2), d = num(8, 2);
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1000 || mo < 1 || mo > 12 || d < 1) return false;
  // The Gregorian leap rule: February has 29 days when the year divides by 4 but not by 100, or
  // divides by 400.
  int max = days[mo - 1] + (mo == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0) ? 1 : 0);
  if (d > max || num(11, 2) > 23 || num(14, 2) > 59 || num(17, 2) > 59) return false;
  // A 23-character text ending ".000" is not canonical, because DateTimeText drops zero
  // milliseconds; yz_dt rewrites it to the 19-character form.
  return n == 19 || num(20, 3) != 0;
}

// Uses the byte count rather than the NUL terminator, so the whole stored text is kept; a value
// with no text gives "".
std::string ColumnText(sqlite3_value* v) {
  const unsigned char* t = sqlite3_value_text(v);
  return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_value_bytes(v))) : std::string();
}

// The date-time of a stored value, or false when it is no date-time.
bool ValueDateTime(sqlite3_value* v, DateTime* out) {
  // Integers and floats are taken as day numbers for DateTime's double constructor. A text is
  // trimmed and then parsed. Null and blobs are not date-times.
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      *out = DateTime(sqlite3_value_double(v));
      return true;
    case SQLITE_TEXT: {
      auto dt = DateTime::Parse(text::Trim(ColumnText(v)));
      if (!dt) return false;
      *out = *dt;
      return true;
    }
    default:
      return false;
  }
}

// Reads the module's clock (GetClock) rather than SQLite's own time. It is registered as
// non-deterministic, so each use reads the clock again.
void FnGetDate(sqlite3_context* ctx, int, sqlite3_value**) {
  std::string s = DateTimeText(GetClock().Now());
  sqlite3_result_text(ctx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// Canonical date-time text of a value; refuses texts that are no date-time.
void FnDt(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // The checks run in this order: null stays null, canonical text is returned as it is without
  // parsing, and blank text becomes null. Anything else is parsed or taken as a day number. A text
  // that is no date-time raises an SQL error quoting it, which aborts the insert or update that
  // fired the trigger.
  sqlite3_value* v = argv[0];
  if (sqlite3_value_type(v) == SQLITE_NULL) return sqlite3_result_null(ctx);
  if (sqlite3_value_type(v) == SQLITE_TEXT && IsCanonicalDateTime(sqlite3_value_text(v), sqlite3_value_bytes(v)))
    return sqlite3_result_value(ctx, v);
  if (sqlite3_value_type(v) == SQLITE_TEXT && text::Trim(ColumnText(v)).empty()) return sqlite3_result_null(ctx);
  DateTime dt;
  if (!ValueDateTime(v, &dt)) {
    std::string msg(1, '\'');
    msg.append(ColumnText(v)).append("' is not a valid date and time");
    return sqlite3_result_error(ctx, msg.c_str(), -1);
  }
  std::string s = DateTimeText(dt);
  sqlite3_result_text(ctx, s.c_str(), -1, SQLITE_TRANSIENT);
}

// Only text values are reformatted. Numbers pass through unchanged, and so do texts that do not
// parse.
void DtStyle(sqlite3_context* ctx, sqlite3_value* v, const char* pattern) {
  if (sqlite3_value_type(v) == SQLITE_NULL) return sqlite3_result_null(ctx);
  DateTime dt;
  if (sqlite3_value_type(v) != SQLITE_TEXT || !ValueDateTime(v, &dt)) {
    sqlite3_result_value(ctx, v);  // not a date: converted as it stands
    return;
  }
  std::string s = dt.Format(pattern);
  sqlite3_result_text(ctx, s.c_str(), -1, SQLITE_TRANSIENT);
}
// Whole days from the day of the first date-time to the day of the second.
void FnDays(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // Each value is floored to its day, so the times of day do not count: day numbers 10.9 and 12.1
  // give 12 - 10 = 2. The result is negative when the second value is earlier. It is null when
  // either argument is null or no date-time.
  DateTime a, b;
  if (!ValueDateTime(argv[0], &a) || !ValueDateTime(argv[1], &b)) return sqlite3_result_null(ctx);
  auto day = [](DateTime t) { return static_cast<sqlite3_int64>(std::floor(t.Days())); };
  sqlite3_result_int64(ctx, day(b) - day(a));
}

// The 121 style keeps milliseconds and the 120 style drops them; both follow DtStyle's
// pass-through rules.
void FnDt121(sqlite3_context* ctx, int, sqlite3_value** argv) { DtStyle(ctx, argv[0], "yyyy-mm-dd hh:nn:ss.zzz"); }
void FnDt120(sqlite3_context* ctx, int, sqlite3_value** argv) { DtStyle(ctx, argv[0], "yyyy-mm-dd hh:nn:ss"); }

// Floats are written with FormatNumber. Integers, texts and blobs give SQLite's own text of the
// value, and null stays null.
void FnText(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_value* v = argv[0];
  std::string s;
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
      return sqlite3_result_null(ctx);
    case SQLITE_FLOAT:
      s = FormatNumber(sqlite3_value_double(v));
      break;
    default:
      s = ColumnText(v);
  }
  sqlite3_result_text(ctx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// dbo functions: each reads its rule table; an empty text means "no objection".
void Lookup(sqlite3_context* ctx, const char* sql, int argc, sqlite3_value** argv) {
  sqlite3* db = sqlite3_context_db_handle(ctx);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
    sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
    return;
  }
  for (int i = 0; i < argc; ++i) sqlite3_bind_value(st, i + 1, argv[i]);
  std::string out;
  if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
    out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  sqlite3_finalize(st);
  sqlite3_result_text(ctx, out.c_str(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}
// These functions are registered with argc -1 (any count). Each checks for the minimum here;
// Lookup binds only the first two arguments (one for the stop limit), so extra arguments are
// ignored.
void FnYzLimit(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (argc < 2) return sqlite3_result_error(ctx, "dbo.Get_yz_limit needs the order code and the serial", -1);
  Lookup(ctx, "select limit_info from yz_limit_rule where order_code = ?1 and serial = ?2", 2, argv);
}
void FnAddInform(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (argc < 2) return sqlite3_result_error(ctx, "dbo.Get_yz_addinform needs the order code and the serial", -1);
  Lookup(ctx, "select inform from yz_addinform where order_code = ?1 and serial = ?2", 2, argv);
}
void FnStopLimit(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (argc < 1) return sqlite3_result_error(ctx, "dbo.Get_yz_stop_limit needs the order number", -1);
  Lookup(ctx, "select limit_info from yz_stop_limit where act_order_no = ?1", 1, argv);
}

void RegisterFunctions(sqlite3* db) {
  struct F {
    const char* name;
    int argc;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
    bool deterministic;
  };
  // The dbo_* functions read tables and yz_getdate reads the clock, so none of them is
  // deterministic. The others depend only on their arguments.
  const F fns[] = {{"yz_getdate", 0, FnGetDate, false},  {"yz_dt", 1, FnDt, true},
                   {"yz_dt121", 1, FnDt121, true},       {"yz_dt120", 1, FnDt120, true},
                   {"yz_text", 1, FnText, true},         {"yz_days", 2, FnDays, true},
                   {"dbo_get_yz_limit", -1, FnYzLimit, false},
                   {"dbo_get_yz_addinform", -1, FnAddInform, false}, {"dbo_get_yz_stop_limit", -1, FnStopLimit, false}};
  for (const auto& f : fns)
    sqlite3_create_function_v2(db, f.name, f.argc, SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0), nullptr,
                               f.fn, nullptr, nullptr, nullptr);
}

// The size is the first number inside the parentheses: "varchar(20)" gives String with size 20,
// and "numeric(10,2)" gives Float with size reset to 0. Matching ignores case. Unknown or empty
// declarations are String.
data::FieldType TypeOfDecl(const std::string& declIn, int* size) {
  std::string decl = text::Lower(declIn);
  *size = 0;
  size_t p = decl.find('(');
  if (p != std::string::npos) {
    int64_t n = 0;
    size_t e = decl.find_first_of(",)", p);
    if (ParseInteger(decl.substr(p + 1, e - p - 1), &n)) *size = static_cast<int>(n);
    decl = text::Trim(decl.substr(0, p));
  }
  using data::FieldType;
  if (decl == "datetime" || decl == "smalldatetime" || decl == "date") return FieldType::DateTime;
  if (decl == "smallint" || decl == "tinyint") return FieldType::SmallInt;
  if (decl == "int" || decl == "integer") return FieldType::Integer;
  if (decl == "bigint") return FieldType::LargeInt;
  if (decl == "numeric" || decl == "decimal" || decl == "float" || decl == "real" || decl == "money") {
    *size = 0;
    return FieldType::Float;
  }
  if (decl == "blob" || decl == "image" || decl == "varbinary") return FieldType::Blob;
  if (decl == "char" || decl == "nchar") return FieldType::FixedChar;
  return FieldType::String;
}

}  // namespace

Database::Database(const std::string& path, bool withDemo) : path_(path) {
  // "postgresql:" is 11 characters. When the rest starts with "//", the whole text goes to PgLink
  // as a URI; otherwise only the rest is passed, as a connection text.
  if (text::StartsWith(text::Lower(path), "postgresql:")) {
    std::string rest = path.substr(11);
    OpenPostgres(text::StartsWith(rest, "//") ? path : rest, withDemo);
    return;
  }
  // One thread works a connection at a time (the module has no other threads), so SQLite
  // need not lock the connection around every call.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  // sqlite3_open_v2 may leave a handle even when it fails, so the handle is closed; a null handle
  // means allocation failed.
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw Error("Cannot open the database '" + path + "': " + msg);
  }
  // A database that cannot be set up is closed again: the destructor does not run for it.
  try {
    // A lock held by another connection is waited on for up to 5000 ms before the call fails.
    // "fresh" is read before CreateSchema, so the demo is loaded only into a file that had no
    // tables. CreateSchema runs on every open, not only for a fresh file.
    sqlite3_busy_timeout(db_, 5000);
    RegisterFunctions(db_);
    bool fresh = Scalar("select count(*) from sqlite_master where type = 'table'").ToInt() == 0;
    CreateSchema();
    if (fresh && withDemo) LoadDemo();
  } catch (...) {
    // Cached statements are finalized first: sqlite3_close leaves a connection open while
    // statements remain unfinalized.
    for (auto& [sql, st] : cache_) sqlite3_finalize(st);
    cache_.clear();
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

// A database without tables gets the schema (and the demo ward) in one transaction.
void Database::OpenPostgres(const std::string& conninfo, bool withDemo) {
  pg_ = std::make_unique<PgLink>(conninfo);
  // Nothing is created when the current schema already has any table.
  if (Scalar("select count(*) from pg_tables where schemaname = current_schema()").ToInt() != 0) return;
  if (!withDemo) throw Error("The PostgreSQL database has no tables; load yzserver --print-schema postgresql into it");
  pg_->ExecScript(PostgresWardScript());
}

const TranslatedSql& Database::Translate(const std::string& text) {
  // For SQLite the text is translated with the default target. For PostgreSQL the translator is
  // also told which columns are DATETIME, using the TableColumns cache.
  if (!pg_) return TranslateSqlOnce(text);
  DateTimeColumns columns = [this](const std::string& table, const std::string& column) {
    return IsDateTimeColumn(table, column);
  };
  return TranslateSqlOnce(text, SqlTarget::Postgres, &columns);
}

bool Database::InTransaction() const {
  if (pg_) return pg_->InTransaction();
  // SQLite leaves autocommit while a "begin" is open, so 0 means a transaction is running.
  return sqlite3_get_autocommit(db_) == 0;
}

Database::~Database() {
  // For a PostgreSQL database db_ stays null, and sqlite3_close with a null pointer does nothing.
  for (auto& [sql, st] : cache_) sqlite3_finalize(st);
  sqlite3_close(db_);
}

// sqlite3_exec runs every statement of the text in turn, unlike Prepare, which refuses a second
// statement. The error text is copied before it is freed and then thrown.
void Database::ExecScript(const std::string& sql) {
  if (pg_) return pg_->ExecScript(sql);
  char* err = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "error";
    sqlite3_free(err);
    throw Error(msg);
  }
}

// One transaction: a file database is written (and synced) once, not once per table, and a
// creation that fails leaves no half-made schema behind.
void Database::CreateSchema() {
  // The column cache is emptied on both paths. AddDateTimeTriggers filled it inside the
  // transaction, so later reads see the committed schema.
  if (pg_) throw Error("The PostgreSQL schema is loaded from yzserver --print-schema postgresql");
  ExecScript("begin");
  try {
    for (const char* const* script = kSchemaScripts; *script; ++script) ExecScript(*script);
    AddDateTimeTriggers();
    ExecScript("commit");
  } catch (...) {
    ExecScript("rollback");
    tableColumns_.clear();
    throw;
  }
  tableColumns_.clear();
}

void Database::LoadDemo() {
  if (pg_) throw Error("The PostgreSQL demo ward is loaded from yzserver --print-schema postgresql");
  ExecScript("begin");
  try {
    for (const char* const* script = kDemoScripts; *script; ++script) ExecScript(*script);
    ExecScript("commit");
  } catch (...) {
    ExecScript("rollback");
    throw;
  }
}

// Every DATETIME column keeps the canonical text: whatever is inserted or written (a text
// literal in any accepted form, a day number) is normalised, and a text that is no date-time
// is refused. One trigger per table and change checks all its date-time columns at once (a
// table's insert costs one check, not one trigger per column); earlier per-column triggers of
// a database file are dropped.
void Database::AddDateTimeTriggers() {
  // For a table t with DATETIME columns a and b, the insert trigger reads "when (new.a is not null
  // and new.a is not yz_dt(new.a)) or (...b...) begin update t set a = yz_dt(new.a), b =
  // yz_dt(new.b) where rowid = new.rowid; end". Rows that are already canonical skip the update.
  // Its own update writes canonical values, so the update trigger's condition is false when it
  // fires again. "is not" compares null-safely.
  auto tables = Query("select name from sqlite_master where type = 'table' and name not like 'sqlite_%'");
  std::string script;
  for (const auto& row : tables.rows) {
    std::string t = row.values[0].ToString();
    std::vector<std::string> cols;
    for (const auto& c : TableColumns(t))
      if (c.type == data::FieldType::DateTime) cols.push_back(c.name);
    if (cols.empty()) continue;
    std::string when, sets;
    for (const auto& c : cols) {
      // Drops the triggers named per column; the per-table triggers below use other names.
      script += "drop trigger if exists yzdt_" + t + "_" + c + "_i;\ndrop trigger if exists yzdt_" + t + "_" + c + "_u;\n";
      when += (when.empty() ? " when " : " or ") + ("(new." + c + " is not null and new." + c + " is not yz_dt(new." + c + "))");
      sets += (sets.empty() ? "" : ", ") + c + " = yz_dt(new." + c + ")";
    }
    std::string body = " begin update " + t + " set " + sets + " where rowid = new.rowid; end;\n";
    script += "create trigger if not exists yzdt_" + t + "_i after insert on " + t + " for each row" + when + body;
    script += "create trigger if not exists yzdt_" + t + "_u after update of " + text::Join(cols, ", ") + " on " + t +
              " for each row" + when + body;
  }
  ExecScript(script);
}

// A cache hit is reset and its bindings cleared, so every parameter starts as null. Bind relies on
// this. The cache key is the exact text, so texts that differ only in spacing are prepared
// separately.
sqlite3_stmt* Database::Prepare(const std::string& sql) {
  auto it = cache_.find(sql);
  if (it != cache_.end()) {
    sqlite3_reset(it->second);
    sqlite3_clear_bindings(it->second);
    return it->second;
  }
  sqlite3_stmt* st = nullptr;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, &tail) != SQLITE_OK) {
    std::string msg = sqlite3_errmsg(db_);
    sqlite3_finalize(st);
    throw Error(msg + " (in: " + sql + ")");
  }
  if (!st) throw Error("Empty SQL text");
  // One statement per text: a second one would otherwise be dropped without a word.
  if (tail && *tail) {
    sqlite3_stmt* more = nullptr;
    int rc = sqlite3_prepare_v2(db_, tail, -1, &more, nullptr);
    bool another = rc != SQLITE_OK || more != nullptr;
    sqlite3_finalize(more);
    if (another) {
      sqlite3_finalize(st);
      throw Error("Several statements in one text; send them one at a time (in: " + sql + ")");
    }
  }
  // Past 500 entries every cached statement is finalized and the cache starts again empty; only
  // the statement being added is kept.
  if (cache_.size() > 500) {  // keep the cache bounded for ad-hoc texts
    for (auto& [s, old] : cache_) sqlite3_finalize(old);
    cache_.clear();
  }
  cache_[sql] = st;
  return st;
}

// The number of values must match the statement's parameter count exactly, and the values are
// bound in order as ?1, ?2 and so on.
void Database::Bind(sqlite3_stmt* st, size_t given, const Variant* const* values) {
  int count = sqlite3_bind_parameter_count(st);
  if (count != static_cast<int>(given))
    throw Error("The statement expects " + std::to_string(count) + " parameters, " + std::to_string(given) +
                " were given");
  // Prepare left every parameter null, so that a null value needs no call of its own: a saved
  // row is mostly nulls.
  for (int i = 0; i < count; ++i) {
    const Variant& v = *values[i];
    int k = i + 1;
    switch (v.Type()) {
      case VarType::Unassigned:
      case VarType::Null:
        break;
      case VarType::Bool:
        sqlite3_bind_int(st, k, v.ToBool() ? 1 : 0);
        break;
      case VarType::Int:
      case VarType::Int64:
        sqlite3_bind_int64(st, k, v.ToInt64());
        break;
      case VarType::Double:
        sqlite3_bind_double(st, k, v.ToDouble());
        break;
      case VarType::DateTime: {
        // A DateTime is bound as canonical text, matching what the triggers store.
        std::string s = DateTimeText(v.ToDateTime());
        sqlite3_bind_text(st, k, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        break;
      }
      case VarType::Bytes:
        sqlite3_bind_blob(st, k, v.AsBytes().data.data(), static_cast<int>(v.AsBytes().data.size()), SQLITE_TRANSIENT);
        break;
      case VarType::Array:
        throw Error("An array cannot be a statement parameter");
      case VarType::Text: {
        // The caller's values outlive the statement's run (it is reset before the call returns)
        // and the next run clears the parameters first: the text is read where it lies.
        const std::string& s = *v.TextPtr();
        sqlite3_bind_text(st, k, s.c_str(), static_cast<int>(s.size()), SQLITE_STATIC);
        break;
      }
      // Any other type is bound as its text form.
      default: {
        std::string s = v.ToString();
        sqlite3_bind_text(st, k, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
      }
    }
  }
}

namespace {
// The pointers point into values and are valid only while that vector lives and is not changed.
std::vector<const Variant*> Pointers(const std::vector<Variant>& values) {
  std::vector<const Variant*> out;
  out.reserve(values.size());
  for (const auto& v : values) out.push_back(&v);
  return out;
}

// Bytes with the high bit set count as name characters, so names written in multi-byte text stay
// whole.
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || (c & 0x80); }

// PostgreSQL folds a name written without quotes to lower case: a column named "ID号" in the
// statement comes back as "id号", where SQLite (and the module's grids, which show it as a
// title) keep it as written. The answer's columns get their names back as the statement's
// select list wrote them: a name with capitals followed by a comma or by "from" (an alias, with
// or without "as", or a column); quoted texts and names are skipped.
void KeepAliasCase(const std::string& sql, data::DataPacket& p) {
  std::map<std::string, std::string> written;
  for (size_t i = 0; i < sql.size();) {
    char c = sql[i];
    if (c == '\'' || c == '"') {
      size_t end = sql.find(c, i + 1);
      i = end == std::string::npos ? sql.size() : end + 1;
      continue;
    }
    if (!IsNameChar(c)) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < sql.size() && IsNameChar(sql[j])) ++j;
    size_t k = j;
    while (k < sql.size() && std::isspace(static_cast<unsigned char>(sql[k]))) ++k;
    bool listEnd = k == sql.size() || sql[k] == ',' ||
                   (k + 4 <= sql.size() && text::SameText(std::string_view(sql).substr(k, 4), "from") &&
                    (k + 4 == sql.size() || !IsNameChar(sql[k + 4])));
    if (listEnd) {
      std::string name = sql.substr(i, j - i);
      std::string lower = text::Lower(name);
      if (lower != name) written.emplace(std::move(lower), std::move(name));
    }
    i = j;
  }
  if (written.empty()) return;
  for (auto& col : p.columns) {
    auto it = written.find(col.name);
    if (it != written.end()) col.name = it->second;
  }
}
}  // namespace

data::DataPacket Database::Query(const std::string& sql, const std::vector<Variant>& values, int maxRows) {
  if (pg_) {
    data::DataPacket p = pg_->Query(sql, values.size(), Pointers(values).data(), maxRows);
    KeepAliasCase(sql, p);
    return p;
  }
  // A column's type comes from its declaration when there is one. Expressions have none, so the
  // first non-null value decides: integer gives Integer, float gives Float (and also turns an
  // Integer start into Float), blob gives Blob, and text marks the column typed without changing
  // its type.
  sqlite3_stmt* st = Prepare(sql);
  Bind(st, values.size(), Pointers(values).data());
  data::DataPacket p;
  int n = sqlite3_column_count(st);
  std::vector<bool> typed(static_cast<size_t>(n), false);
  for (int c = 0; c < n; ++c) {
    data::PacketColumn col;
    col.name = sqlite3_column_name(st, c);
    if (const char* decl = sqlite3_column_decltype(st, c)) {
      col.type = TypeOfDecl(decl, &col.size);
      typed[static_cast<size_t>(c)] = true;
    }
    p.columns.push_back(col);
  }
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    // With maxRows > 0, one more row is stepped and then dropped; the loop ends with rc still
    // SQLITE_ROW, which is not an error.
    if (maxRows > 0 && static_cast<int>(p.rows.size()) >= maxRows) break;
    data::PacketRow row;
    row.values.reserve(static_cast<size_t>(n));
    for (int c = 0; c < n; ++c) {
      auto& col = p.columns[static_cast<size_t>(c)];
      switch (sqlite3_column_type(st, c)) {
        case SQLITE_NULL:
          row.values.emplace_back();
          break;
        case SQLITE_INTEGER:
          // Integers stored in a Float column are read as doubles.
          if (col.type == data::FieldType::Float) row.values.emplace_back(sqlite3_column_double(st, c));
          else row.values.emplace_back(static_cast<int64_t>(sqlite3_column_int64(st, c)));
          if (!typed[static_cast<size_t>(c)]) {
            col.type = data::FieldType::Integer;
            typed[static_cast<size_t>(c)] = true;
          }
          break;
        case SQLITE_FLOAT:
          row.values.emplace_back(sqlite3_column_double(st, c));
          if (!typed[static_cast<size_t>(c)] || col.type == data::FieldType::Integer) {
            col.type = data::FieldType::Float;
            typed[static_cast<size_t>(c)] = true;
          }
          break;
        case SQLITE_BLOB: {
          const char* b = static_cast<const char*>(sqlite3_column_blob(st, c));
          row.values.emplace_back(Bytes{std::string(b ? b : "", static_cast<size_t>(sqlite3_column_bytes(st, c)))});
          if (!typed[static_cast<size_t>(c)]) {
            col.type = data::FieldType::Blob;
            typed[static_cast<size_t>(c)] = true;
          }
          break;
        }
        default: {
          std::string s(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                        static_cast<size_t>(sqlite3_column_bytes(st, c)));
          // In a DateTime column a text that parses becomes a DateTime, blank text becomes null,
          // and any other text is kept as text.
          if (col.type == data::FieldType::DateTime) {
            auto dt = DateTime::Parse(s);
            if (dt) row.values.emplace_back(*dt);
            else if (text::Trim(s).empty()) row.values.emplace_back();
            else row.values.emplace_back(std::move(s));
          } else {
            row.values.emplace_back(std::move(s));
          }
          typed[static_cast<size_t>(c)] = true;
        }
      }
    }
    p.rows.push_back(std::move(row));
  }
  // The message is read before the reset, which could replace it.
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    std::string msg = sqlite3_errmsg(db_);
    sqlite3_reset(st);
    throw Error(msg);
  }
  // Integer columns whose values were stored as integers stay Integer; a column typed Float
  // after an Integer start converts the earlier values (they compare equal anyway).
  sqlite3_reset(st);
  return p;
}

int Database::Exec(const std::string& sql, const std::vector<Variant>& values) {
  if (pg_) return pg_->Exec(sql, values.size(), Pointers(values).data());
  sqlite3_stmt* st = Prepare(sql);
  Bind(st, values.size(), Pointers(values).data());
  return Run(st);
}

// Takes pointers directly, so a caller can pass values it already holds without copying them.
int Database::Exec(const std::string& sql, const std::vector<const Variant*>& values) {
  if (pg_) return pg_->Exec(sql, values.size(), values.data());
  sqlite3_stmt* st = Prepare(sql);
  Bind(st, values.size(), values.data());
  return Run(st);
}

int Database::Run(sqlite3_stmt* st) {
  int rc;
  // Rows a statement returns are stepped through and discarded, so the statement runs to
  // completion.
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) {
    std::string msg = sqlite3_errmsg(db_);
    sqlite3_reset(st);
    throw Error(msg);
  }
  sqlite3_reset(st);
  // sqlite3_changes counts the rows changed by the last INSERT, UPDATE or DELETE. Changes made by
  // triggers, such as the date-time rewrite, are not included.
  return sqlite3_changes(db_);
}

Variant Database::Scalar(const std::string& sql, const std::vector<Variant>& values) {
  // Reads at most one row; no row, or a row with no columns, gives an empty Variant.
  auto p = Query(sql, values, 1);
  if (p.rows.empty() || p.rows[0].values.empty()) return Variant();
  return p.rows[0].values[0];
}

std::vector<data::PacketColumn> Database::TableColumns(const std::string& table) {
  // The cache is keyed by the lower-case table name. A table that does not exist gives an empty
  // list, and that list is cached too.
  auto it = tableColumns_.find(text::Lower(table));
  if (it != tableColumns_.end()) return it->second;
  std::vector<data::PacketColumn> cols;
  if (pg_) {
    cols = pg_->TableColumns(table);
    tableColumns_[text::Lower(table)] = cols;
    return cols;
  }
  sqlite3_stmt* st = nullptr;
  std::string sql = "pragma table_info(" + text::SqlLiteral(table) + ")";
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      data::PacketColumn c;
      c.name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
      const unsigned char* decl = sqlite3_column_text(st, 2);
      c.type = TypeOfDecl(decl ? reinterpret_cast<const char*>(decl) : "", &c.size);
      c.required = sqlite3_column_int(st, 3) != 0;
      c.key = sqlite3_column_int(st, 5) != 0;
      cols.push_back(c);
    }
  }
  sqlite3_finalize(st);
  tableColumns_[text::Lower(table)] = cols;
  return cols;
}

bool Database::IsDateTimeColumn(const std::string& table, const std::string& column) {
  // Column names are compared ignoring case. An unknown table or column answers false.
  for (const auto& c : TableColumns(table))
    if (text::SameText(c.name, column)) return c.type == data::FieldType::DateTime;
  return false;
}

}  // namespace yz::servers
