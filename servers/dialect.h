// Turns SQL text written in the module's database dialect into SQLite text (or PostgreSQL
// text). Anything the translator does not know is refused with an error naming the construct.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/error.h"

namespace yz::servers {

struct TranslatedSql {
  std::string sql;                  // SQLite text, parameters as '?' in order ($1, $2 ... for PostgreSQL)
  std::vector<std::string> params;  // name of each ':name' parameter, in order (names may repeat)
  bool limited = false;             // the statement itself limits its rows (top n, limit)
};

// The database the text is translated for. SQLite is the embedded servers'; PostgreSQL's
// text has $n parameters, coalesce for isnull/ifnull and ilike for like (SQLite's LIKE ignores
// case), and calls the same yz_ and dbo_ helper functions, which its schema script defines
// (postgres.h).
enum class SqlTarget { Sqlite, Postgres };

// Whether a table's column holds date-times (table and column as the text names them).
using DateTimeColumns = std::function<bool(const std::string& table, const std::string& column)>;

// Throws yz::Error "SQL construct not supported: <construct>" for unknown constructs.
// With `dateTime` (PostgreSQL, which assigns no text to a timestamp column): every value an
// "insert into t (cols) values (...)[, (...)]" or an "update t set col = ..." writes into a
// date-time column is converted with yz_dt(...), which takes a text (an empty one is null) or a
// date-time, so the module's convert(varchar(19), getdate(), 121) goes into a datetime column
// as on SQLite.
TranslatedSql TranslateSql(std::string_view text, SqlTarget target = SqlTarget::Sqlite,
                           const DateTimeColumns* dateTime = nullptr);
// The same, remembered for texts translated before: the servers translate the same few texts
// on every request. The answer stays valid until the next call. Texts translated with
// `dateTime` are remembered apart; the servers pass the one schema's columns.
const TranslatedSql& TranslateSqlOnce(const std::string& text, SqlTarget target = SqlTarget::Sqlite,
                                      const DateTimeColumns* dateTime = nullptr);
// The translated statement answering at most `rows` rows (0: all): a select that does not
// limit itself gets a limit, so SQLite keeps only the first rows of its order.
std::string WithRowLimit(const TranslatedSql& t, int rows);

// Names of the 'dbo.' functions the servers provide (lower case, without "dbo.").
const std::vector<std::string>& DatabaseFunctions();

}  // namespace yz::servers
