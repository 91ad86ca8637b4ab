/*
 * Looks up `key = value` switches in ./omra.ini under a `[section]` header and keeps a call log
 * that adds one tab-separated line per call. stub_setting reopens and scans the file on every
 * call, and stub_setting_int and stub_log_open are built on it. A log line is begun by
 * stub_log_open, extended by the text and int calls, and finished by stub_log_close, which also
 * frees the handle.
 */
#include "stub_common.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

/* Trims in place: it writes a terminator over trailing blanks and returns a pointer into the same
   buffer. */
static char* trim(char* s) {
  while (*s && isspace((unsigned char)*s)) ++s;
  size_t n = strlen(s);
  while (n > 0 && isspace((unsigned char)s[n - 1])) s[--n] = '\0';
  return s;
}

int stub_setting(const char* section, const char* key, char* out, size_t out_size) {
  if (out_size > 0) out[0] = '\0';
  FILE* f = fopen("omra.ini", "rb");
  if (!f) return 0;
  char buf[1024];
  int inSection = 0, found = 0;
  /* The first matching key in the section wins. A line longer than the buffer comes back from
     fgets in pieces, and each piece is read as its own line. */
  while (!found && fgets(buf, sizeof buf, f)) {
    char* line = trim(buf);
    if (*line == '[') {
      char* end = strchr(line, ']');
      if (end) *end = '\0';
      /* Any later header with the same name turns matching back on. */
      inSection = strcasecmp(trim(line + 1), section) == 0;
      continue;
    }
    if (!inSection || *line == ';' || *line == '#') continue;
    char* eq = strchr(line, '=');
    if (!eq) continue;
    *eq = '\0';
    if (strcasecmp(trim(line), key) != 0) continue;
    if (out_size > 0) {
      strncpy(out, trim(eq + 1), out_size - 1);
      out[out_size - 1] = '\0';
    }
    found = 1;
  }
  fclose(f);
  return found;
}

int stub_setting_int(const char* section, const char* key, int def) {
  char value[64];
  if (!stub_setting(section, key, value, sizeof value) || !*value) return def;
  char* end = NULL;
  long v = strtol(value, &end, 10);
  /* The check on `end` rejects trailing text, so "12x" gives def, and so does a value outside the
     int range. */
  if (*end != '\0' || v < -2147483647L || v > 2147483647L) return def;
  return (int)v;
}

struct stub_log {
  FILE* file;
};

/* Tabs and line breaks become blanks, so each call stays on one line. */
static void put(stub_log* log, const char* s) {
  for (; *s; ++s) fputc((*s == '\t' || *s == '\n' || *s == '\r') ? ' ' : *s, log->file);
}

stub_log* stub_log_open(const char* section, const char* entry) {
  char path[512];
  if (!stub_setting(section, "log", path, sizeof path) || !*path) return NULL;
  stub_log* log = malloc(sizeof *log);
  if (!log) return NULL;
  log->file = fopen(path, "ab");
  if (!log->file) {
    free(log);
    return NULL;
  }
  put(log, entry);
  return log;
}

void stub_log_text(stub_log* log, const char* value) {
  if (!log) return;
  fputc('\t', log->file);
  put(log, value ? value : "");
}

void stub_log_int(stub_log* log, int value) {
  if (log) fprintf(log->file, "\t%d", value);
}

void stub_log_close(stub_log* log, const char* answer) {
  if (!log) return;
  if (answer) {
    fputs("\t=> ", log->file);
    put(log, answer);
  }
  fputc('\n', log->file);
  fclose(log->file);
  free(log);
}
