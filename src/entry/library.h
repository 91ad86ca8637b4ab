// The entry window's calls into the drug-knowledge library: each does nothing when the
// library, or the entry point it needs, is not there.
#pragma once
#include <string>

#include "platform/data/packet.h"

namespace yz {

bool DrugLibraryLoad();
bool DrugLibraryHas(const std::string& entry);
void DrugLibraryInit(const data::DataPacket& initRow);
void DrugLibraryClearAlert();
void DrugLibrarySendPatient(const data::DataPacket& patient);
void DrugLibraryRelease();

}  // namespace yz
