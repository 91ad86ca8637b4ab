/*
 * Checks the SQL dialect translator on SQL Server style text: what it rewrites for SQLite, which
 * constructs it refuses and names, how it lists named parameters in the order their question marks
 * appear, and its nesting limit. It also covers the script converter from SQLite to PostgreSQL,
 * the PostgreSQL target with numbered parameters, and the wrapping of values written into columns
 * that a caller-supplied predicate marks as date-times. TranslateSql returns both the rewritten
 * text and the parameter names, and tests compare both.
 */
#include <gtest/gtest.h>

#include "platform/base/text.h"
#include "servers/dialect.h"
#include "servers/postgres.h"

namespace yz::servers {
namespace {

TEST(Dialect, TranslatesKnownConstructs) {
  // Each case pairs an input with the exact text expected, covering top, date functions, isnull,
  // convert styles, old outer-join operators, string concatenation, N prefixes, dbo functions,
  // named parameters and a trailing semicolon.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"select top 1 * from t order by a desc ", "select * from t order by a desc limit 1"},
      {"select distinct top (5) a from t", "select distinct a from t limit 5"},
      {"select getdate(), GetDate(), getDate ()", "select yz_getdate(), yz_getdate(), yz_getdate()"},
      {"select isnull(b.x,'1') x from t b", "select ifnull(b.x,'1') x from t b"},
      {"select convert(varchar(19),GetDate(),121)", "select substr(yz_dt121(yz_getdate()),1,19)"},
      {"select convert(datetime, '2024-05-06')", "select yz_dt('2024-05-06')"},
      {"select  a.*,isnull(b.order_class,'1') order_class from a_employee_mi a,a_employee_add_info b "
       "where a.emp_sn*=b.emp_sn and a.emp_sn = '00003'",
       "select a.*,ifnull(b.order_class,'1') order_class from a_employee_mi a left join a_employee_add_info b on "
       "a.emp_sn=b.emp_sn where a.emp_sn = '00003'"},
      {"select * from a x, b y where y.k =* x.k", "select * from a x left join b y on y.k = x.k"},
      {"select name + '(' + code + ')' from t", "select name || '(' || code || ')' from t"},
      {"select a + 1 from t where n = N'张'", "select a + 1 from t where n = '张'"},
      {"select dbo.Get_yz_limit('a','b') as limit_info from a_hospital",
       "select dbo_get_yz_limit('a','b') as limit_info from a_hospital"},
      {"select * from t where a = :a and b in (select c from u where d = :a)",
       "select * from t where a = ? and b in (select c from u where d = ?)"},
      {"select top 2 x from (select top 3 x from t) s", "select x from (select x from t limit 3) s limit 2"},
      {"insert into t (a, b) values ('x''y', 1);", "insert into t (a, b) values ('x''y', 1)"},
  };
  // The input is streamed along with the failure so a broken case names itself.
  for (const auto& c : cases) EXPECT_EQ(TranslateSql(c.in).sql, c.out) << c.in;
  auto t = TranslateSql("select :a, :b, :a");
  // A parameter used twice appears twice, once for each question mark, in text order.
  EXPECT_EQ(t.params, (std::vector<std::string>{"a", "b", "a"}));
}

TEST(Dialect, RefusesUnknownConstructsNamingThem) {
  // Each case pairs a refused input with the words its error must contain.
  struct Case {
    const char* in;
    const char* named;
  } cases[] = {
      {"select datediff(day, a, b) from t", "function datediff"},
      {"exec sp_who", "exec"},
      {"select @x", "variable @x"},
      {"select * from #tmp", "temporary table #tmp"},
      {"select convert(varchar(10), a, 112) from t", "convert style 112"},
      {"select dbo.Unknown_fn(1) from a_hospital", "function dbo.Unknown_fn"},
      {"select * from t with (nolock)", "nolock"},
      {"select top 10 percent * from t", "top 10 percent"},
      {"select * from a x, b y where x.k *= y.k or x.z = 1", "'*=' combined with 'or'"},
      {"select 1; select 2", "several statements"},
      {"select 'abc from t", "unterminated text literal"},
      {"select (a from t", "unbalanced"},
      {"select $abc from t", "name $abc"},
      {"select a@b from t", "name a@b"},
      {"select 'a'N'b'", "text literal directly after 'a'"},
      {"select x'41'", "text literal directly after x"},
      {"select \"a\"\"b\" from t", "quoted name directly after"},
  };
  for (const auto& c : cases) {
    try {
      TranslateSql(c.in);
      ADD_FAILURE() << "accepted: " << c.in;
    } catch (const Error& e) {
      // The error must name the construct and also say "not supported", so a user can tell a
      // refusal from another failure.
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << c.in << " -> " << e.what();
      EXPECT_NE(std::string(e.what()).find("not supported"), std::string::npos) << e.what();
    }
  }
}

TEST(Dialect, RefusesNestingPastTheLimit) {
  // 101 opening parentheses, one past the limit of 100.
  std::string deep = "select " + std::string(101, '(') + "1" + std::string(101, ')');
  try {
    TranslateSql(deep);
    ADD_FAILURE() << "accepted";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("parentheses nested deeper than 100"), std::string::npos) << e.what();
  }
}

