// The network protocol between a workstation and yzserver: HTTPS POSTs with JSON bodies.
//
//   POST /v1/activate {"server": progId}                   -> {"session": id}
//   POST /v1/call     {"session": id, "op": ..., ...}       -> the op's answer, or {"error": text}
//   POST /v1/release  {"session": id}                      -> {}
//
// Every request carries the site key (kKeyHeader) and names its workstation and user. A
// refused key answers 403, an unknown session 410 (the server restarted or dropped an idle
// session: the client activates again; the call itself was not run).
#pragma once
#include <nlohmann/json.hpp>
#include <string>

#include "platform/data/appserver.h"

namespace yz::remote {
class ServerInstance;
}

namespace yz::remote::wire {

inline constexpr const char* kKeyHeader = "X-Yz-Site-Key";
inline constexpr const char* kWorkstationHeader = "X-Yz-Workstation";
inline constexpr const char* kUserHeader = "X-Yz-User";
// The workstation's clock ("yyyy-mm-dd hh:nn:ss.zzz"); a server started to follow it (tests
// and scenarios) takes it as its own time for the call.
inline constexpr const char* kClockHeader = "X-Yz-Clock";
inline constexpr int kRefused = 403;
inline constexpr int kUnknownSession = 410;

using Json = nlohmann::json;

Json ParamsToJson(const data::Params& params);
data::Params ParamsFromJson(const Json& j);
Json ArgsToJson(const VariantArray& args);
VariantArray ArgsFromJson(const Json& j);
Json ApplyResultToJson(const data::ApplyResult& r);
data::ApplyResult ApplyResultFromJson(const Json& j);

// Call requests, one per AppServer operation and for a method call ("op" names it).
Json GetParamsRequest(const std::string& provider);
Json GetRecordsRequest(const std::string& provider, const data::Params& params, const std::string& commandText);
// An apply carries the digest of its content ("digest"): a save sent again after its answer was
// lost gets the first answer again instead of being applied twice.
Json ApplyUpdatesRequest(const std::string& provider, const data::DataPacket& delta, int maxErrors);
Json ExecuteRequest(const std::string& provider, const data::Params& params, const std::string& commandText);
Json CallRequest(const std::string& method, const VariantArray& args);

// Runs one call request on a server instance and answers its reply; a server error becomes
// {"error": text}. A malformed request is an error too, never a crash.
Json Serve(ServerInstance& instance, const Json& request);

// A short description of a request for the server's log: "GetRecords dspInputOrder".
std::string Describe(const Json& request);

}  // namespace yz::remote::wire
