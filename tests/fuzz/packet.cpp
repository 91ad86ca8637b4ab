// Data packets: any text reads or is refused with an error; a packet read writes out a text
// that reads back to the same packet.
#include "platform/base/error.h"
#include "platform/data/packet.h"
#include "target.h"

YZ_FUZZ_TARGET(packet) {
  yz::data::DataPacket p;
  try {
    p = yz::data::DataPacket::FromJson(yz::fuzz::Text(data, size));
  } catch (const yz::Error&) {
    return 0;
  }
  std::string once = p.ToJson();
  std::string twice = yz::data::DataPacket::FromJson(once).ToJson();
  YZ_FUZZ_CHECK(once == twice);
  return 0;
}
