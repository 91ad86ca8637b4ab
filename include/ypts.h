/* The drug-knowledge library libypts.so as the order-entry module calls it: a plain C
 * interface that a drug-knowledge library implements and exports with these names. The module
 * loads the library at run time (dlopen) and looks every entry point up by name; an entry the
 * library does not export is simply never called, so a library may offer a part of them.
 *
 * Conventions (docs/knowledge.md has the full description):
 *  - Every text is a NUL-terminated GBK text owned by the module and valid only during the
 *    call; the library copies what it keeps.
 *  - A data packet is the whole content of a record set (columns and rows) as JSON text, in
 *    GBK: {"version":1,"columns":[{"name":..,"type":..,"size":..},..],"rows":[{"s":"u","v":[..]},..]}.
 *    GBK trail bytes may equal ASCII bytes such as '\\', '[' or '{': decode the text to
 *    characters before parsing it as JSON.
 *  - An order number is the text of the order's act_order_no ("1024").
 *  - Integers are int; a boolean answer is an int, nonzero meaning true.
 *  - Calls come on the module's one user-interface thread, never concurrently. */
#ifndef YPTS_H
#define YPTS_H

#ifdef __cplusplus
extern "C" {
#endif

#ifndef YPTS_API
#define YPTS_API __attribute__((visibility("default")))
#endif

/* Once when the order entry window is created: a one-row packet with the text columns
 * appserver, user_mi, subsys_id, user_name, dept_sn, ward_sn, dept_name, in this order. */
YPTS_API void YpZyInit(const char* init_packet);
/* Knowledge form for an order: patient packet, packet of the order list, order number. */
YPTS_API void YpZyForm(const char* patient_packet, const char* orders_packet, const char* order_no);
/* Drug hint for one order: patient packet, one-row order packet, order number, and the screen
 * rectangle of the grid cell (pixels). */
YPTS_API void YpZyTs(const char* patient_packet, const char* order_packet, const char* order_no, int left,
                     int top, int right, int bottom);
/* The current patient record (one-row packet), after a patient is selected. */
YPTS_API void YpZySendPatient(const char* patient_packet);
/* Compatibility analysis: patient packet, orders packet, order number. */
YPTS_API void YpZyFx(const char* patient_packet, const char* orders_packet, const char* order_no);
/* Check of the orders: patient packet, orders packet, order number of the current order. */
YPTS_API void YpZySave(const char* patient_packet, const char* orders_packet, const char* order_no);
/* Before the library is unloaded; answers 0 when it could not release its resources. */
YPTS_API int ReleaseYpFunc(void);
/* Clears the alerts shown for the current patient. */
YPTS_API void YpZyClearAlert(void);
/* Opens a knowledge-base topic (101 clinical reference, 102 package insert, ...). */
YPTS_API void KnowledgeBase(int topic);
/* The user clicked the check mark of an order. */
YPTS_API void SetWarnDrug(const char* order_no);
/* The check result level of an order after a check: an index into the module's five result
 * pictures (0 to 4). */
YPTS_API int GetCheckResult(const char* order_no);
/* Runs a command (1 automatic check after saving, 3 manual check, 6 single-drug warning,
 * 12 drug research, ...). */
YPTS_API void PassDoCommand(int command);
/* The drug the save button's menu is opened for: a one-row order packet. */
YPTS_API void YPZySetQueryDrug(const char* order_packet);
/* Whether a topic or command is available for the drug last set; nonzero means yes. */
YPTS_API int GetCheckEnable(int code);

/* Pointer types of the entry points, as the module binds them. */
typedef void (*YpZyInitFunc)(const char*);
typedef void (*YpZyFormFunc)(const char*, const char*, const char*);
typedef void (*YpZyTsFunc)(const char*, const char*, const char*, int, int, int, int);
typedef void (*YpZySendPatientFunc)(const char*);
typedef void (*YpZyFxFunc)(const char*, const char*, const char*);
typedef void (*YpZySaveFunc)(const char*, const char*, const char*);
typedef int (*ReleaseYpFuncFunc)(void);
typedef void (*YpZyClearAlertFunc)(void);
typedef void (*KnowledgeBaseFunc)(int);
typedef void (*SetWarnDrugFunc)(const char*);
typedef int (*GetCheckResultFunc)(const char*);
typedef void (*PassDoCommandFunc)(int);
typedef void (*YPZySetQueryDrugFunc)(const char*);
typedef int (*GetCheckEnableFunc)(int);

#ifdef __cplusplus
}
#endif

#endif
