// The JSON values behind a data packet's text form, for code that puts packets and values
// into a larger JSON document (the network protocol of the application servers).
#pragma once
#include <nlohmann/json.hpp>

#include "platform/data/packet.h"

namespace yz::data {

// A value as it stands in a packet row: null, a boolean, a number, a text, or an object for
// the other kinds ({"dt": ...}, {"b64": ...}, {"u": 1} for unassigned); arrays nest.
nlohmann::json ValueToJson(const Variant& v);
// Throws yz::Error on a value object of an unknown kind.
Variant ValueFromJson(const nlohmann::json& j);

// The packet document ({"version":1,"columns":[...],"rows":[...]}).
nlohmann::json PacketToJson(const DataPacket& packet);
// Throws yz::Error with a clear text on a malformed document.
DataPacket PacketFromJson(const nlohmann::json& doc);

}  // namespace yz::data
