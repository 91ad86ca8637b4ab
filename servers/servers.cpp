/*
 * Builds a process-wide table of embedded servers, keyed by lower-case prog id, where each
 * ServerDef maps lower-case names to providers (table, select text, key fields, parameter types,
 * or a custom function) and to methods. EmbeddedTransport::Activate finds a prog id's definition
 * and wraps it in an EmbeddedServer that answers GetParams, GetRecords, ApplyUpdates, Execute and
 * Call against a Database shared by location. Each activation owns an Instance whose adoSql and
 * adoLimit are set by the SQL-tag methods. Providers with an empty table run that text, so
 * NewSetsql or SetADOSQL must come first on the same instance. Databases are opened once per
 * location string and kept until CloseDatabases.
 */
#include "servers/servers.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "platform/base/clock.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "remote/transport.h"
#include "servers/database.h"
#include "servers/dialect.h"
#include "servers/registry.h"

namespace yz::servers {

// Defined with the delta resolver; ApplyUpdates hands it the provider's table and key fields, and
// an empty key list makes it use the table's own key columns.
data::ApplyResult ApplyDeltaTo(Database& db, const std::string& table, const std::vector<std::string>& keys,
                               const data::DataPacket& delta);

// The custom function keeps the dialect text and translates it at each call for the instance's
// database target. It binds values in the order the translation lists the parameter names, looking
// each one up by name. It then overrides the types of the listed answer columns.
ProviderDef ComputedProvider(std::string table, std::string select, std::map<std::string, data::FieldType> paramTypes,
                             std::map<std::string, data::FieldType> columnTypes) {
  ProviderDef p{std::move(table), std::move(select), {}, std::move(paramTypes)};
  TranslateSql(p.select);  // refuses an unknown construct when the servers are made
  p.custom = [select = p.select, columnTypes = std::move(columnTypes)](Instance& in, const data::Params& params) {
    TranslatedSql sql = TranslateSqlOnce(select, in.db->Target());
    std::vector<Variant> values;
    // Each name the translation lists is looked up on its own, so a name used twice binds the same
    // value twice. A missing name fails the call before any query runs.
    for (const auto& name : sql.params) {
      const data::Param* found = params.FindParam(name);
      if (!found) throw Error("The parameter '" + name + "' was not given");
      values.push_back(found->Value());
    }
    data::DataPacket packet = in.db->Query(sql.sql, values);
    // The lookup is by exact name, so a column answered in another case keeps the type the query
    // gave it.
    for (auto& c : packet.columns) {
      auto it = columnTypes.find(c.name);
      if (it != columnTypes.end()) c.type = it->second;
    }
    return packet;
  };
  return p;
}

// Only a lower bound is checked: extra arguments are accepted and ignored by the callers.
void NeedArgs(const char* method, const VariantArray& args, size_t n) {
  if (args.size() < n)
    throw Error(std::string("Method ") + method + " expects " + std::to_string(n) + " arguments, " +
                std::to_string(args.size()) + " were given");
}

// The answer is the highest number of the reserved block. With last_no at 10 and count 3, the row
// becomes 13 and 13 is answered, so the block is 11 to 13.
Variant NextOrderNumbers(Instance& in, const std::string& kind, int count) {
  if (count <= 0) throw Error("The number of order numbers wanted must be above 0, not " + std::to_string(count));
  Database& db = *in.db;
  // One statement: the row is locked from the increase to the answer, so servers sharing the
  // database never answer the same numbers.
  data::DataPacket last = db.Query("update yz_order_no set last_no = last_no + ?1 where kind = ?2 returning last_no",
                                   {Variant(count), Variant(kind)});
  // An unknown kind updates no row, so the returning clause answers nothing.
  if (last.rows.empty()) throw Error("Unknown order number kind '" + kind + "'");
  return Variant(last.rows[0].values[0].ToInt());
}

namespace {

using data::FieldType;

// Values are bound by position, not by name: the first t.params.size() parameters are taken in
// order and any further ones are ignored.
std::vector<Variant> BindValues(const std::string& what, const TranslatedSql& t, const data::Params& params) {
  if (static_cast<size_t>(params.Count()) < t.params.size())
    throw Error(what + ": the statement needs " + std::to_string(t.params.size()) + " parameters (" +
                text::Join(t.params, ", ") + "), " + std::to_string(params.Count()) + " were given");
  std::vector<Variant> values;
  for (size_t i = 0; i < t.params.size(); ++i) values.push_back(params[static_cast<int>(i)].Value());
  return values;
}

// The type map is keyed by lower-case names, and any parameter not listed is offered as a String.
data::Params ParamsOf(const TranslatedSql& t, const std::map<std::string, FieldType>& types) {
  data::Params p;
  for (const auto& name : t.params) {
    auto it = types.find(text::Lower(name));
    p.Add(data::Param(name, it == types.end() ? FieldType::String : it->second));
  }
  return p;
}

// ---- order configuration server ------------------------------------------------------


// A scripted answer for the next number of `kind` (the test table yz_order_no_script, each row
// answered once, in order), when there is one.
std::optional<Variant> ScriptedOrderNumber(Instance& in, const std::string& kind) {
  // The lowest seq of the kind is answered and its row is deleted, so each scripted row is used
  // once and the rows are used in seq order.
  data::DataPacket scripted =
      in.db->Query("select seq, answer from yz_order_no_script where kind = ?1 order by seq limit 1", {Variant(kind)});
  if (scripted.rows.empty()) return std::nullopt;
  in.db->Exec("delete from yz_order_no_script where kind = ?1 and seq = ?2", {Variant(kind), scripted.rows[0].values[0]});
  return scripted.rows[0].values[1];
}

ServerDef ConfigServer() {
  ServerDef s;
  s.methods["getsysdatetime"] = [](Instance&, VariantArray&) { return Variant(GetClock().Now()); };
  s.methods["getsystime"] = [](Instance&, VariantArray&) {
    return Variant(GetClock().Now().Format("yyyy-mm-dd hh:nn:ss"));
  };
  s.methods["getordercode"] = [](Instance& in, VariantArray& a) {
    NeedArgs("GetOrdercode", a, 1);
    // The kind is trimmed so that a code padded with blanks still matches its row.
    std::string kind = text::Trim(a[0].ToString());
    if (auto scripted = ScriptedOrderNumber(in, kind)) return *scripted;
    return NextOrderNumbers(in, kind, 1);
  };
  s.methods["getmulordercode"] = [](Instance& in, VariantArray& a) {
    NeedArgs("GetMulOrdercode", a, 2);
    std::string kind = text::Trim(a[0].ToString());
    // A scripted answer is returned whatever count was asked; without one, a count of 0 or below
    // is refused by NextOrderNumbers.
    if (auto scripted = ScriptedOrderNumber(in, kind)) return *scripted;
    return NextOrderNumbers(in, kind, a[1].ToInt());
  };
  return s;
}

// ---- user-management server ----------------------------------------------------------

ServerDef UserServer() {
  ServerDef s;
  s.providers["dspuserform"] = {"yz_user_form",
                                "select form_id, form_name, subsys_id, form_com from yz_user_form where form_name = :form_name "
                                "and subsys_id = :subsys_id",
                                {"form_id"},
                                {}};
  s.methods["checkuserfunc"] = [](Instance& in, VariantArray& a) {
    NeedArgs("CheckUserFunc", a, 3);
    // A grant whose subsys_id is empty counts for every subsystem. Any matching row makes the
    // answer true.
    Variant n = in.db->Scalar(
        "select count(*) from xt_user_func where user_name = ?1 and (subsys_id = ?2 or subsys_id = '') and "
        "func_name = ?3",
        {Variant(text::Trim(a[0].ToString())), Variant(text::Trim(a[1].ToString())), Variant(text::Trim(a[2].ToString()))});
    return Variant(n.ToInt() > 0);
  };
  // UserLogin(login, subsys, password, reserved, out user code): the user code when the
  // password is right, else null.
  s.methods["userlogin"] = [](Instance& in, VariantArray& a) {
    NeedArgs("UserLogin", a, 3);
    // The login name is trimmed and compared without regard to case; the password is neither
    // trimmed nor case-folded.
    Variant code = in.db->Scalar("select user_mi from xt_user where lower(user_name) = lower(?1) and password = ?2",
                                 {Variant(text::Trim(a[0].ToString())), Variant(a[2].ToString())});
    // When a fifth argument is given, the code is also written there as the out parameter.
    if (a.size() >= 5) a[4] = code;
    return code;
  };
  return s;
}

// ---- patient server ------------------------------------------------------------------

ServerDef PatientServer() {
  const std::string days =
      "yz_days(admiss_date, getdate()) + 1 as days";
  const std::string cols = "p.*, admiss_dept as dept, admiss_ward as ward, " + days;
  // These types only shape the parameters GetParams offers for the single-patient providers;
  // parameters left out of the map are offered as String.
  std::map<std::string, FieldType> idTimes = {{"admiss_times", FieldType::SmallInt}};
  std::map<std::string, FieldType> pTimes = {{"p_times", FieldType::SmallInt}};
  // GetRecords flags these columns as keys, and ApplyUpdates applies changes by them.
  std::vector<std::string> keys = {"patient_id", "admiss_times"};
  ServerDef s;
  s.providers["dspactpatient"] = {"zy_actpatient",
                                  "select " + cols + " from zy_actpatient p where admiss_dept = :dept and "
                                  "admiss_ward = :ward order by bed_no, patient_id",
                                  keys, {}};
  s.providers["dspgetsinglepatient"] = {"zy_actpatient",
                                        "select " + cols + " from zy_actpatient p where patient_id = :patient_id "
                                        "and admiss_times = :admiss_times",
                                        keys, idTimes};
  s.providers["dspgetsingleoutpatient"] = {"zy_inactpatient",
                                           "select " + cols + " from zy_inactpatient p where patient_id = "
                                           ":patient_id and admiss_times = :admiss_times",
                                           keys, idTimes};
  // The window may send the bed number padded with blanks; a mother and her newborns share a
  // bed and are all answered, the mother (whose id ends in "00") first.
  s.providers["dspgetsinglepatient_bybedno"] = {"zy_actpatient",
                                                "select " + cols + " from zy_actpatient p where admiss_dept = "
                                                ":pdept_sn and admiss_ward = :pward_sn and rtrim(bed_no) = "
                                                "rtrim(:pbed_no) order by patient_id",
                                                keys, {}};
  // The stay's deposits and charges, each summed into one row (the sum is null when there is
  // none).
  auto staySum = [&](const std::string& table, const std::string& column) {
    // The derived table s is one row made from the two parameters, so the left join and grouping
    // always answer exactly one row for the stay, even when the table has none for it.
    return ComputedProvider(table,
                            "select s.patient_id, s.admiss_times, sum(t." + column + ") as " + column +
                                " from (select :p_id as patient_id, cast(:p_times as smallint) as admiss_times) s "
                                "left join " + table +
                                " t on t.patient_id = s.patient_id and t.admiss_times = s.admiss_times "
                                "group by s.patient_id, s.admiss_times",
                            pTimes,
                            {{"patient_id", FieldType::String}, {"admiss_times", FieldType::SmallInt},
                             {column, FieldType::Float}});
  };
  s.providers["dspdeposit"] = staySum("zy_deposit", "depo_amount");
  s.providers["dspchargeall"] = staySum("zy_detail_charge", "charge");
  return s;
}

ServerDef YzConfigureServer() {
  ServerDef s;
  // This function is called once for each prog id that uses it, so each of the two registrations
  // gets its own copy.
  s.providers["dspyzconfigure"] = {"yz_configure", "select * from yz_configure", {"id"}, {}};
  return s;
}

// ---- SQL-tag server ------------------------------------------------------------------

ServerDef TagServer() {
  ServerDef s;
  // An empty definition has no table. GetRecords therefore runs the instance's adoSql with its
  // limit, and ApplyUpdates refuses changes.
  s.providers["dsp_dict"] = {};
  s.methods["newsetsql"] = [](Instance& in, VariantArray& a) {
    NeedArgs("NewSetsql", a, 1);
    int tag = a[0].ToInt();
    Variant sql = in.db->Scalar("select sql_text from yz_sql_tag where tag = ?1", {Variant(tag)});
    if (sql.IsNull()) throw Error("SQL tag " + std::to_string(tag) + " is not defined");
    // Only the text is replaced here; adoLimit keeps whatever SetADOSQL last set, which is 0 on a
    // fresh instance.
    in.adoSql = sql.ToString();
    return sql;
  };
  s.methods["setadosql"] = [](Instance& in, VariantArray& a) {
    NeedArgs("SetADOSQL", a, 2);
    std::string sql = a[0].ToString();
    in.db->Translate(sql);  // refuses an unknown construct now, naming it
    int limit = a[1].ToInt();
    // A limit of 0 is accepted and passed on exactly as table providers pass theirs.
    if (limit < 0) throw Error("The row limit must not be negative, not " + std::to_string(limit));
    in.adoSql = sql;
    in.adoLimit = limit;
    return Variant(true);
  };
  return s;
}

ServerDef AuthorizeServer() {
  ServerDef s;
  s.providers["dsppubsql"] = {};
  return s;
}

}  // namespace

// The keys are written in lower case because Activate and KnowsCallName lower the name before
// looking it up.
void AddSessionServers(ServerMap& m) {
  m["qz_logiccom.qz_com_yz_config"] = ConfigServer();
  m["user_manage_server.dll_user_manage_server"] = UserServer();
  m["qz_datacom.qz_actpatient"] = PatientServer();
  m["qz_datacom.rt_comyzconfiger"] = YzConfigureServer();
  m["yz_data.rt_comyzconfiger"] = YzConfigureServer();
  m["jx_mts_tagsql.jx_mts_tag_sql"] = TagServer();
  m[text::Lower(remote::kAuthorizeServer)] = AuthorizeServer();
}

namespace {

const ServerMap& Servers() {
  // Built on first use as a function-local static, after which it is only read. The later adders
  // index with operator[], so one that names an existing prog id adds to that definition, and a
  // provider or method name set twice keeps the last value.
  static const ServerMap servers = [] {
    ServerMap m;
    AddSessionServers(m);
    AddConfigureServers(m);
    AddOrderServers(m);
    AddPrintServers(m);
    AddTemplateServers(m);
    AddSheetServers(m);
    return m;
  }();
  return servers;
}

}  // namespace

// Scans every server, so a name offered by any prog id is known.
bool KnowsCallName(const std::string& name) {
  std::string key = text::Lower(name);
  for (const auto& [progId, server] : Servers())
    if (server.providers.count(key) || server.methods.count(key)) return true;
  return false;
}

namespace {

class EmbeddedServer : public remote::ServerInstance {
 public:
  // def_ refers into the static server table, which outlives every instance. The Instance belongs
  // to this activation, so SQL text set on one activation is not seen by another.
  EmbeddedServer(std::shared_ptr<Database> db, const ServerDef& def, std::string progId) : def_(def) {
    in_.db = std::move(db);
    in_.progId = std::move(progId);
  }

