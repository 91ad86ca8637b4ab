/*
 * Converts parameters, method arguments and apply results to and from JSON. The workstation side
 * builds one request object per AppServer operation or method call. On the server side, Serve
 * decodes a request, dispatches on its "op" to the instance and encodes the answer. Values pass
 * through the packet_json helpers in both directions, so both ends must share them. Decoders throw
 * on a wrong shape, and Serve turns any std::exception into {"error": text}.
 */
#include "remote/wire.h"

#include <cstdint>
#include <cstdio>

#include "platform/base/error.h"
#include "platform/data/packet_json.h"
#include "remote/transport.h"

namespace yz::remote::wire {

namespace {

// Input, and any other direction, is sent as 0.
int DirectionCode(data::ParamDirection d) {
  switch (d) {
    case data::ParamDirection::Output: return 1;
    case data::ParamDirection::InputOutput: return 2;
    default: return 0;
  }
}

// An unrecognised code, such as 7, decodes as Input rather than failing.
data::ParamDirection DirectionFromCode(int c) {
  if (c == 1) return data::ParamDirection::Output;
  if (c == 2) return data::ParamDirection::InputOutput;
  return data::ParamDirection::Input;
}

// A missing key throws from at(); the returned reference points into j and lives only as long as j
// does.
const std::string& Text(const Json& j, const char* key) {
  const Json& v = j.at(key);
  if (!v.is_string()) throw Error(std::string("Request field '") + key + "' is not a text");
  return v.get_ref<const std::string&>();
}

// A missing or non-text field answers an empty string, so a request without "commandText" runs
// with an empty command text.
std::string OptionalText(const Json& j, const char* key) {
  auto it = j.find(key);
  return it == j.end() || !it->is_string() ? std::string() : it->get<std::string>();
}

}  // namespace

Json ParamsToJson(const data::Params& params) {
  Json a = Json::array();
  for (const auto& p : params)
    a.push_back(Json{{"name", p.Name()},
                     {"type", std::string(data::FieldTypeName(p.DataType()))},
                     {"dir", DirectionCode(p.Direction())},
                     {"value", data::ValueToJson(p.Value())}});
  return a;
}

data::Params ParamsFromJson(const Json& j) {
  data::Params params;
  if (!j.is_array()) throw Error("Parameters are not a list");
  for (const auto& jp : j) {
    // The initial type is never used: a failed parse throws on the next line.
    data::FieldType type = data::FieldType::String;
    std::string typeName = Text(jp, "type");
    if (!data::ParseFieldType(typeName, &type)) throw Error("Unknown parameter type '" + typeName + "'");
    // A missing "dir" defaults to 0 and so decodes as Input.
    params.Add(data::Param(Text(jp, "name"), type, data::ValueFromJson(jp.at("value")),
                           DirectionFromCode(jp.value("dir", 0))));
  }
  return params;
}

Json ArgsToJson(const VariantArray& args) {
  Json a = Json::array();
  for (const auto& v : args) a.push_back(data::ValueToJson(v));
  return a;
}

VariantArray ArgsFromJson(const Json& j) {
  if (!j.is_array()) throw Error("Arguments are not a list");
  VariantArray args;
  args.reserve(j.size());
  for (const auto& v : j) args.push_back(data::ValueFromJson(v));
  return args;
}

Json ApplyResultToJson(const data::ApplyResult& r) {
  Json errors = Json::array();
  for (const auto& e : r.errors)
    errors.push_back(Json{{"row", e.deltaRow},
                          {"kind", static_cast<int>(e.kind)},
                          {"message", e.message},
                          {"current", ArgsToJson(e.currentValues)}});
  // errorCount travels apart from the errors list; ApplyResultFromJson reads both back.
  return Json{{"errorCount", r.errorCount}, {"errors", std::move(errors)}};
}

data::ApplyResult ApplyResultFromJson(const Json& j) {
  data::ApplyResult r;
  r.errorCount = j.at("errorCount").get<int>();
  for (const auto& je : j.at("errors")) {
    data::ApplyError e;
    e.deltaRow = je.at("row").get<int>();
    int kind = je.at("kind").get<int>();
    // Only numbers from Modify through Delete inclusive are accepted, so an out-of-range number
    // throws instead of being cast to the enum.
    if (kind < static_cast<int>(data::UpdateKind::Modify) || kind > static_cast<int>(data::UpdateKind::Delete))
      throw Error("Unknown update kind " + std::to_string(kind));
    e.kind = static_cast<data::UpdateKind>(kind);
    e.message = Text(je, "message");
    e.currentValues = ArgsFromJson(je.at("current"));
    r.errors.push_back(std::move(e));
  }
  return r;
}

Json GetParamsRequest(const std::string& provider) { return Json{{"op", "GetParams"}, {"name", provider}}; }

Json GetRecordsRequest(const std::string& provider, const data::Params& params, const std::string& commandText) {
  return Json{{"op", "GetRecords"}, {"name", provider}, {"params", ParamsToJson(params)}, {"commandText", commandText}};
}

Json ApplyUpdatesRequest(const std::string& provider, const data::DataPacket& delta, int maxErrors) {
  Json request{{"op", "ApplyUpdates"}, {"name", provider}, {"delta", data::PacketToJson(delta)}, {"maxErrors", maxErrors}};
  // FNV-1a over the request: the same change packet sent again has the same digest.
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : request.dump(-1, ' ', false, Json::error_handler_t::replace)) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char digest[17];
  // %016llx zero-pads, so the digest is always 16 hex digits, which fit in 17 bytes with the
  // terminator.
  std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(h));
  request["digest"] = digest;
  return request;
}

