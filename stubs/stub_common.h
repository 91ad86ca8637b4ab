/* Shared by the stand-in libraries: their switches, read from omra.ini in the current
 * directory on every call, and the call log they append to. */
#ifndef YZ_STUB_COMMON_H
#define YZ_STUB_COMMON_H

#include <stddef.h>

/* The value of `key` in `[section]` of ./omra.ini (blanks around it removed), copied into
 * out; 1 when the key is there, 0 otherwise (out is then empty). Sections and keys are
 * matched without regard to case. */
int stub_setting(const char* section, const char* key, char* out, size_t out_size);
/* The setting as a whole number, or `def` when it is missing or not a number. */
int stub_setting_int(const char* section, const char* key, int def);

/* The call log: one line per call, "Entry<TAB>arg<TAB>arg...", with "<TAB>=> answer" for entries
 * that answer. Texts are written as received (GBK bytes), tabs and line breaks as blanks.
 * stub_log_open answers null when the `log` key of `[section]` is missing; the other calls do
 * nothing with a null log. */
typedef struct stub_log stub_log;
stub_log* stub_log_open(const char* section, const char* entry);
void stub_log_text(stub_log* log, const char* value);
void stub_log_int(stub_log* log, int value);
/* Ends the line (with the answer when not null) and closes the file. */
void stub_log_close(stub_log* log, const char* answer);

#endif