  data::Params GetParams(const std::string& provider) override {
    const ProviderDef& p = Provider(provider);
    // A SQL-text provider offers the parameters of the text set so far, all typed String, or none
    // when no text is set yet.
    if (p.table.empty()) return in_.adoSql.empty() ? data::Params() : ParamsOf(TranslateSqlOnce(in_.adoSql), {});
    return ParamsOf(TranslateSqlOnce(p.select), p.paramTypes);
  }

  data::DataPacket GetRecords(const std::string& provider, const data::Params& params,
                              const std::string& commandText) override {
    const ProviderDef& p = Provider(provider);
    // Custom providers answer their own rows, and any command text is ignored.
    if (p.custom) return p.custom(in_, params);
    int limit = 0;
    // Given command text replaces both the select and the SQL text set earlier, and in that case
    // no row limit applies because limit stays 0.
    std::string sql = commandText;
    if (sql.empty()) {
      if (p.table.empty()) {
        if (in_.adoSql.empty()) throw Error("No SQL text was set for " + provider);
        sql = in_.adoSql;
        limit = in_.adoLimit;
      } else {
        sql = p.select;
      }
    }
    const TranslatedSql& t = in_.db->Translate(sql);
    data::DataPacket packet = in_.db->Query(WithRowLimit(t, limit), BindValues(provider, t, params), limit);
    // Key flags are set by case-insensitive name from the provider's key list.
    for (auto& c : packet.columns)
      for (const auto& k : p.keys)
        if (text::SameText(c.name, k)) c.key = true;
    return packet;
  }

