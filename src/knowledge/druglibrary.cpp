/*
 * Binds the drug-knowledge library's entry points by name into a table indexed by Entry, and binds
 * the single case-registration entry on first use. Each typed call fetches its pointer and returns
 * quietly when it is null. Otherwise it passes GBK text (packets as JSON) to the library, then
 * appends a short summary of the arguments and the answer to the call record. Load must run before
 * any call does anything; Release and the destructor clear the table, so later calls do nothing.
 */
#include "knowledge/druglibrary.h"

#include <algorithm>

#include "framework/showbox.h"
#include "platform/base/text.h"
#include "remote/callrecord.h"
#include "yg_client.h"
#include "ypts.h"

namespace yz::knowledge {
namespace {

// The names must be listed in the Entry enum's order, because EntryName and Load both index this
// table by the enum's value.
constexpr std::array<const char*, kEntryCount> kEntryNames = {
    "YpZyInit",      "YpZyForm",    "YpZyTs",         "YpZySendPatient", "YpZyFx",
    "YpZySave",      "ReleaseYpFunc", "YpZyClearAlert", "KnowledgeBase",   "SetWarnDrug",
    "GetCheckResult", "PassDoCommand", "YPZySetQueryDrug", "GetCheckEnable"};

// How many columns of a one-row packet the call record shows.
constexpr size_t kShownColumns = 8;

// A packet as the call record shows it: "{3 rows}", or the columns of a single row
// "{1 row: patient_id='000100001', admiss_times=1, ...}".
std::string Describe(const data::DataPacket& p) {
  // Several rows, or none, show only their count: three rows give "{3 rows}", and an empty packet
  // gives "{0 rows}".
  if (p.rows.size() != 1) return "{" + std::to_string(p.rows.size()) + " rows}";
  const auto& values = p.rows.front().values;
  // The number shown is capped by the column count, the row's value count and kShownColumns: a
  // one-row packet with 10 columns and 10 values shows 8 pairs and ends ", +2 more}".
  const size_t shown = std::min({p.columns.size(), values.size(), kShownColumns});
  std::string s = "{1 row: ";
  for (size_t i = 0; i < shown; ++i) {
    if (i) s += ", ";
    s += p.columns[i].name + "=" + values[i].Debug();
  }
  if (p.columns.size() > shown) s += ", +" + std::to_string(p.columns.size() - shown) + " more";
  return s + "}";
}

std::string Quoted(const std::string& s) { return Variant(s).Debug(); }
std::string Bool(bool b) { return b ? "True" : "False"; }

// Every library call ends here after the library has returned; the empty default answer suits the
// entries that give none.
void Record(const char* server, const char* name, std::string args, std::string answer = {}) {
  remote::CallEntry e;
  e.server = server;
  e.kind = "Library";
  e.name = name;
  e.args = std::move(args);
  e.answer = std::move(answer);
  remote::RecordCall(std::move(e));
}

void RecordDrug(Entry e, std::string args, std::string answer = {}) {
  Record(kDrugLibraryServer, EntryName(e), std::move(args), std::move(answer));
}

// Packets and texts as the library receives them: GBK.
std::string Gbk(const data::DataPacket& p) { return text::ToGbk(p.ToJson()); }
std::string Gbk(const std::string& s) { return text::ToGbk(s); }

}  // namespace

const char* EntryName(Entry e) { return kEntryNames[static_cast<size_t>(e)]; }

data::DataPacket InitPacket(const std::string& appserver, const std::string& userCode, const std::string& userName,
                            const std::string& deptSn, const std::string& wardSn, const std::string& deptName) {
  data::DataPacket p;
  // Builds seven text columns of size 64; the row's values below line up with kInitColumns by
  // position.
  for (const char* name : kInitColumns) {
    data::PacketColumn c;
    c.name = name;
    c.type = data::FieldType::String;
    c.size = 64;
    p.columns.push_back(std::move(c));
  }
  data::PacketRow row;
  row.values = {Variant(appserver), Variant(userCode), Variant(std::string()), Variant(userName),
                Variant(deptSn),    Variant(wardSn),   Variant(deptName)};
  p.rows.push_back(std::move(row));
  return p;
}

DrugLibrary::~DrugLibrary() { Unbind(); }

bool DrugLibrary::Load() {
  // A library that is already loaded keeps its bindings; otherwise any stale entries are cleared
  // before opening.
  if (Loaded()) return true;
  Unbind();
  loadError_.clear();
  // On failure the loader's error is kept for LoadError, and every entry stays null.
  if (!lib_.Open(kDrugLibraryFile)) {
    loadError_ = lib_.Error();
    return false;
  }
  // A symbol the file does not export leaves its slot null, so that entry's call is skipped while
  // Load still answers true.
  for (int i = 0; i < kEntryCount; ++i) entries_[static_cast<size_t>(i)] = lib_.Symbol(kEntryNames[static_cast<size_t>(i)]);
  return true;
}

void DrugLibrary::Release() {
  // With nothing loaded, only the table is cleared, and ReleaseYpFunc is not called.
  if (!Loaded()) {
    Unbind();
    return;
  }
  // Unbinds and frees the library on the way out, also when the message box fails.
  struct FreeOnExit {
    DrugLibrary* self;
    // Runs when Release leaves this scope, after the library's answer has been recorded and any
    // message shown.
    ~FreeOnExit() {
      self->Unbind();
      self->lib_.Close();
    }
  } freeOnExit{this};
  if (auto f = Bound<ReleaseYpFuncFunc>(Entry::ReleaseYpFunc)) {
    // Any nonzero answer counts as released; the record shows True or False.
    const bool released = f() != 0;
    RecordDrug(Entry::ReleaseYpFunc, "", Bool(released));
    if (!released) ShowPlain(kReleaseFailedText);
  }
}

void DrugLibrary::Unbind() { entries_.fill(nullptr); }

void DrugLibrary::YpZyInit(const data::DataPacket& init) {
  if (auto f = Bound<YpZyInitFunc>(Entry::YpZyInit)) {
    // The GBK temporary lives until the end of this statement, so the pointer handed to the
    // library stays valid for the whole call.
    f(Gbk(init).c_str());
    RecordDrug(Entry::YpZyInit, Describe(init));
  }
}

void DrugLibrary::YpZyForm(const data::DataPacket& patient, const data::DataPacket& orders,
                           const std::string& orderNo) {
  if (auto f = Bound<YpZyFormFunc>(Entry::YpZyForm)) {
    f(Gbk(patient).c_str(), Gbk(orders).c_str(), Gbk(orderNo).c_str());
    RecordDrug(Entry::YpZyForm, Describe(patient) + "; " + Describe(orders) + "; " + Quoted(orderNo));
  }
}

void DrugLibrary::YpZyTs(const data::DataPacket& patient, const data::DataPacket& order, const std::string& orderNo,
                         int left, int top, int right, int bottom) {
  if (auto f = Bound<YpZyTsFunc>(Entry::YpZyTs)) {
    f(Gbk(patient).c_str(), Gbk(order).c_str(), Gbk(orderNo).c_str(), left, top, right, bottom);
    RecordDrug(Entry::YpZyTs, Describe(patient) + "; " + Describe(order) + "; " + Quoted(orderNo) + "; " +
                                  std::to_string(left) + "; " + std::to_string(top) + "; " + std::to_string(right) +
                                  "; " + std::to_string(bottom));
  }
}

void DrugLibrary::YpZySendPatient(const data::DataPacket& patient) {
  if (auto f = Bound<YpZySendPatientFunc>(Entry::YpZySendPatient)) {
    f(Gbk(patient).c_str());
    RecordDrug(Entry::YpZySendPatient, Describe(patient));
  }
}

void DrugLibrary::YpZyFx(const data::DataPacket& patient, const data::DataPacket& orders, const std::string& orderNo) {
  if (auto f = Bound<YpZyFxFunc>(Entry::YpZyFx)) {
    f(Gbk(patient).c_str(), Gbk(orders).c_str(), Gbk(orderNo).c_str());
    RecordDrug(Entry::YpZyFx, Describe(patient) + "; " + Describe(orders) + "; " + Quoted(orderNo));
  }
}

void DrugLibrary::YpZySave(const data::DataPacket& patient, const data::DataPacket& orders,
                           const std::string& orderNo) {
  if (auto f = Bound<YpZySaveFunc>(Entry::YpZySave)) {
    f(Gbk(patient).c_str(), Gbk(orders).c_str(), Gbk(orderNo).c_str());
    RecordDrug(Entry::YpZySave, Describe(patient) + "; " + Describe(orders) + "; " + Quoted(orderNo));
  }
}

void DrugLibrary::YpZyClearAlert() {
  if (auto f = Bound<YpZyClearAlertFunc>(Entry::YpZyClearAlert)) {
    f();
    RecordDrug(Entry::YpZyClearAlert, "");
  }
}

void DrugLibrary::KnowledgeBase(int topic) {
  if (auto f = Bound<KnowledgeBaseFunc>(Entry::KnowledgeBase)) {
    f(topic);
    RecordDrug(Entry::KnowledgeBase, std::to_string(topic));
  }
}

void DrugLibrary::SetWarnDrug(const std::string& orderNo) {
  if (auto f = Bound<SetWarnDrugFunc>(Entry::SetWarnDrug)) {
    f(Gbk(orderNo).c_str());
    RecordDrug(Entry::SetWarnDrug, Quoted(orderNo));
  }
}

std::optional<int> DrugLibrary::GetCheckResult(const std::string& orderNo) {
  // Unlike the void calls, this lets the caller tell a missing entry (nullopt) from the library's
  // answer.
  auto f = Bound<GetCheckResultFunc>(Entry::GetCheckResult);
  if (!f) return std::nullopt;
  const int result = f(Gbk(orderNo).c_str());
  RecordDrug(Entry::GetCheckResult, Quoted(orderNo), std::to_string(result));
  return result;
}

void DrugLibrary::PassDoCommand(int command) {
  if (auto f = Bound<PassDoCommandFunc>(Entry::PassDoCommand)) {
    f(command);
    RecordDrug(Entry::PassDoCommand, std::to_string(command));
  }
}

void DrugLibrary::YPZySetQueryDrug(const data::DataPacket& order) {
  if (auto f = Bound<YPZySetQueryDrugFunc>(Entry::YPZySetQueryDrug)) {
    f(Gbk(order).c_str());
    RecordDrug(Entry::YPZySetQueryDrug, Describe(order));
  }
}

std::optional<bool> DrugLibrary::GetCheckEnable(int code) {
  auto f = Bound<GetCheckEnableFunc>(Entry::GetCheckEnable);
  if (!f) return std::nullopt;
  const bool enabled = f(code) != 0;
  RecordDrug(Entry::GetCheckEnable, std::to_string(code), Bool(enabled));
  return enabled;
}

DrugLibrary& Library() {
  // Created on first use and destroyed at program end, when its destructor clears the entry table.
  static DrugLibrary library;
  return library;
}

// ---- case registration

namespace {

struct CaseLibrary {
  os::SharedLibrary lib;
  // Stays null until the library opens and exports YgCaseRegister.
  YgCaseRegisterFunc registerCase = nullptr;
};

CaseLibrary& Case() {
  static CaseLibrary c;
  return c;
}

}  // namespace

bool CaseRegister(const std::string& appserver, const std::string& hospital, const std::string& subsysId,
                  const std::string& userCode, const std::string& patientId, int admissTimes) {
  auto& c = Case();
  // Only an unloaded library is opened again. A failed open returns false and is retried on the
  // next call, but a loaded file without YgCaseRegister keeps answering false until
  // CloseCaseRegistration.
  if (!c.lib.Loaded()) {
    if (!c.lib.Open(kCaseLibraryFile)) return false;
    c.registerCase = reinterpret_cast<YgCaseRegisterFunc>(c.lib.Symbol("YgCaseRegister"));
  }
  if (!c.registerCase) return false;
  constexpr unsigned char kFlag = 1;
  // A nonzero result from the library counts as accepted; the flag is passed last and also written
  // to the record.
  const bool accepted = c.registerCase(Gbk(appserver).c_str(), Gbk(hospital).c_str(), Gbk(subsysId).c_str(),
                                       Gbk(userCode).c_str(), Gbk(patientId).c_str(), admissTimes, kFlag) != 0;
  Record(kCaseLibraryServer, "YgCaseRegister",
         Quoted(appserver) + "; " + Quoted(hospital) + "; " + Quoted(subsysId) + "; " + Quoted(userCode) + "; " +
             Quoted(patientId) + "; " + std::to_string(admissTimes) + "; " + std::to_string(kFlag),
         Bool(accepted));
  return accepted;
}

void CloseCaseRegistration() {
  auto& c = Case();
  // The pointer is cleared before the close, so no later call can go through a pointer into the
  // freed library.
  c.registerCase = nullptr;
  c.lib.Close();
}

}  // namespace yz::knowledge
