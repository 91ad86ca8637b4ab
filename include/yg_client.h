/* The case-registration library libyg_client.so as the order-entry module calls it: one entry
 * point, exported with C linkage under this name. The module loads the library on the first
 * stop or change-department order and keeps it until the module is unloaded.
 * Texts are NUL-terminated GBK texts owned by the module, valid during the call. */
#ifndef YG_CLIENT_H
#define YG_CLIENT_H

#ifdef __cplusplus
extern "C" {
#endif

#ifndef YG_CLIENT_API
#define YG_CLIENT_API __attribute__((visibility("default")))
#endif

/* Registers a case for a patient stay: application server, hospital, subsystem id, user code,
 * patient id, admission number, and a flag the module passes as 1. Answers nonzero when the
 * registration is accepted, 0 when it is refused (the order is then not inserted). */
YG_CLIENT_API int YgCaseRegister(const char* appserver, const char* hospital, const char* subsys_id,
                                 const char* user_code, const char* patient_id, int admiss_times,
                                 unsigned char flag);

typedef int (*YgCaseRegisterFunc)(const char*, const char*, const char*, const char*, const char*, int,
                                  unsigned char);

#ifdef __cplusplus
}
#endif

#endif