  // The third argument is ignored. SQL-text providers are refused before custom ones are checked.
  data::ApplyResult ApplyUpdates(const std::string& provider, const data::DataPacket& delta, int) override {
    const ProviderDef& p = Provider(provider);
    if (p.table.empty()) throw Error("Provider " + provider + " runs SQL text and takes no changes");
    if (p.custom) throw Error("Provider " + provider + " answers computed rows and takes no changes");
    return ApplyDeltaTo(*in_.db, p.table, p.keys, delta);
  }

  void Execute(const std::string& provider, const data::Params& params, const std::string& commandText) override {
    const ProviderDef& p = Provider(provider);
    // A table provider runs only the command text it is given. For example, Execute on
    // dspactpatient with empty text finds sql empty and fails, because its select is never
    // executed.
    std::string sql = commandText.empty() && p.table.empty() ? in_.adoSql : commandText;
    if (sql.empty()) throw Error("No SQL text to execute for " + provider);
    const TranslatedSql& t = in_.db->Translate(sql);
    in_.db->Exec(t.sql, BindValues(provider, t, params));
  }

  Variant Call(const std::string& method, VariantArray& args) override {
    // Method names are matched in any case. A name the registry lists for this prog id gets a
    // different error from one nobody offers.
    auto it = def_.methods.find(text::Lower(method));
    if (it == def_.methods.end()) {
      const remote::ServerInfo* info = remote::FindServerByProgId(in_.progId);
      if (info)
        for (const auto& m : info->methods)
          if (text::SameText(m, method))
            throw Error("Method " + method + " of " + in_.progId + " is not implemented by the reference servers yet");
      throw Error("Method '" + method + "' is not known to server " + in_.progId);
    }
    return it->second(in_, args);
  }