// Conditions an outer join moves into 'on' keep their parameters, and every parameter is
// bound in the order its '?' stands in the translated text.
TEST(Dialect, OuterJoinKeepsParameterOrder) {
  // The condition x.k *= y.k moves into the join's on clause while the others stay in where, so :c
  // must come before :b in the bound list exactly as their marks now stand.
  auto t = TranslateSql("select :a, x.c from t x, u y where x.k *= y.k and y.z = :c and x.d = :b");
  EXPECT_EQ(t.sql, "select ?, x.c from t x left join u y on x.k = y.k where y.z = ? and x.d = ?");
  EXPECT_EQ(t.params, (std::vector<std::string>{"a", "c", "b"}));
  size_t marks = 0;
  // Counting the question marks checks that no parameter was lost or duplicated while conditions
  // moved.
  for (char ch : t.sql) marks += ch == '?';
  EXPECT_EQ(marks, t.params.size());
}

// Nesting at the limit translates in time linear in its size; deeper input is refused cleanly.
TEST(Dialect, DeepNestingIsLinearAndLimited) {
  // The 99 parentheses plus the one opened by convert reach exactly 100, which is still accepted.
  std::string deep = "select " + std::string(99, '(') + "convert(int, :p)" + std::string(99, ')');
  auto t = TranslateSql(deep);
  EXPECT_EQ(t.params, (std::vector<std::string>{"p"}));
  // 8000 levels must be refused by the limit rather than by exhausting the stack or time.
  std::string huge = "select " + std::string(8000, '(') + "1" + std::string(8000, ')');
  EXPECT_THROW(TranslateSql(huge), Error);
}

}  // namespace
}  // namespace yz::servers

namespace yz::test {
namespace {

TEST(PostgresScript, TurnsTheSqliteWordsAndLeavesTextsAlone) {
  // Each case gives SQLite script text and the PostgreSQL text expected, including types,
  // autoincrement, virtual columns, collations, views, insert or replace and ignore, and comments
  // whose words must not be touched.
  struct Case {
    const char* sqlite;
    const char* postgres;
  } cases[] = {
      {"create table t (d datetime, b blob, x datetime_text);", "create table t (d timestamp(3), b bytea, x datetime_text);"},
      {"id integer primary key   autoincrement, n int", "id integer generated by default as identity primary key, n int"},
      {"name2 varchar(9) generated always as (name) virtual", "name2 varchar(9) generated always as (name) stored"},
      {"create index if not exists i on t (py collate nocase);", "create index if not exists i on t (py);"},
      {"create view if not exists v as select ifnull(a, '0') from t;", "create or replace view v as select coalesce(a, '0') from t;"},
      {"insert or replace into t values (1, 'a; datetime ''b''');\ninsert into t values (2);",
       "insert into t values (1, 'a; datetime ''b''') on conflict do nothing;\ninsert into t values (2);"},
      {"INSERT OR IGNORE\n  INTO t (a) values ('x');", "insert into t (a) values ('x') on conflict do nothing;"},
      {"-- the doctor's blob\nselect 1;", "-- the doctor's blob\nselect 1;"},
  };
  // The converter is a free function of the script text alone and needs no database.
  for (const auto& k : cases) EXPECT_EQ(servers::ToPostgres(k.sqlite), k.postgres) << k.sqlite;
}

}  // namespace
}  // namespace yz::test

