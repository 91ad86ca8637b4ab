/* Stand-in case-registration library for tests and the demo, switched by the
 * [yg_client_stub] section of omra.ini in the current directory (read on every call):
 *   log=FILE      append one line per call to FILE
 *   register=0    YgCaseRegister refuses (answers 0); anything else accepts */
#include "stub_common.h"
#include "yg_client.h"

#define SECTION "yg_client_stub"

int YgCaseRegister(const char* appserver, const char* hospital, const char* subsys_id, const char* user_code,
                   const char* patient_id, int admiss_times, unsigned char flag) {
  int accepted = stub_setting_int(SECTION, "register", 1) != 0;
  stub_log* log = stub_log_open(SECTION, "YgCaseRegister");
  stub_log_text(log, appserver);
  stub_log_text(log, hospital);
  stub_log_text(log, subsys_id);
  stub_log_text(log, user_code);
  stub_log_text(log, patient_id);
  stub_log_int(log, admiss_times);
  stub_log_int(log, flag);
  stub_log_close(log, accepted ? "1" : "0");
  return accepted;
}
