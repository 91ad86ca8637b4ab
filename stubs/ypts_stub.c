/* Stand-in drug-knowledge library for tests and the demo. Answers deterministically, switched
 * by the [ypts_stub] section of omra.ini in the current directory (read on every call):
 *   log=FILE          append one line per call to FILE
 *   release=0         ReleaseYpFunc refuses (answers 0); anything else accepts
 *   check_result=N    GetCheckResult answers N for every order; without it, the last digit
 *                     of the order number modulo 5 (0 when the number has no digit)
 *   enable=...        GetCheckEnable: "all" (the default) or "none", or a list of codes
 *                     separated by commas that answer 1 (every other code answers 0)
 * Built twice: the full library with all fourteen entry points, and (YPTS_STUB_LITE) one
 * without KnowledgeBase. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "stub_common.h"
#include "ypts.h"

#define SECTION "ypts_stub"

static void log_texts(const char* entry, int count, const char* a, const char* b, const char* c) {
  stub_log* log = stub_log_open(SECTION, entry);
  if (count > 0) stub_log_text(log, a);
  if (count > 1) stub_log_text(log, b);
  if (count > 2) stub_log_text(log, c);
  stub_log_close(log, NULL);
}

void YpZyInit(const char* init_packet) { log_texts("YpZyInit", 1, init_packet, NULL, NULL); }

void YpZyForm(const char* patient_packet, const char* orders_packet, const char* order_no) {
  log_texts("YpZyForm", 3, patient_packet, orders_packet, order_no);
}

void YpZyTs(const char* patient_packet, const char* order_packet, const char* order_no, int left, int top,
            int right, int bottom) {
  stub_log* log = stub_log_open(SECTION, "YpZyTs");
  stub_log_text(log, patient_packet);
  stub_log_text(log, order_packet);
  stub_log_text(log, order_no);
  stub_log_int(log, left);
  stub_log_int(log, top);
  stub_log_int(log, right);
  stub_log_int(log, bottom);
  stub_log_close(log, NULL);
}

void YpZySendPatient(const char* patient_packet) { log_texts("YpZySendPatient", 1, patient_packet, NULL, NULL); }

void YpZyFx(const char* patient_packet, const char* orders_packet, const char* order_no) {
  log_texts("YpZyFx", 3, patient_packet, orders_packet, order_no);
}

void YpZySave(const char* patient_packet, const char* orders_packet, const char* order_no) {
  log_texts("YpZySave", 3, patient_packet, orders_packet, order_no);
}

int ReleaseYpFunc(void) {
  int released = stub_setting_int(SECTION, "release", 1) != 0;
  stub_log_close(stub_log_open(SECTION, "ReleaseYpFunc"), released ? "1" : "0");
  return released;
}

void YpZyClearAlert(void) { log_texts("YpZyClearAlert", 0, NULL, NULL, NULL); }

#ifndef YPTS_STUB_LITE
void KnowledgeBase(int topic) {
  stub_log* log = stub_log_open(SECTION, "KnowledgeBase");
  stub_log_int(log, topic);
  stub_log_close(log, NULL);
}
#endif

void SetWarnDrug(const char* order_no) { log_texts("SetWarnDrug", 1, order_no, NULL, NULL); }

int GetCheckResult(const char* order_no) {
  int result = 0;
  const char* p = order_no ? order_no : "";
  for (; *p; ++p)
    if (*p >= '0' && *p <= '9') result = (*p - '0') % 5;
  result = stub_setting_int(SECTION, "check_result", result);
  char answer[16];
  snprintf(answer, sizeof answer, "%d", result);
  stub_log* log = stub_log_open(SECTION, "GetCheckResult");
  stub_log_text(log, order_no);
  stub_log_close(log, answer);
  return result;
}

void PassDoCommand(int command) {
  stub_log* log = stub_log_open(SECTION, "PassDoCommand");
  stub_log_int(log, command);
  stub_log_close(log, NULL);
}

void YPZySetQueryDrug(const char* order_packet) { log_texts("YPZySetQueryDrug", 1, order_packet, NULL, NULL); }

static int code_enabled(int code) {
  char list[1024];
  if (!stub_setting(SECTION, "enable", list, sizeof list) || !*list || strcasecmp(list, "all") == 0) return 1;
  if (strcasecmp(list, "none") == 0) return 0;
  for (char* item = strtok(list, ","); item; item = strtok(NULL, ",")) {
    char* end = NULL;
    long v = strtol(item, &end, 10);
    while (*end == ' ') ++end;
    if (end != item && *end == '\0' && v == code) return 1;
  }
  return 0;
}

int GetCheckEnable(int code) {
  int enabled = code_enabled(code);
  stub_log* log = stub_log_open(SECTION, "GetCheckEnable");
  stub_log_int(log, code);
  stub_log_close(log, enabled ? "1" : "0");
  return enabled;
}
