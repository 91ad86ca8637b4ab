#include "framework/lookupdemo.h"

namespace yz {

TfrmLookupDemo* TfrmLookupDemo::Open(int rows) {
  auto* f = ui::Create<TfrmLookupDemo>();
  auto& o = *f->cdsOrder;
  o.CreateDataSet();
  for (int i = 0; i < rows; ++i) {
    o.Append();
    o.Post();
  }
  o.First();
  // Closed, it goes: a scenario or a host opens a fresh one each time.
  f->OnClose = [](ui::Form&, ui::CloseAction& action) { action = ui::CloseAction::Free; };
  f->Show();
  return f;
}

}  // namespace yz
