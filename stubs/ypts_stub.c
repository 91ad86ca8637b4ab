/* Stand-in drug-knowledge library for tests and the demo. Answers deterministically, switched
 * by the [ypts_stub] section of omra.ini in the current directory (read on every call):
 *   log=FILE          append one line per call to FILE
 *   release=0         ReleaseYpFunc refuses (answers 0); anything else accepts
 *   check_result=N    GetCheckResult answers N for every order; without it, the last digit
 *                     of the order number modulo 5 (0 when the number has no digit)
 *   level_CODE=N      GetCheckResult answers N for an order of item CODE among the orders of
 *                     the last YpZySave; otherwise an item ordered more than once there is 3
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

/* The orders of the last check, kept for the results asked for after it. */
static char* last_orders = NULL;

void YpZySave(const char* patient_packet, const char* orders_packet, const char* order_no) {
  log_texts("YpZySave", 3, patient_packet, orders_packet, order_no);
  free(last_orders);
  last_orders = orders_packet ? strdup(orders_packet) : NULL;
}

__attribute__((destructor)) static void forget_orders(void) {
  free(last_orders);
  last_orders = NULL;
}

/* Reads one JSON value at *p into out (a string's text, a number or "null" as written; an
 * object is skipped and reads as ""), moving *p past it. */
static void read_value(const char** p, char* out, size_t out_size) {
  const char* s = *p;
  size_t n = 0;
  if (*s == '"') {
    for (++s; *s && *s != '"'; ++s) {
      if (*s == '\\' && s[1]) ++s;
      if (n + 1 < out_size) out[n++] = *s;
    }
    if (*s == '"') ++s;
  } else if (*s == '{') {
    int depth = 0;
    for (; *s; ++s) {
      if (*s == '{') ++depth;
      if (*s == '}' && --depth == 0) {
        ++s;
        break;
      }
    }
  } else {
    for (; *s && *s != ',' && *s != ']'; ++s)
      if (n + 1 < out_size) out[n++] = *s;
  }
  out[n] = '\0';
  *p = s;
}

/* The index of column `name` in the packet's column list, -1 when absent. */
static int column_index(const char* packet, const char* name) {
  const char* rows = strstr(packet, "\"rows\"");
  int index = 0;
  char key[128];
  snprintf(key, sizeof key, "\"name\":\"%s\"", name);
  for (const char* c = strstr(packet, "\"name\":\""); c && (!rows || c < rows); c = strstr(c + 1, "\"name\":\"")) {
    if (strncmp(c, key, strlen(key)) == 0) return index;
    ++index;
  }
  return -1;
}

/* The values of columns a and b of each row, called for every row. */
static void each_row(const char* packet, int a, int b, void (*fn)(const char*, const char*, void*), void* ctx) {
  for (const char* r = strstr(packet, "\"v\":["); r; r = strstr(r, "\"v\":[")) {
    r += 5;
    char va[64] = "", vb[64] = "", v[64];
    for (int i = 0; *r && *r != ']'; ++i) {
      read_value(&r, v, sizeof v);
      if (i == a) strcpy(va, v);
      if (i == b) strcpy(vb, v);
      if (*r == ',') ++r;
    }
    fn(va, vb, ctx);
  }
}

struct code_search {
  double number;
  char code[64];
  int count;
};

static void find_code(const char* no, const char* code, void* ctx) {
  struct code_search* s = ctx;
  if (*no && strtod(no, NULL) == s->number) snprintf(s->code, sizeof s->code, "%s", code);
}

static void count_code(const char* no, const char* code, void* ctx) {
  (void)no;
  struct code_search* s = ctx;
  if (*s->code && strcmp(code, s->code) == 0) ++s->count;
}

/* The level the orders of the last check give an order: a per-code switch (level_CODE), or 3
 * for a drug ordered more than once; -1 when neither applies. */
static int level_from_orders(const char* order_no) {
  if (!last_orders || !order_no) return -1;
  int no_at = column_index(last_orders, "act_order_no"), code_at = column_index(last_orders, "order_code");
  if (no_at < 0 || code_at < 0) return -1;
  struct code_search s = {strtod(order_no, NULL), "", 0};
  each_row(last_orders, no_at, code_at, find_code, &s);
  if (!*s.code) return -1;
  char key[96];
  snprintf(key, sizeof key, "level_%s", s.code);
  int level = stub_setting_int(SECTION, key, -1);
  if (level >= 0) return level;
  each_row(last_orders, no_at, code_at, count_code, &s);
  return s.count > 1 ? 3 : -1;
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
  int from_orders = level_from_orders(order_no);
  if (from_orders >= 0) result = from_orders;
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