 private:
  // Uses the same lookup and error scheme as Call.
  const ProviderDef& Provider(const std::string& name) {
    auto it = def_.providers.find(text::Lower(name));
    if (it != def_.providers.end()) return it->second;
    const remote::ServerInfo* info = remote::FindServerByProgId(in_.progId);
    if (info)
      for (const auto& p : info->providers)
        if (text::SameText(p, name))
          throw Error("Provider " + name + " of " + in_.progId + " is not implemented by the reference servers yet");
    throw Error("Provider '" + name + "' is not exported by server " + in_.progId);
  }

  const ServerDef& def_;
  Instance in_;
};

class EmbeddedTransport : public remote::Transport {
 public:
  explicit EmbeddedTransport(std::shared_ptr<Database> db) : db_(std::move(db)) {}
  std::unique_ptr<remote::ServerInstance> Activate(const remote::ServerInfo& server) override {
    // The prog id is lowered to match the table's keys.
    auto it = Servers().find(text::Lower(server.progId));
    if (it == Servers().end()) {
      if (remote::FindServerByProgId(server.progId))
        throw Error("Server " + server.progId + " is not implemented by the reference servers yet");
      throw Error("Server '" + server.progId + "' is not registered");
    }
    // Every instance made by this transport shares its one database.
    return std::make_unique<EmbeddedServer>(db_, it->second, server.progId);
  }

 private:
  std::shared_ptr<Database> db_;
};

std::map<std::string, std::shared_ptr<Database>>& Open() {
  static std::map<std::string, std::shared_ptr<Database>> open;
  return open;
}

}  // namespace

// Locations are matched as exact strings, so two spellings of one file path open two Database
// objects.
std::shared_ptr<Database> DatabaseAt(const std::string& location) {
  auto& open = Open();
  auto it = open.find(location);
  if (it != open.end()) return it->second;
  auto db = std::make_shared<Database>(location);
  open[location] = db;
  return db;
}

// Only the cached references are dropped; a database still held by a transport or instance stays
// open until those are released.
void CloseDatabases() { Open().clear(); }

void InstallEmbeddedServers() {
  // Each call makes a new transport, but the transports for one location share the cached
  // database.
  remote::SetEmbeddedFactory([](const std::string& location) -> std::shared_ptr<remote::Transport> {
    return std::make_shared<EmbeddedTransport>(DatabaseAt(location));
  });
}

}  // namespace yz::servers