namespace yz::servers {
namespace {

// Under the PostgreSQL target each occurrence of a parameter gets its own number, so :k used twice
// becomes $1 and $2, while like turns into ilike and both isnull and ifnull turn into coalesce.
TEST(Dialect, PostgresTargetNumbersParametersAndKeepsSqlitesMeanings) {
  struct Case {
    const char* text;
    const char* postgres;  // empty: refused
  } cases[] = {
      {"select a from t where b like :k and c = :k", "select a from t where b ilike $1 and c = $2"},
      {"select isnull(a, :x), ifnull(b, 0) from t where c in (select d from u where e = :y) and f = :z",
       "select coalesce(a, $1), coalesce(b, 0) from t where c in (select d from u where e = $2) and f = $3"},
      {"select top 5 convert(varchar(10), d, 23) from t where n = :n",
       "select substr(substr(yz_dt121(d),1,10),1,10) from t where n = $1 limit 5"},
      {"select julianday(d) from t", ""},
  };
  for (const auto& k : cases) {
    // An empty expected text marks a case that the PostgreSQL target must refuse.
    if (!*k.postgres) {
      EXPECT_THROW(TranslateSql(k.text, SqlTarget::Postgres), Error) << k.text;
      continue;
    }
    TranslatedSql t = TranslateSql(k.text, SqlTarget::Postgres);
    EXPECT_EQ(t.sql, k.postgres) << k.text;
    TranslatedSql s = TranslateSql(k.text);
    // Both targets must bind the same names in the same order, so one parameter list serves either
    // database.
    EXPECT_EQ(t.params, s.params) << k.text;  // the same parameters, in the same order
    // The SQLite output keeps question marks and never numbered placeholders.
    EXPECT_EQ(s.sql.find('$'), std::string::npos) << s.sql;
  }
}

TEST(Dialect, PostgresValuesWrittenIntoDateTimeColumnsAreDateTimes) {
  // Columns named "*_time" of table t are date-times; other statements stay as they are.
  DateTimeColumns dateTime = [](const std::string& table, const std::string& column) {
    std::string c = text::Lower(column);
    // The size test needs at least one character before "_time", so a column named just "_time"
    // does not match.
    return text::SameText(table, "t") && c.size() > 5 && c.substr(c.size() - 5) == "_time";
  };
  // Cases cover inserts with values and parameters, updates, a table not covered by the predicate,
  // insert from select, several value rows, a row with too few values, a malformed set clause and
  // a select, the last ones expected unchanged.
  struct Case {
    const char* text;
    const char* postgres;
  } cases[] = {
      {"insert into t (who, begin_time, end_time) values ('a', convert(varchar(19),getdate(),121) , :e)",
       "insert into t (who, begin_time, end_time) values ('a', yz_dt(substr(yz_dt121(yz_getdate()),1,19)) , yz_dt($1))"},
      {"insert into T (BEGIN_TIME) values ('2024-05-06 09:30:15')", "insert into T (BEGIN_TIME) values (yz_dt('2024-05-06 09:30:15'))"},
      {"update t set end_time =convert(varchar(19),getdate(),121), who = :w where end_time > getdate()",
       "update t set end_time =yz_dt(substr(yz_dt121(yz_getdate()),1,19)), who = $1 where end_time > yz_getdate()"},
      {"update u set end_time = '' where a = 1", "update u set end_time = '' where a = 1"},
      {"insert into t (who, end_time) select a, b from u", "insert into t (who, end_time) select a, b from u"},
      {"insert into t (who, end_time) values ('a', :x), ('b', '')",
       "insert into t (who, end_time) values ('a', yz_dt($1)), ('b', yz_dt(''))"},
      {"insert into t (who, end_time) values ('a'), ('b', '')", "insert into t (who, end_time) values ('a'), ('b', '')"},
      {"update t set a.end_time + 1 where x = 1", "update t set a.end_time + 1 where x = 1"},
      {"select end_time from t", "select end_time from t"},
  };
  // The predicate is passed by address as a third argument and is used only together with the
  // PostgreSQL target here.
  for (const auto& k : cases) EXPECT_EQ(TranslateSql(k.text, SqlTarget::Postgres, &dateTime).sql, k.postgres) << k.text;
}

}  // namespace
}  // namespace yz::servers
