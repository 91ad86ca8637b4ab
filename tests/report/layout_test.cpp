// Layout format (JSON load/save, look-ups, errors), expressions and parameter functions.
#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/base/clock.h"
#include "platform/base/error.h"
#include "platform/report/expr.h"
#include "platform/report/layout.h"

namespace yz::report {
namespace {

using testing::OrderSheet;

// Runs fn and returns the message of the yz Error it throws, or "(no error)" when fn returns
// normally. Exceptions of other types are not caught, so they fail the test on their own. Callers
// search the result with find, so a missing error shows up as a failed match rather than a crash.
std::string ErrorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const Error& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(Layout, LoadsFindsAndListsElements) {
  Layout l = OrderSheet();
  ASSERT_EQ(l.reports.size(), 1u);
  Report& r = l.reports[0];
  EXPECT_EQ(r.rowsPerPage, 20);
  EXPECT_EQ(r.bands.size(), 4u);
  // FindElement answers nullptr when no element has the name, while ElementByName throws. The
  // checks below use both behaviours.
  Element* e = l.FindElement("txt_ordername");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->cls, ElementClass::DataText);
  EXPECT_EQ(e->field, "order_name");
  // Comparing the two addresses shows that both look-ups reach the same element object in the
  // layout, whatever the letter case of the name.
  EXPECT_EQ(l.FindElement("LBL_PAGENO"), &l.ElementByName("lbl_pageno"));  // names ignore case
  EXPECT_EQ(l.FindElement("nothing"), nullptr);
  EXPECT_NE(ErrorOf([&] { l.ElementByName("nothing"); }).find("'nothing' not found"), std::string::npos);

