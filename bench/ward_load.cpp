// A ward's load on one yzserver on the loopback address: each workstation (a process of its
// own, with its own TLS connection) takes an order number from the server, writes a new order
// for its own patient, saves it and confirms it, again and again, until the time or its count
// is up. Afterwards every save is accounted for: the database holds exactly the orders the
// workstations were told were saved, each number once, the confirmed ones confirmed. Reports
// p50/p99 latency per kind of call and the throughput.
//
// With --database postgresql the yzserver's database is a throw-away PostgreSQL cluster in the
// run's temporary folder (tests/support/pg_cluster.sh) instead of a SQLite file.
//
//   ward_load --yzserver PATH [--workstations 50] [--seconds 120] [--max-orders 100000]
//             [--database sqlite|postgresql]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../tests/remote/yzserver_process.h"
#include "platform/data/clientdataset.h"
#include "platform/data/field.h"
#include "remote/connection.h"
#include "remote/network.h"
#include "servers/database.h"
#include "servers/servers.h"

namespace {

using namespace yz;
using Clock = std::chrono::steady_clock;

// Service name through which each workstation's client data set fetches and applies its orders.
constexpr const char* kOrderServer = "qz_DataCom.qz_YzData";
// Service name the workstations call for a new order number ahead of each save.
constexpr const char* kConfigServer = "qz_LogicCom.qz_com_yz_Config";
// Indexed by the kind number the workstations write to their latency files: 0 for the number, 1
// for the save, 2 for the confirmation.
const char* kKinds[] = {"number", "save", "confirm"};

// Workstation 7 gets "90000700". Every id starts with 9, which the final query's "like '9%'"
// relies on to find the workstations' orders.
std::string PatientOf(int ws) {
  char id[16];
  std::snprintf(id, sizeof id, "9%05d00", ws);
  return id;
}

// A stay for each workstation, copied from the first demo patient.
void AddPatients(servers::Database& db, int count) {
  // Builds a copy of the demo patient's row that keeps every column except patient_id and bed_no,
  // which become ?1 and ?2.
  std::string cols, select;
  for (const auto& c : db.TableColumns("zy_actpatient")) {
    cols += (cols.empty() ? "" : ", ") + c.name;
    select += select.empty() ? "" : ", ";
    select += c.name == "patient_id" ? "?1" : c.name == "bed_no" ? "?2" : c.name;
  }
  // All stays are inserted in one transaction.
  db.ExecScript("begin");
  for (int ws = 0; ws < count; ++ws)
    db.Exec("insert into zy_actpatient (" + cols + ") select " + select +
                " from zy_actpatient where patient_id = '000100100'",
            {Variant(PatientOf(ws)), Variant("L" + std::to_string(ws))});
  db.ExecScript("commit");
}

// One workstation's work; answers its exit code. Writes "kind micros" lines to lat, and the
// numbers it was told were saved (and confirmed) to saved.
int Workstation(int ws, const std::string& address, const std::string& dir, Clock::time_point until,
                int maxOrders) {
  // Runs in the forked child, so these settings name only this process's workstation.
  remote::NetworkSettings& net = remote::Network();
  net.workstation = "load-ws-" + std::to_string(ws);
  net.user = "00001";
  // main reads these three files back from the server's folder by the same names once the child
  // has exited.
  std::ofstream lat(dir + "/ws" + std::to_string(ws) + ".lat");
  std::ofstream saved(dir + "/ws" + std::to_string(ws) + ".saved");
  std::ofstream errors(dir + "/ws" + std::to_string(ws) + ".err");
  std::string patient = PatientOf(ws);
  int failures = 0;
  try {
    remote::Connection orders(kOrderServer, "", address);
    remote::Connection config(kConfigServer, "", address);
    data::ClientDataSet cds("cdsActOrder");
    cds.SetRemoteServer(&orders);
    cds.SetProviderName("dspInputOrder");
    // Parameter 0 is taken as the patient and parameter 1 as the admission times.
    cds.FetchParams();
    cds.GetParams()[0].SetAsString(patient);
    cds.GetParams()[1].SetAsInteger(1);
    cds.Open();
    // Appends "kind micros" for the call to lat and passes on the call's result.
    auto timed = [&](int kind, auto&& call) {
      auto start = Clock::now();
      auto r = call();
      lat << kind << ' ' << std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count()
          << '\n';
      return r;
    };
    // The deadline is checked only before each order, so a workstation can finish one order after
    // it.
    for (int n = 0; n < maxOrders && Clock::now() < until; ++n) {
      try {
        VariantArray kind{Variant("new")};
        int number = timed(0, [&] { return config.Call("GetOrdercode", kind); }).ToInt();
        cds.Append();
        cds.FieldByName("act_order_no").SetAsInteger(number);
        cds.FieldByName("patient_id").SetAsString(patient);
        cds.FieldByName("admiss_times").SetAsInteger(1);
        cds.FieldByName("order_name").SetAsString("load order " + std::to_string(n));
        cds.FieldByName("status_flag").SetAsString("1");
        cds.FieldByName("charge_amount").SetAsFloat(1 + n % 7);
        cds.Post();
        // The save counts as refused on a nonzero error count or on a change left in the log.
        // CancelUpdates drops the pending row so the next order starts clean, and no S line is
        // written, so main expects this number to be absent from the database.
        if (timed(1, [&] { return cds.ApplyUpdates(0); }) != 0 || cds.ChangeCount() != 0) {
          errors << "save of " << number << " refused\n";
          ++failures;
          cds.CancelUpdates();
          continue;
        }
        // Written only after the save came back whole; main compares these numbers with the stored
        // rows.
        saved << "S " << number << '\n';
        cds.Edit();
        cds.FieldByName("status_flag").SetAsString("2");
        cds.FieldByName("confirm_opera").SetAsString("00001");
        cds.Post();
        // A refused confirmation leaves the order saved (its S line stands) but with no C line, so
        // main expects it stored without status 2.
        if (timed(2, [&] { return cds.ApplyUpdates(0); }) != 0) {
          errors << "confirmation of " << number << " refused\n";
          ++failures;
          cds.CancelUpdates();
          continue;
        }
        saved << "C " << number << '\n';
      } catch (const std::exception& e) {
        errors << e.what() << '\n';
        ++failures;
        cds.CancelUpdates();
      }
    }
  } catch (const std::exception& e) {
    errors << e.what() << '\n';
    return 1;
  }
  // Any refused or failed order makes the exit code 1, which main counts as a failed workstation.
  return failures == 0 ? 0 : 1;
}

struct Options {
  std::string yzserver;
  int workstations = 50, seconds = 120, maxOrders = 100000;
  bool postgres = false;
};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  // Options come in name-value pairs. A trailing name without a value is ignored, and counts below
  // 1 become 1.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i], v = argv[i + 1];
    if (a == "--yzserver") o.yzserver = v;
    else if (a == "--workstations") o.workstations = std::max(1, std::stoi(v));
    else if (a == "--seconds") o.seconds = std::max(1, std::stoi(v));
    else if (a == "--max-orders") o.maxOrders = std::max(1, std::stoi(v));
    else if (a == "--database" && (v == "sqlite" || v == "postgresql")) o.postgres = v == "postgresql";
    else {
      std::fprintf(stderr, "ward_load: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  if (o.yzserver.empty()) {
    std::fprintf(stderr,
                 "usage: ward_load --yzserver PATH [--workstations N] [--seconds S] [--max-orders M]"
                 " [--database sqlite|postgresql]\n");
    return 2;
  }

  // Set before the server object is made, since its constructor may already choose the database.
  if (o.postgres) setenv("YZ_TEST_SERVER_DATABASE", "postgresql", 1);  // read by YzServerProcess
  // Eight threads more than there are workstations.
  test::YzServerProcess server(o.yzserver, {"--threads", std::to_string(o.workstations + 8)});
  std::string dbPath = server.DatabaseLocation();
  servers::InstallEmbeddedServers();
  int64_t before = 0;
  {
    // The database is opened here only while the yzserver is not running, before Start and again
    // after Stop.
    auto db = servers::DatabaseAt(dbPath);
    AddPatients(*db, o.workstations);
    // The row count before the run, against which the final total is checked.
    before = db->Scalar("select count(*) from yz_act_order").ToInt64();
  }
  servers::CloseDatabases();
  server.Start();
  // Set before the fork, so every workstation process inherits them.
  setenv("YZ_SITE_KEY_FILE", server.Path("site.key").c_str(), 1);
  setenv("YZ_SERVER_CA", server.Path("server.crt").c_str(), 1);

  auto start = Clock::now();
  // One deadline shared by every workstation.
  auto until = start + std::chrono::seconds(o.seconds);
  std::vector<pid_t> children;
  for (int ws = 0; ws < o.workstations; ++ws) {
    pid_t pid = fork();
    // _exit, not return, so the child never runs the destructors of main's objects such as server.
    if (pid == 0) _exit(Workstation(ws, server.Address(), server.Path(""), until, o.maxOrders));
    children.push_back(pid);
  }
  int failedWorkstations = 0;
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal counts as failed, as does a nonzero exit.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failedWorkstations;
  }
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  // Stopped before the counting below opens the database itself.
  int serverExit = server.Stop();

