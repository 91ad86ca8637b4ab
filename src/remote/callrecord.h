// The record of every call a connection makes, and the fault switch that makes chosen calls
// fail. Tests and scenarios read the record to see the exact SQL text and params sent.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace yz::remote {

struct CallEntry {
  std::string server;       // programmatic identifier
  std::string kind;         // Connect, GetParams, GetRecords, ApplyUpdates, Execute, Call
  std::string name;         // provider or method name ("" for Connect)
  std::string params;       // "name=value; ..." in order (values as Variant::Debug)
  std::string commandText;  // SQL text sent with the call
  std::string args;         // method arguments in, "a; b; c"
  std::string argsOut;      // method arguments after the call (by-reference values)
  std::string answer;       // "3 rows", "errors 1; row 1: text", the method result, or "error: text"
};

// The calls recorded, oldest first. A workstation runs all day: the record keeps the last
// CallRecordLimit() calls and lets older ones go.
std::deque<CallEntry>& CallRecord();
void ClearCallRecord();
// Appends a call, letting the oldest go beyond the limit; answers the call's number (see
// RecordedCall).
uint64_t RecordCall(CallEntry entry);
// The call of that number while it is still in the record, else null.
CallEntry* RecordedCall(uint64_t number);
// How many calls the record keeps (0: every call). 10,000 unless set; tests and a module
// driven through the automation interface (scripts) keep every call.
inline constexpr size_t kDefaultCallRecordLimit = 10000;
void SetCallRecordLimit(size_t calls);
size_t CallRecordLimit();
// Entries whose name (or kind, for Connect) matches, case-insensitive.
std::vector<CallEntry> CallsNamed(const std::string& name);

// Makes every call named `name` (a provider, method, or "Connect") fail with `text`; with a
// server, only calls to that server. Stays until cleared.
void SetFault(const std::string& name, const std::string& text);
void SetFault(const std::string& server, const std::string& name, const std::string& text);
void ClearFault(const std::string& name);
// Clears every fault, the n-th call fault too.
void ClearFaults();

// Makes the n-th call from now (1: the next one), of any server, provider or method, fail with
// `text`; calls before and after it go through. Replaces an earlier n-th call fault.
void FailNthCall(int n, const std::string& text);
// Whether the n-th call fault set last has made its call fail.
bool NthCallFailed();

}  // namespace yz::remote
