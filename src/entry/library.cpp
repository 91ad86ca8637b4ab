/*
 * Forwards each of the entry window's drug-library calls to the one library object that
 * knowledge::Library returns.
 */
#include "entry/library.h"

#include "knowledge/druglibrary.h"

namespace yz {

namespace {
knowledge::DrugLibrary& Lib() { return knowledge::Library(); }
}  // namespace

bool DrugLibraryLoad() { return Lib().Load(); }

// Compares the name with each entry's name in turn; the first match asks the library, and a name
// matching none gives false.
bool DrugLibraryHas(const std::string& entry) {
  for (int i = 0; i < knowledge::kEntryCount; ++i) {
    auto e = static_cast<knowledge::Entry>(i);
    if (entry == knowledge::EntryName(e)) return Lib().Has(e);
  }
  return false;
}

void DrugLibraryInit(const data::DataPacket& initRow) { Lib().YpZyInit(initRow); }
void DrugLibraryClearAlert() { Lib().YpZyClearAlert(); }
void DrugLibrarySendPatient(const data::DataPacket& patient) { Lib().YpZySendPatient(patient); }
void DrugLibraryRelease() { Lib().Release(); }

}  // namespace yz