  // What the workstations were told, against what the database holds.
  std::vector<int64_t> latency[3], all;
  // A multiset, so that a number reported saved twice shows up as a size difference with savedSet.
  std::multiset<int> savedNumbers;
  std::set<int> confirmedNumbers;
  std::string errorLines;
  for (int ws = 0; ws < o.workstations; ++ws) {
    std::string base = server.Path("ws" + std::to_string(ws));
    std::ifstream lat(base + ".lat"), saved(base + ".saved"), err(base + ".err");
    int kind;
    int64_t us;
    while (lat >> kind >> us) {
      latency[kind].push_back(us);
      all.push_back(us);
    }
    std::string tag;
    int number;
    while (saved >> tag >> number) (tag == "S" ? (void)savedNumbers.insert(number) : (void)confirmedNumbers.insert(number));
    std::string line;
    while (std::getline(err, line) && errorLines.size() < 2000) errorLines += "  ws" + std::to_string(ws) + ": " + line + "\n";
  }
  auto db = servers::DatabaseAt(dbPath);
  std::set<int> stored, storedConfirmed;
  // Rows of the workstations' patients only, whose ids all begin with 9.
  data::DataPacket rows = db->Query("select act_order_no, status_flag from yz_act_order where patient_id like '9%'");
  for (const auto& r : rows.rows) {
    stored.insert(r.values[0].ToInt());
    if (r.values[1].ToString() == "2") storedConfirmed.insert(r.values[0].ToInt());
  }
  int64_t storedAll = db->Scalar("select count(*) from yz_act_order").ToInt64();
  std::set<int> savedSet(savedNumbers.begin(), savedNumbers.end());
  bool duplicates = savedSet.size() != savedNumbers.size();
  // The saved numbers must be exactly the stored ones, and the table's total must have grown by
  // just those rows. With 120 rows before and 300 stored, storedAll must be 420, and the confirmed
  // sets must match as well.
  bool accounted = savedSet == stored && storedAll == before + static_cast<int64_t>(stored.size()) &&
                   confirmedNumbers == storedConfirmed;

