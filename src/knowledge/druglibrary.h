// The drug-knowledge library (libypts.so) and the case-registration library
// (libyg_client.so), bound by name at run time.
//
// The drug-knowledge binding is one record per process: the entry window loads it when it is
// created and releases it when it closes. Each typed call checks its entry point first and
// does nothing (and records nothing) when the library or the entry is missing, so the window
// works the same without the library. Every call that reaches a library is appended to the
// call record (server "libypts.so" / "libyg_client.so", kind "Library", name = the entry).
// Texts and packets are handed over as GBK (packets as their JSON text).
#pragma once
#include <array>
#include <optional>
#include <string>

#include "platform/data/packet.h"
#include "platform/os/library.h"

namespace yz::knowledge {

inline constexpr const char* kDrugLibraryFile = "libypts.so";
inline constexpr const char* kCaseLibraryFile = "libyg_client.so";
// Server names of the two libraries in the call record.
inline constexpr const char* kDrugLibraryServer = "libypts.so";
inline constexpr const char* kCaseLibraryServer = "libyg_client.so";
// Shown when the library refuses to release; the library is freed anyway.
inline constexpr const char* kReleaseFailedText = "失败。释放dll失败。";

// The entry points of the drug-knowledge library, in the order they are bound.
enum class Entry {
  YpZyInit, YpZyForm, YpZyTs, YpZySendPatient, YpZyFx, YpZySave, ReleaseYpFunc, YpZyClearAlert,
  KnowledgeBase, SetWarnDrug, GetCheckResult, PassDoCommand, YPZySetQueryDrug, GetCheckEnable,
};
inline constexpr int kEntryCount = 14;
const char* EntryName(Entry e);

// The text columns of the packet YpZyInit receives, in order.
inline constexpr std::array<const char*, 7> kInitColumns = {"appserver", "user_mi",  "subsys_id", "user_name",
                                                           "dept_sn",   "ward_sn", "dept_name"};
// The one-row packet for YpZyInit (subsys_id stays empty).
data::DataPacket InitPacket(const std::string& appserver, const std::string& userCode, const std::string& userName,
                            const std::string& deptSn, const std::string& wardSn, const std::string& deptName);

class DrugLibrary {
 public:
  DrugLibrary() = default;
  ~DrugLibrary();  // frees a library still loaded (the module is going), without ReleaseYpFunc
  DrugLibrary(const DrugLibrary&) = delete;
  DrugLibrary& operator=(const DrugLibrary&) = delete;

  // Loads libypts.so (current directory first, then the loader's search path) and binds
  // every entry point it exports. False, with nothing bound, when no library loads. A library
  // already loaded stays as it is (true).
  bool Load();
  // Calls ReleaseYpFunc when bound; when it answers false shows the plain message
  // kReleaseFailedText. The library is unbound and freed in every case (also when the
  // message box fails). Nothing happens when no library is loaded.
  void Release();

  bool Loaded() const { return lib_.Loaded(); }
  bool Has(Entry e) const { return entries_[static_cast<size_t>(e)] != nullptr; }
  // The file the loader took ("" when none is loaded), and why the last Load found none.
  std::string Path() const { return lib_.Path(); }
  const std::string& LoadError() const { return loadError_; }

  // One call per entry point; each does nothing when its entry is not bound.
  void YpZyInit(const data::DataPacket& init);
  void YpZyForm(const data::DataPacket& patient, const data::DataPacket& orders, const std::string& orderNo);
  void YpZyTs(const data::DataPacket& patient, const data::DataPacket& order, const std::string& orderNo, int left,
              int top, int right, int bottom);
  void YpZySendPatient(const data::DataPacket& patient);
  void YpZyFx(const data::DataPacket& patient, const data::DataPacket& orders, const std::string& orderNo);
  void YpZySave(const data::DataPacket& patient, const data::DataPacket& orders, const std::string& orderNo);
  void YpZyClearAlert();
  void KnowledgeBase(int topic);
  void SetWarnDrug(const std::string& orderNo);
  // The library's answer; nullopt when the entry is not bound.
  std::optional<int> GetCheckResult(const std::string& orderNo);
  void PassDoCommand(int command);
  void YPZySetQueryDrug(const data::DataPacket& order);
  // The library's answer; nullopt when the entry is not bound.
  std::optional<bool> GetCheckEnable(int code);

 private:
  template <class F>
  F Bound(Entry e) const {
    return reinterpret_cast<F>(entries_[static_cast<size_t>(e)]);
  }
  void Unbind();

  os::SharedLibrary lib_;
  std::array<void*, kEntryCount> entries_{};
  std::string loadError_;
};

// The module-wide binding record.
DrugLibrary& Library();

// Case registration for a stop or change-department order. Loads libyg_client.so on first use
// (a failed attempt is tried again next time) and keeps it until the module is unloaded.
// Answers the library's answer (the module passes the flag 1), or false without a message when
// the library or its entry point is missing.
bool CaseRegister(const std::string& appserver, const std::string& hospital, const std::string& subsysId,
                  const std::string& userCode, const std::string& patientId, int admissTimes);
// Frees the case-registration library now (the module's unload does it too); the next
// CaseRegister loads it again.
void CloseCaseRegistration();

}  // namespace yz::knowledge
