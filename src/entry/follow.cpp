// The entry window following the order sets' cursors: what the editor panel enables for the
// current act order, its store choice and discharge mark, its fee items and indications, and
// the browse grid's read-only state. The data module keeps the order numbers and moves the act
// order set after the browse copy; these reactions are chained after its own.
#include "entry/mainform.h"
#include "orders/rows.h"
#include "framework/session.h"
#include "orders/dmyzinput.h"
#include "platform/base/text.h"
#include "platform/ui/property.h"

namespace yz {

namespace {

// A treatment item (not a drug, not a group template) has fee items of its own.
bool HasFeeItems(data::DataSet& a) {
  if (a.FieldByName("order_code").IsNull()) return false;
  const std::string type = a.FieldByName("order_type").AsString();
  return !IsDrugType(type) && type != "e";
}

void Enable(std::initializer_list<ui::Control*> controls, bool on) {
  for (ui::Control* c : controls) c->SetEnabled(on);
}

}  // namespace

YZ_PROPS(TfrmMainInput, TfrmChildprintForm, YZ_ACCESSOR(ScrollFollow))

bool TfrmMainInput::ScrollFollow() const { return EntryState().scrollFollow; }
void TfrmMainInput::SetScrollFollow(bool v) { EntryState().scrollFollow = v; }

void TfrmMainInput::AttachOrderFollow() {
  auto& dm = *dmYzInput;
  ui::ChainWhileAlive(*this, &dm, dm.cdsActOrder->AfterOpen, [this](data::DataSet&) { ActOrderAfterOpen(); });
  ui::ChainWhileAlive(*this, &dm, dm.cdsActOrder->AfterScroll, [this](data::DataSet&) { ActOrderAfterScroll(); });
  ui::ChainWhileAlive(*this, &dm, dm.cdsBrowserOrder->AfterScroll, [this](data::DataSet& browse) {
    grd_BorwserOrder->ReadOnly = browse.IsEmpty() || browse.FieldByName("status_flag").AsString() != "1";
  });
}

void TfrmMainInput::ActOrderAfterOpen() {
  auto& a = *dmYzInput->cdsActOrder;
  if (a.IsEmpty()) return;
  const data::Field& status = a.FieldByName("status_flag");
  pnl_input->SetEnabled(status.IsNull() || status.AsString() == "1");
  SetEnable(IsDrugType(a.FieldByName("order_type").AsString()));
}

// The indication grid shows the drug's indications; the fee grid stands in when it has none.
void TfrmMainInput::ShowIndications() {
  auto& a = *dmYzInput->cdsActOrder;
  auto& fit = *dmYzInput->cdsFiticd;
  if (!a.FieldByName("order_code").IsNull() && text::Trim(a.FieldByName("Serial").AsString()) != "**") {
    fit.Close();
    fit.GetParams().ParamByName("code").SetAsString(text::Trim(a.FieldByName("order_code").AsString()));
    fit.Open();
    grdSingleOrderCharge->SetVisible(fit.IsEmpty());
  } else if (fit.Active()) {
    fit.EmptyDataSet();
  }
}

void TfrmMainInput::ActOrderAfterScroll() {
  auto& dm = *dmYzInput;
  auto& a = *dm.cdsActOrder;
  auto& s = Session();
  auto text = [&](const char* name) { return a.FieldByName(name).AsString(); };
  const std::string status = text("status_flag");
  const std::string orderCode = text::Trim(text("order_code"));

  // Long or temporary may be chosen while the order is still only entered.
  if (s.settings.yz_frequence == "0") grp_long_once->SetEnabled(status <= "1");
  // The store the order's drug comes from.
  if (!orderCode.empty()) {
    const std::string group = text::Trim(text("group_no"));
    rgp_group_no->SetItemIndex(group == s.settings.yp_cydy ? 0 : group == s.settings.yp_pjzx ? 1 : 2);
  }
  // The fee items of a treatment item, from the list fetched once.
  auto& fees = *dm.adoOrderCharge;
  if (fees.Active()) {
    fees.DisableControls();
    fees.SetFilter("order_code = '" + text::QuoteSql(HasFeeItems(a) ? orderCode : "XXXXXX") + "'");
    fees.SetFiltered(true);
    fees.EnableControls();
  }
  grdSingleOrderCharge->SetVisible(true);
  ShowIndications();

  if (EntryState().scrollFollow) {
    InitialDataSet("scroll");
    // Editing by state: an order past entry keeps only its stop time open (not once stopped,
    // nor once its stop was confirmed where stops are confirmed).
    if (status > "1") {
      bool stopOpen = status != "5";
      if (stop_confirm == "1" && !text::Trim(text("stop_confirm_opera")).empty()) stopOpen = false;
      edt_endtime->SetEnabled(stopOpen);
      Enable({edtyzname, edt_frequency, edtjl, cbxdoseage, edt_supply, edtll, edt_OrderTime, edt_starttime, cbxfee,
              DblCbxParent, edt_doctor, DBEdit14, edtExecUnit, GroupBox4},
             false);
    } else {
      Enable({edt_endtime, edtyzname, GroupBox4, edt_frequency}, true);
      Enable({cbxdoseage, edtjl, edt_supply}, text::Trim(text("Serial")) != "**");
      Enable({edtll, edt_starttime, cbxfee, DblCbxParent, edt_doctor, DBEdit14}, true);
    }
    // Discharge medication: the route is of the discharge class.
    if (!a.FieldByName("act_order_no").IsNull()) {
      if (a.FieldByName("supply_code").IsNull()) {
        chkCydy->SetChecked(false);
      } else {
        auto& supply = *dm.cdsSupplyInfo;
        supply.Close();
        supply.GetParams().ParamByName("p_code").SetAsString(text::Trim(text("supply_code")));
        supply.Open();
        chkCydy->SetChecked(!supply.Lookup("class_code", {Variant("4")}, "class_code").IsNull());
      }
    }
    // The fee items of a treatment item; a drug has none.
    auto& charge = *dm.cdsSingleOrderCharge;
    if (HasFeeItems(a)) {
      charge.Close();
      charge.GetParams().ParamByName("p_order_code").SetAsString(orderCode);
      charge.Open();
      grdSingleOrderCharge->SetVisible(true);
    } else if (charge.Active()) {
      charge.EmptyDataSet();
    }
    // The indications fetched above decide again which of the two grids shows.
    if (dm.cdsFiticd->Active() && !dm.cdsFiticd->IsEmpty()) grdSingleOrderCharge->SetVisible(false);
  }

  for (TtwDBEditDD* e : {edtyzname, edt_frequency, edt_supply}) e->RefreshDisplay();
}

}  // namespace yz
