/*
 * Keeps one process-wide record of calls and the fault switches each call checks. The record is a
 * deque trimmed to a limit, and each call gets a running number, so a caller can still find its
 * own entry after older entries were dropped. Named faults match case-insensitively on name, and
 * also on server when one was given. The n-th call fault counts down over every call, whatever its
 * name.
 */
#include "remote/callrecord.h"

#include "platform/base/text.h"

namespace yz::remote {
namespace {

struct Fault {
  std::string server, name, text;
};

std::vector<Fault>& Faults() {
  static std::vector<Fault> faults;
  return faults;
}

// The n-th call fault: calls still to go through before the failing one (0: none armed).
struct NthFault {
  int callsLeft = 0;
  bool failed = false;
  std::string text;
};

NthFault& Nth() {
  static NthFault nth;
  return nth;
}

}  // namespace

namespace {

struct Window {
  size_t limit = kDefaultCallRecordLimit;
  // The first entry still kept is number recorded minus the record's size.
  uint64_t recorded = 0;  // calls recorded since the start: the number of the next one
};

Window& TheWindow() {
  static Window w;
  return w;
}

// A limit of 0 turns trimming off, so the record keeps every call.
void Trim() {
  auto& record = CallRecord();
  size_t limit = TheWindow().limit;
  while (limit > 0 && record.size() > limit) record.pop_front();
}

}  // namespace

std::deque<CallEntry>& CallRecord() {
  static std::deque<CallEntry> record;
  return record;
}

void ClearCallRecord() { CallRecord().clear(); }

uint64_t RecordCall(CallEntry entry) {
  CallRecord().push_back(std::move(entry));
  Trim();
  // The number is taken before the increment, so the first call ever recorded is number 0.
  return TheWindow().recorded++;
}

CallEntry* RecordedCall(uint64_t number) {
  auto& record = CallRecord();
  // For example, with limit 3 and five calls recorded (0 to 4), the record holds 2, 3 and 4, and
  // first is 5 - 3 = 2. Then RecordedCall(1) gives null and RecordedCall(3) gives record[1].
  uint64_t first = TheWindow().recorded - record.size();
  if (number < first || number >= TheWindow().recorded) return nullptr;
  return &record[static_cast<size_t>(number - first)];
}

void SetCallRecordLimit(size_t calls) {
  TheWindow().limit = calls;
  Trim();
}

size_t CallRecordLimit() { return TheWindow().limit; }

std::vector<CallEntry> CallsNamed(const std::string& name) {
  std::vector<CallEntry> out;
  for (const auto& e : CallRecord())
    if (text::SameText(e.name, name) || (e.name.empty() && text::SameText(e.kind, name))) out.push_back(e);
  return out;
}

void SetFault(const std::string& name, const std::string& text) { SetFault(std::string(), name, text); }

void SetFault(const std::string& server, const std::string& name, const std::string& text) {
  // Setting the same server and name again only replaces the text. It does not add a second entry.
  for (auto& f : Faults())
    if (text::SameText(f.server, server) && text::SameText(f.name, name)) {
      f.text = text;
      return;
    }
  Faults().push_back({server, name, text});
}

void ClearFault(const std::string& name) {
  auto& f = Faults();
  // Removes faults of that name on every server, both with and without a server.
  std::erase_if(f, [&](const Fault& x) { return text::SameText(x.name, name); });
}

void ClearFaults() {
  Faults().clear();
  Nth() = NthFault{};
}

// An n of 0 or less stores 0, which leaves the n-th fault disarmed. It also resets failed.
void FailNthCall(int n, const std::string& text) { Nth() = NthFault{n > 0 ? n : 0, false, text}; }

bool NthCallFailed() { return Nth().failed; }

// Used by the connection, once per call: the text of a fault set for this call, or null.
const std::string* FindFault(const std::string& server, const std::string& name) {
  NthFault& nth = Nth();
  // Runs before the named faults are checked, so every call counts. With n=2, the first call goes
  // from 2 to 1 and goes through, and the second goes from 1 to 0 and fails. After that the count
  // stays 0, and failed stays true until it is set again.
  if (nth.callsLeft > 0 && --nth.callsLeft == 0) {
    nth.failed = true;
    return &nth.text;
  }
  for (const auto& f : Faults())
    if (text::SameText(f.name, name) && (f.server.empty() || text::SameText(f.server, server))) return &f.text;
  return nullptr;
}

}  // namespace yz::remote
