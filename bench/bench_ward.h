// The benchmarks' ward: a fresh in-memory demo database with 60 extra drugs in the inpatient
// pharmacy (pinyin "BENCH0".."BENCH59"), so that a tag-118 search answers a full list; with
// `dictionaryRows`, the item dictionary grows to that many drugs (pinyin and custom codes of
// random letters, each drug stocked in the inpatient pharmacy), as a hospital's does.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/variant.h"
#include "servers/database.h"
#include "servers/servers.h"

namespace yz::bench {

// Random capital letters, the same for every run.
inline std::string Letters(uint64_t& seed, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    s += static_cast<char>('A' + (seed >> 33) % 26);
  }
  return s;
}

// Adds the benchmarks' drugs to a demo database (see above).
inline void AddBenchDrugs(servers::Database& db, int dictionaryRows);

// The ward of the last call is answered again when it is still the open in-memory database
// and has the same dictionary size (building 100,000 drugs takes a while).
inline std::shared_ptr<servers::Database> BenchWard(int dictionaryRows = 0) {
  static std::shared_ptr<servers::Database> last;
  static int lastRows = -1;
  servers::InstallEmbeddedServers();
  if (last && lastRows == dictionaryRows && servers::DatabaseAt(":memory:") == last) return last;
  servers::CloseDatabases();
  auto db = servers::DatabaseAt(":memory:");
  AddBenchDrugs(*db, dictionaryRows);
  last = db;
  lastRows = dictionaryRows;
  return db;
}

inline void AddBenchDrugs(servers::Database& db, int dictionaryRows) {
  db.ExecScript("begin");
  const char* insertDrug =
      "insert into yp_dict (charge_code, serial, name, drug_spec, py_code, d_code, order_type, mini_unit,"
      " drug_flag, expensive, yp_order_class, limit_amount) values (?1, '01', ?2, '10mg', ?3, ?4, 'c', '片',"
      " '0', '0', '0', 10)";
  for (int i = 0; i < 60; ++i) {
    std::string code = "B";
    code += std::to_string(1000 + i);
    db.Exec(insertDrug, {Variant(code), Variant("测试药品" + std::to_string(i)), Variant("BENCH" + std::to_string(i)),
                          Variant("BENCH" + std::to_string(i))});
    db.Exec("insert into yp_stock values ('1011', ?1, '01', 100)", {Variant(code)});
  }
  uint64_t seed = 20240506;
  int have = static_cast<int>(db.Scalar("select count(*) from yp_dict").ToInt());
  for (int i = have; i < dictionaryRows; ++i) {
    std::string code = "G";
    code += std::to_string(100000 + i);
    std::string py = Letters(seed, 3 + static_cast<int>(seed >> 60) % 4);
    db.Exec(insertDrug, {Variant(code), Variant("药品" + py), Variant(py), Variant(Letters(seed, 4))});
    db.Exec("insert into yp_stock values ('1011', ?1, '01', 100)", {Variant(code)});
  }
  db.ExecScript("commit");
}

}  // namespace yz::bench
