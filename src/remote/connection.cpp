/*
 * Wraps one application server instance, which is reached through a transport and connected on
 * first use. Each operation builds a CallEntry and runs its call through Recorded. Recorded
 * records the entry before the call, applies any fault, and writes back the answer or an "error:"
 * text. Changing the server name, GUID or computer drops the instance, so the next call connects
 * again.
 */
#include "remote/connection.h"

#include "platform/base/error.h"
#include "platform/base/text.h"
#include "remote/callrecord.h"
#include "remote/transport.h"

namespace yz::remote {

// Defined with the call record. It is declared here for Recorded.
const std::string* FindFault(const std::string& server, const std::string& name);

namespace {

// Gives an empty string when there are no params.
std::string ParamsText(const data::Params& params) {
  std::string out;
  for (const auto& p : params) {
    if (!out.empty()) out += "; ";
    out += p.Name() + "=" + p.Value().Debug();
  }
  return out;
}

std::string ArgsText(const VariantArray& args) {
  std::string out;
  for (const auto& a : args) {
    if (!out.empty()) out += "; ";
    out += a.Debug();
  }
  return out;
}

// Appends the entry, runs the call with the fault switch applied, and completes the answer.
// The call completes its own entry through a copy, written back when the call returns (the
// entry may have left the record by then if the call made more calls than the record keeps).
template <class F>
auto Recorded(CallEntry entry, F&& call) {
  // Recording comes first, so a call that throws, or is failed by a fault, still appears in the
  // record.
  uint64_t number = RecordCall(entry);
  // Looks up the entry by number, not by pointer, because nested calls may have pushed the deque's
  // entries out or moved them. If the entry is gone, the result is silently not stored.
  auto settle = [&](const CallEntry& done) {
    if (CallEntry* e = RecordedCall(number)) *e = done;
  };
  try {
    // Connect has no name, so its kind ("Connect") is the fault name. A fault throws before the
    // server is touched, and the catch below records it.
    if (const std::string* fault = FindFault(entry.server, entry.name.empty() ? entry.kind : entry.name))
      throw Error(*fault);
    // The call fills answer and argsOut on this local copy, which settle then writes back.
    auto result = call(entry);
    settle(entry);
    return result;
  } catch (const std::exception& e) {
    entry.answer = std::string("error: ") + e.what();
    settle(entry);
    // Rethrows the original exception unchanged.
    throw;
  }
}

}  // namespace

Connection::Connection(std::string progId, std::string classId, std::string computerName)
    : progId_(std::move(progId)), classId_(std::move(classId)), computer_(std::move(computerName)) {}

Connection::~Connection() = default;

void Connection::SetServerName(std::string progId) {
  // Setting the same value keeps the live connection.
  if (progId != progId_) Disconnect();
  progId_ = std::move(progId);
}

void Connection::SetServerGUID(std::string classId) {
  if (classId != classId_) Disconnect();
  classId_ = std::move(classId);
}

void Connection::SetComputerName(std::string name) {
  if (name != computer_) Disconnect();
  computer_ = std::move(name);
}

// Tries a registered progId first, then a registered classId (which yields its progId), then an
// unregistered progId as given. A classId alone that is not registered throws.
std::string Connection::ResolvedServer() const {
  if (!progId_.empty()) {
    if (const ServerInfo* s = FindServerByProgId(progId_)) return s->progId;
  }
  if (!classId_.empty()) {
    if (const ServerInfo* s = FindServerByClassId(classId_)) return s->progId;
  }
  if (!progId_.empty()) return progId_;
  if (!classId_.empty()) throw Error("Class " + classId_ + " is not registered");
  throw Error("The connection names no application server");
}

void Connection::Connect() {
  // When already connected, this does nothing and records no Connect entry.
  if (instance_) return;
  std::string server = ResolvedServer();
  CallEntry e;
  e.server = server;
  e.kind = "Connect";
  e.args = computer_;
  Recorded(e, [&](CallEntry& rec) {
    ServerInfo info;
    // An unregistered server is activated with its name and classId only.
    if (const ServerInfo* s = FindServerByProgId(server)) info = *s;
    else info = {server, classId_, {}, {}};
    auto transport = TransportFor(computer_);
    // If Activate throws, neither instance_ nor connectCount_ changes, so the next call tries
    // again.
    instance_ = transport->Activate(info);
    transport_ = std::move(transport);
    ++connectCount_;
    rec.answer = "connected";
    return 0;
  });
}

void Connection::Disconnect() {
  instance_.reset();
  transport_.reset();
}

ServerInstance& Connection::Instance() {
  Connect();
  return *instance_;
}

Variant Connection::Call(const std::string& method) {
  VariantArray none;
  return Call(method, none);
}

Variant Connection::Call(const std::string& method, VariantArray& args) {
  // Instance() runs first, so a needed Connect entry lands in the record before this call's entry.
  ServerInstance& inst = Instance();
  CallEntry e;
  e.server = ResolvedServer();
  e.kind = "Call";
  e.name = method;
  e.args = ArgsText(args);
  return Recorded(e, [&](CallEntry& rec) {
    Variant v = inst.Call(method, args);
    // Reads the args after the call to capture values the server passed back by reference.
    rec.argsOut = ArgsText(args);
    rec.answer = v.Debug();
    return v;
  });
}

data::Params Connection::GetParams(const std::string& provider) {
  ServerInstance& inst = Instance();
  CallEntry e;
  e.server = ResolvedServer();
  e.kind = "GetParams";
  e.name = provider;
  return Recorded(e, [&](CallEntry& rec) {
    data::Params p = inst.GetParams(provider);
    rec.answer = ParamsText(p);
    return p;
  });
}

data::DataPacket Connection::GetRecords(const std::string& provider, const data::Params& params,
                                        const std::string& commandText) {
  ServerInstance& inst = Instance();
  CallEntry e;
  e.server = ResolvedServer();
  e.kind = "GetRecords";
  e.name = provider;
  e.params = ParamsText(params);
  e.commandText = commandText;
  return Recorded(e, [&](CallEntry& rec) {
    data::DataPacket p = inst.GetRecords(provider, params, commandText);
    // Only the row count is recorded, not the rows.
    rec.answer = std::to_string(p.rows.size()) + " rows";
    return p;
  });
}

data::ApplyResult Connection::ApplyUpdates(const std::string& provider, const data::DataPacket& delta, int maxErrors) {
  ServerInstance& inst = Instance();
  CallEntry e;
  e.server = ResolvedServer();
  e.kind = "ApplyUpdates";
  e.name = provider;
  // For ApplyUpdates, the params field holds the delta size and maxErrors.
  e.params = std::to_string(delta.rows.size()) + " delta rows, maxErrors=" + std::to_string(maxErrors);
  return Recorded(e, [&](CallEntry& rec) {
    data::ApplyResult r = inst.ApplyUpdates(provider, delta, maxErrors);
    rec.answer = "errors " + std::to_string(r.errorCount);
    // Each apply error is appended with its delta row number.
    for (const auto& err : r.errors) rec.answer += "; row " + std::to_string(err.deltaRow) + ": " + err.message;
    return r;
  });
}

void Connection::Execute(const std::string& provider, const data::Params& params, const std::string& commandText) {
  ServerInstance& inst = Instance();
  CallEntry e;
  e.server = ResolvedServer();
  e.kind = "Execute";
  e.name = provider;
  e.params = ParamsText(params);
  e.commandText = commandText;
  Recorded(e, [&](CallEntry& rec) {
    inst.Execute(provider, params, commandText);
    rec.answer = "done";
    return 0;
  });
}

}  // namespace yz::remote