  for (Element* lbl : l.ElementsOf(ElementClass::Label)) EXPECT_EQ(lbl->cls, ElementClass::Label);
  // These counts fix the fixture's content: 11 heading labels, 7 column captions and 1 page number
  // give 19. Any change to OrderSheet's elements moves them.
  EXPECT_EQ(l.ElementsOf(ElementClass::Label).size(), 19u);  // 11 heading, 7 column captions, page number
  EXPECT_EQ(l.ElementsOf(ElementClass::DataText).size(), 7u);
  EXPECT_EQ(l.ElementsOf(ElementClass::SystemData).size(), 3u);
}

TEST(Layout, JsonRoundTripKeepsEverything) {
  Layout a = OrderSheet();
  Element& t = a.ElementByName("lbl_title");
  // Every property set here differs from its fixture value, so the round trip must carry values
  // that are not defaults. The fractional margin 12.5 shows that numbers are not rounded on save.
  t.font.strikeOut = true;
  t.font.underline = true;
  t.color = 0xC00010;
  t.enabled = false;
  a.reports[0].orientation = Orientation::Landscape;
  a.reports[0].margins = Margins{12.5, 8, 20, 5};
  a.reports[0].bands[2].frame.SetAll(false);

  std::string json = a.ToJson();
  Layout b = Layout::FromJson(json);
  // Saving the reloaded layout must give the same text, character for character. So ToJson writes
  // in a fixed order and FromJson keeps everything ToJson writes.
  EXPECT_EQ(b.ToJson(), json);
  const Element& bt = b.ElementByName("lbl_title");
  EXPECT_EQ(bt.font, t.font);
  EXPECT_EQ(bt.color, 0xC00010u);
  EXPECT_FALSE(bt.enabled);
  EXPECT_EQ(bt.text, "长期医嘱单");
  EXPECT_EQ(b.reports[0].orientation, Orientation::Landscape);
  EXPECT_EQ(b.reports[0].margins, (Margins{12.5, 8, 20, 5}));
  // With landscape orientation the width reports the long side, 297 mm, where the portrait page in
  // the render tests is 210 mm wide.
  EXPECT_DOUBLE_EQ(b.reports[0].PageWidthMm(), 297);
  // bands[2] had every frame side switched off with SetAll(false). Any() being false shows that no
  // side came back on after reloading.
  EXPECT_FALSE(b.reports[0].bands[2].frame.Any());
}

TEST(Layout, SaveAndLoadFile) {
  Layout a = OrderSheet();
  std::string path = ::testing::TempDir() + "yz_report_layout.json";
  a.SaveFile(path);
  EXPECT_EQ(Layout::LoadFile(path).ToJson(), a.ToJson());
  // Reading and writing failures have different messages, so a caller can tell which step failed.
  EXPECT_NE(ErrorOf([] { Layout::LoadFile("/nonexistent/dir/x.json"); }).find("Cannot open report layout"),
            std::string::npos);
  EXPECT_NE(ErrorOf([&] { a.SaveFile("/nonexistent/dir/x.json"); }).find("Cannot write report layout"),
            std::string::npos);
}

TEST(Layout, BadLayoutsSayWhatAndWhere) {
  // Builds a minimal layout around the given element text: one report with one detail band of
  // height 8. Each case below then differs from a loadable layout only in that element.
  auto wrap = [](const std::string& element) {
    return R"({"format":"yz-report-layout","version":1,"reports":[{"bands":[{"kind":"detail","height":8,"elements":[)" +
           element + "]}]}]}";
  };
  // Each case pairs broken JSON with a fragment its error must contain. Messages carry a path such
  // as reports[0].bands[0].elements[0] to locate the fault. Element names 'a' and 'A' clash
  // because names ignore case. 1e2121 lies beyond the double range, so the JSON parser itself
  // rejects it. -1e300 parses but falls outside ±1000000. Version 4294967297 is 2^32 + 1, and its
  // message says it is not accepted as a whole number.
  struct Case {
    std::string json, expected;
  } cases[] = {
      {"{\"format\":", "not valid JSON"},
      {"[1,2]", "must be a JSON object"},
      {R"({"format":"other","version":1})", "'format' must be"},
      {R"({"format":"yz-report-layout","version":7,"reports":[]})", "unsupported version 7"},
      {R"({"format":"yz-report-layout","version":1,"reports":[]})", "has no report"},
      {R"({"format":"yz-report-layout","version":1,"reports":[{"bands":[{"kind":"footer"}]}]})",
       "reports[0].bands[0]: unknown kind 'footer'"},
      {wrap(R"({"name":"a","class":"lable"})"), "bands[0].elements[0]: unknown class 'lable'"},
      {wrap(R"({"name":"a","class":"label","width":"wide"})"), "'width' must be a number"},
      {wrap(R"({"name":"a","class":"label","height":-1})"), "'height' must not be negative"},
      {wrap(R"({"class":"label"})"), "element without a name"},
      {wrap(R"({"name":"a","class":"label"},{"name":"A","class":"memo"})"), "'A' is used twice"},
      {wrap(R"({"name":"a","class":"dataText"})"), "needs a 'field'"},
      {wrap(R"({"name":"a","class":"expression","text":"1 +"})"), "element 'a': Expression '1 +'"},
      {wrap(R"({"name":"a","class":"label","color":"red"})"), "#RRGGBB"},
      {wrap(R"({"name":"a","class":"label","font":{"size":0}})"), "'size' must be positive"},
      {wrap(R"({"name":"a","class":"label","width":1e2121})"), "not valid JSON"},
      {wrap(R"({"name":"a","class":"label","left":-1e300})"), "'left' must be a number from -1000000 to 1000000"},
      {R"({"format":"yz-report-layout","version":4294967297,"reports":[]})", "'version' must be a whole number"},
  };
  for (const Case& c : cases) {
    std::string msg = ErrorOf([&] { Layout::FromJson(c.json); });
    EXPECT_NE(msg.find(c.expected), std::string::npos) << c.json << "\n -> " << msg;
    // Every load error also contains "Report layout", so its source is clear where the message is
    // shown.
    EXPECT_NE(msg.find("Report layout"), std::string::npos) << msg;
  }
}

// ---------------------------------------------------------------- expressions

struct MapFields : FieldReader {
  // Supplies field values from a map for Evaluate. Value uses at, which throws std::out_of_range
  // for a name that is absent.
  std::map<std::string, Variant> values;
  bool HasField(std::string_view n) const override { return values.count(std::string(n)) > 0; }
  Variant Value(std::string_view n) const override { return values.at(std::string(n)); }
};

TEST(Expression, EvaluatesTheSmallLanguage) {
  Environment env;
  MapFields f;
  // "none" holds an empty Variant. The case "none + 'z'" shows it joining as empty text.
  f.values = {{"x", Variant(5)}, {"name", Variant("王")}, {"flag", Variant("1")}, {"none", Variant()}};
  // Cases show the language's rules. A doubled quote inside quotes is one quote. 10 / 4 gives 2.5,
  // not integer division. Text plus number joins them as "No.5". Keywords like IF ignore case. In
  // copy('住院号12345', 4, 3), positions count characters from 1, so the three Chinese characters are
  // skipped and "123" is taken. length counts 王 as one character, giving 3.
  struct Case {
    const char* expr;
    std::string expected;
  } cases[] = {
      {"'a' + 'b'", "ab"},
      {"\"医嘱\" + name", "医嘱王"},
      {"'it''s'", "it's"},
      {"1 + 2 * 3", "7"},
      {"(1 + 2) * 3", "9"},
      {"10 / 4", "2.5"},
      {"-x + 1", "-4"},
      {"'No.' + x", "No.5"},
      {"none + 'z'", "z"},
      {"if(x > 2, 'big', 'small')", "big"},
      {"IF(x >= 6, 'big', 'small')", "small"},
      {"if(flag = '1', '━━', '')", "━━"},
      {"x <> 5", "false"},
      {"x = 5 and not (flag = '0')", "true"},
      {"x < 1 or name = '王'", "true"},
      {"copy('住院号12345', 4, 3)", "123"},
      {"length(name + 'ab')", "3"},
      {"upper(trim('  ab '))", "AB"},
      {"formatdatetime('yyyy年m月d日', now())", "2024年5月6日"},
  };
  // now() reads the clock installed here, and the formatdatetime case expects 6 May 2024 from it.
  // SetClock(nullptr) afterwards removes it so later tests do not see it. EXPECT failures do not
  // leave the test early, so that line still runs.
  ManualClock clock;
  SetClock(&clock);
  for (const Case& c : cases) {
    Variant v = Evaluate(c.expr, env, &f);
    // Booleans are spelled true/false so that comparison results can be listed as text beside the
    // other cases.
    std::string got = v.Type() == VarType::Bool ? (v.ToBool() ? "true" : "false") : v.ToString();
    EXPECT_EQ(got, c.expected) << c.expr;
  }
  SetClock(nullptr);
}

TEST(Expression, ErrorsNameTheExpression) {
  Environment env;
  MapFields f;
  f.values = {{"x", Variant(5)}};
  struct Case {
    const char* expr;
    const char* expected;
  } cases[] = {
      {"'open", "unterminated text"},   {"1 +", "unexpected end"},
      {"if(1, 2", "missing ')'"},       {"x # 2", "unexpected '#'"},
      {"nobody + 1", "unknown name 'nobody'"}, {"x / 0", "division by zero"},
      {"if(1, 2)", "if expects 3 argument"},  {"'abc' * 2", "not a valid"},
      {"   ", "empty"},
      {"formatdatetime('yyyy-mm-dd', 99999999999999999999)", "not a date and time"},
  };
  for (const Case& c : cases) {
    // Each expected fragment must appear in the message, together with the expression text the
    // message names.
    std::string msg = ErrorOf([&] { Evaluate(c.expr, env, &f); });
    EXPECT_NE(msg.find(c.expected), std::string::npos) << c.expr << " -> " << msg;
  }
}

// Nesting is refused past its limit with the expression's own error; long chains evaluate
// without recursing per term; negating the smallest integer does not overflow.
TEST(Expression, DepthLimitLongChainsAndTheSmallestInteger) {
  Environment env;
  MapFields f;
  // INT32_MIN is chosen because its negation, 2147483648, does not fit in 32 bits. So -n shows the
  // result widens instead of wrapping.
  f.values = {{"n", Variant(INT32_MIN)}};
  auto repeat = [](const std::string& s, int k) {
    std::string r;
    for (int i = 0; i < k; ++i) r += s;
    return r;
  };
  // Each input nests 101 levels, one past the limit, through parentheses, unary minus, not, or
  // function calls. 200000 unclosed parentheses also meet the depth error before any missing ')'
  // is reported.
  for (std::string deep : {repeat("(", 101) + "1" + repeat(")", 101), repeat("-", 101) + "1", repeat("not ", 101) + "1",
                           repeat("trim(", 101) + "'a'" + repeat(")", 101), repeat("(", 200000)}) {
    std::string msg = ErrorOf([&] { Expression::Parse(deep); });
    // The inputs run up to 200000 characters, so only the first 200 of the message go into a
    // failure report.
    EXPECT_NE(msg.find("nested deeper than 100 levels"), std::string::npos) << msg.substr(0, 200);
  }
  // Exactly 100 levels still parse and evaluate, so the limit allows 100 and refuses 101.
  EXPECT_EQ(Evaluate(repeat("(", 100) + "2" + repeat(")", 100), env).ToString(), "2");
  // 50000 additions at one level are a chain, not nesting, so they pass the depth limit and sum to
  // 50000.
  EXPECT_EQ(Evaluate("0" + repeat(" + 1", 50000), env).ToString(), "50000");
  // Mixes *, = and "and" over 100000 operators at one level. The product 1 equals 1, and and-ing 1
  // keeps the result true.
  EXPECT_EQ(Evaluate("1" + repeat(" * 1", 50000) + " = 1" + repeat(" and 1", 50000), env).ToBool(), true);
  EXPECT_EQ(Evaluate("-n", env, &f).ToString(), "2147483648");
  // -n is 2147483648, and subtracting 1 gives 2147483647, so the widened value keeps working in
  // further arithmetic.
  EXPECT_EQ(Evaluate("-n - 1", env, &f).ToString(), "2147483647");
}

TEST(ParamFunctions, ValueIsTheTrimmedDefaultAsText) {
  Environment env;
  // Spaces around names and values are trimmed. Each name becomes Params_<name>, so " spid "
  // yields Params_spid with value "0001". Quotes, a comma and a semicolon are kept in the value
  // for "who".
  env.SetParamFunctions({{" spid ", " 0001 "}, {"times", "3"}, {"who", "O'Brien, \"x\";"}});
  EXPECT_EQ(env.ParamFunctionNames(), (std::vector<std::string>{"Params_spid", "Params_times", "Params_who"}));
  Variant v = Evaluate("Params_spid", env);
  // The value stays text; read as a number, "0001" would lose its zeros.
  EXPECT_EQ(v.Type(), VarType::Text);  // leading zeros kept
  EXPECT_EQ(v.ToString(), "0001");
  // ParamLiteral finds the name in any letter case and returns the value as a quoted text literal
  // of the expression language.
  EXPECT_EQ(env.ParamLiteral("params_SPID"), "'0001'");
  // A parameter function can be called with empty parentheses or without them.
  EXPECT_EQ(Evaluate("Params_spid() + '/' + Params_times", env).ToString(), "0001/3");
  // Quotes and separators in a value neither break the expression nor change the value.
  EXPECT_EQ(Evaluate("Params_who", env).ToString(), "O'Brien, \"x\";");
  // The single quote is doubled inside the literal, the same escaping as 'it''s' in the expression
  // cases.
  EXPECT_EQ(env.ParamLiteral("Params_who"), "'O''Brien, \"x\";'");
}

TEST(ParamFunctions, BelongToOneLayoutInstanceAndAreReplacedWhole) {
  Layout first = OrderSheet();
  // Parameter functions live in this layout instance's Env, not in a shared table.
  first.Env().SetParamFunctions({{"spid", "0001"}, {"times", "2"}});
  ASSERT_TRUE(first.Env().Has("Params_spid"));

  // A later definition, loaded afterwards without parameter rows, sees none of them.
  Layout second = OrderSheet();
  EXPECT_FALSE(second.Env().Has("Params_spid"));
  EXPECT_TRUE(second.Env().ParamFunctionNames().empty());
  EXPECT_NE(ErrorOf([&] { Evaluate("Params_spid", second.Env()); }).find("unknown name 'Params_spid'"),
            std::string::npos);
  // Loading a layout leaves the built-in functions in its Env; only parameter functions are
  // absent.
  EXPECT_TRUE(second.Env().Has("if"));  // built-ins stay

  // Setting a new list on the same instance drops every earlier parameter function.
  first.Env().SetParamFunctions({{"dept", "0301"}});
  EXPECT_FALSE(first.Env().Has("Params_spid"));
  EXPECT_FALSE(first.Env().Has("Params_times"));
  EXPECT_EQ(Evaluate("Params_dept", first.Env()).ToString(), "0301");
  // An empty list clears every parameter function.
  first.Env().SetParamFunctions({});
  EXPECT_TRUE(first.Env().ParamFunctionNames().empty());
  EXPECT_FALSE(first.Env().Has("Params_dept"));
}

}  // namespace
}  // namespace yz::report
