// Stored window arrangements (form_com): any text applies to a window with a few controls of
// each kind; lines it cannot use are passed over, nothing fails.
#include "platform/ui/controls.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/forms.h"
#include "target.h"

using namespace yz;

YZ_FUZZ_TARGET(arrangement) {
  ui::Owned<ui::Form> form(ui::Create<ui::Form>());
  form->SetName("frmTest");
  auto add = [&](ui::Control* c, const char* name) {
    c->SetName(name);
    c->SetParent(form.get());
  };
  add(new ui::Edit(form.get()), "edtName");
  add(new ui::Label(form.get()), "lblName");
  add(new ui::ComboBox(form.get()), "cbxDept");
  add(new ui::CheckBox(form.get()), "chkAll");
  add(new ui::Panel(form.get()), "pnlTop");
  add(new ui::DBGrid(form.get()), "grdOrder");
  ui::ApplyArrangement(*form, fuzz::Text(data, size));
  return 0;
}