Json ExecuteRequest(const std::string& provider, const data::Params& params, const std::string& commandText) {
  return Json{{"op", "Execute"}, {"name", provider}, {"params", ParamsToJson(params)}, {"commandText", commandText}};
}

Json CallRequest(const std::string& method, const VariantArray& args) {
  return Json{{"op", "Call"}, {"name", method}, {"args", ArgsToJson(args)}};
}

Json Serve(ServerInstance& instance, const Json& request) {
  try {
    if (!request.is_object()) throw Error("The request is not a JSON object");
    const std::string& op = Text(request, "op");
    const std::string& name = Text(request, "name");
    // GetParams reads only "op" and "name"; any other fields are ignored.
    if (op == "GetParams") return Json{{"params", ParamsToJson(instance.GetParams(name))}};
    if (op == "GetRecords") {
      data::DataPacket p = instance.GetRecords(name, ParamsFromJson(request.at("params")),
                                               OptionalText(request, "commandText"));
      return Json{{"packet", data::PacketToJson(p)}};
    }
    if (op == "ApplyUpdates") {
      data::DataPacket delta = data::PacketFromJson(request.at("delta"));
      // A missing maxErrors is taken as 0.
      return Json{{"apply", ApplyResultToJson(instance.ApplyUpdates(name, delta, request.value("maxErrors", 0)))}};
    }
    if (op == "Execute") {
      instance.Execute(name, ParamsFromJson(request.at("params")), OptionalText(request, "commandText"));
      // Execute has no result, so success is an empty object.
      return Json::object();
    }
    if (op == "Call") {
      VariantArray args = ArgsFromJson(request.at("args"));
      Variant result = instance.Call(name, args);
      // args are encoded after Call returns, so values the method wrote into by-reference
      // arguments reach the caller.
      return Json{{"result", data::ValueToJson(result)}, {"args", ArgsToJson(args)}};
    }
    throw Error("Unknown operation '" + op + "'");
  } catch (const std::exception& e) {
    // what() becomes the error text the client sees, whether the failure came from a malformed
    // request or from the server instance.
    return Json{{"error", e.what()}};
  }
}

std::string Describe(const Json& request) {
  // Never throws: missing fields give empty parts, so {"op":"Call"} describes as "Call ".
  if (!request.is_object()) return "(malformed)";
  return OptionalText(request, "op") + " " + OptionalText(request, "name");
}

}  // namespace yz::remote::wire