  // Takes a copy so sorting leaves the caller's vector alone. For 200 values, p 0.99 gives index
  // 198 and p 0.5 gives 100. The index is clamped to the last element, and microseconds are turned
  // into milliseconds.
  auto percentile = [](std::vector<int64_t> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))] / 1000.0;
  };
  std::printf("ward_load: %d workstations for %.1f s through yzserver on loopback (%s)\n", o.workstations, elapsed,
              o.postgres ? "PostgreSQL" : "SQLite");
  std::printf("  saves reported %zu, in the database %zu; confirmations reported %zu, in the database %zu\n",
              savedNumbers.size(), stored.size(), confirmedNumbers.size(), storedConfirmed.size());
  std::printf("  order numbers given twice: %s; every save accounted for: %s\n", duplicates ? "YES" : "none",
              accounted ? "yes" : "NO");
  for (int k = 0; k < 3; ++k)
    std::printf("  %-8s %7zu calls  p50 %7.2f ms  p99 %7.2f ms\n", kKinds[k], latency[k].size(),
                percentile(latency[k], 0.50), percentile(latency[k], 0.99));
  std::printf("  all      %7zu calls  p50 %7.2f ms  p99 %7.2f ms  %.1f calls/s, %.1f saves/s\n", all.size(),
              percentile(all, 0.50), percentile(all, 0.99), static_cast<double>(all.size()) / elapsed,
              static_cast<double>(savedNumbers.size()) / elapsed);
  if (!errorLines.empty()) std::printf("  errors:\n%s", errorLines.c_str());
  if (serverExit != 0) std::printf("  yzserver ended with %d:\n%s\n", serverExit, server.Log().c_str());
  // A run with no saves at all fails even when everything else agrees.
  bool ok = accounted && !duplicates && failedWorkstations == 0 && serverExit == 0 && !savedNumbers.empty();
  std::printf("ward_load: %s\n", ok ? "passed" : "FAILED");
  return ok ? 0 : 1;
}
