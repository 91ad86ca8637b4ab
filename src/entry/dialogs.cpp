/*
 * Builds two modal forms in code. TdlgCheck asks the order data server for a stay's unconfirmed
 * orders and lists them in a read-only grid that an exit button closes. TfrmChooseBabyNew shows
 * the caller's patient source in a row-select grid, and its OK button or the Enter key closes it
 * with mrOk. LoadUnconfirmed must run before the check dialog is shown, because it sets the server
 * host and the query parameters and opens the data set.
 */
#include "entry/dialogs.h"

#include "framework/session.h"

namespace yz {

namespace {
constexpr const char* kOrderDataServer = "qz_DataCom.qz_YzData";
}

TdlgCheck::TdlgCheck(ui::Component* owner) : ui::Form(owner) {
  SetName("dlgCheck");
  SetCaption("未确认项目提示窗口");
  SetBounds(0, 0, 560, 320);
  SetPosition(ui::Position::ScreenCenter);
  dmcCheck = new TDCOMConnection(this, "dmcCheck", kOrderDataServer);
  cdsCheck = new TClientDataSet(this, "cdsCheck");
  cdsCheck->Bind(dmcCheck, "dspConfirmCheck");
  dtsCheck = new TDataSource(this, "dtsCheck", cdsCheck);
  btnExit = ui::Add<ui::Button>(this, this, "btnExit", {460, 280, 80, 26}, "退出&X");
  btnExit->SetAlign(ui::Align::Bottom);
  btnExit->ModalResult = ui::mrClose;
  grdCheck = ui::Add<ui::DBGrid>(this, this, "grdCheck");
  grdCheck->SetAlign(ui::Align::Client);
  grdCheck->SetDataSource(dtsCheck);
  grdCheck->ReadOnly = true;
  grdCheck->AddColumn("act_order_no", "医嘱号");
  grdCheck->AddColumn("order_name", "医嘱名称", 200);
  grdCheck->AddColumn("start_time", "开始时间", 120);
  grdCheck->AddColumn("doctor_name", "医生");
  grdCheck->AddColumn("unit_name", "执行科室");
}

TdlgCheck::~TdlgCheck() { dmcCheck->Disconnect(); }

bool TdlgCheck::LoadUnconfirmed(const std::string& patientId, int admissTimes) {
  // The host is set again on each load, so every call connects to the application server that the
  // session currently names.
  dmcCheck->SetComputerName(AppServerName());
  cdsCheck->Close();
  // Parameters the provider reports are filled in place. A name it does not report is added
  // locally, so the query always receives both values.
  cdsCheck->FetchParams();
  auto& p = cdsCheck->GetParams();
  if (auto* id = p.FindParam("p_id")) id->SetValue(Variant(patientId));
  else p.Add(data::Param("p_id", data::FieldType::String, Variant(patientId)));
  if (auto* times = p.FindParam("p_times")) times->SetValue(Variant(admissTimes));
  else p.Add(data::Param("p_times", data::FieldType::Integer, Variant(admissTimes)));
  cdsCheck->Open();
  // An empty result returns false, which tells the caller there is nothing to show.
  return !cdsCheck->IsEmpty();
}

TfrmChooseBabyNew::TfrmChooseBabyNew(ui::Component* owner, data::DataSource* patients) : ui::Form(owner) {
  SetName("frmChooseBabyNew");
  SetCaption("选择病人");
  SetBounds(0, 0, 360, 220);
  SetPosition(ui::Position::MainFormCenter);
  btnOk = ui::Add<ui::Button>(this, this, "btnOk", {140, 180, 80, 26}, "确定  &X");
  btnOk->SetAlign(ui::Align::Bottom);
  btnOk->ModalResult = ui::mrOk;
  grd1 = ui::Add<ui::DBGrid>(this, this, "grd1");
  grd1->SetAlign(ui::Align::Client);
  // The grid only displays the caller's data source. Whichever row is current when the form closes
  // is the chosen patient.
  grd1->SetDataSource(patients);
  grd1->ReadOnly = true;
  grd1->Options = grd1->Options | ui::dgRowSelect;
  grd1->AddColumn("name", "姓名", 100);
  grd1->AddColumn("inpatient_no", "住院号", 100);
  grd1->AddColumn("patient_id", "ID号", 100);
  // Enter in the grid closes the picker on the current row.
  grd1->OnKeyDown = [this](ui::Component&, ui::Word& key, ui::ShiftState) {
    if (key == ui::VK_RETURN) SetModalResult(ui::mrOk);
  };
}

}  // namespace yz
