/*
 * Builds the group-entry dialog in code and checks its two inputs before closing with OK. The
 * doctor edit is backed by cdsDoctor, a one-row local set whose doctor_code is looked up against
 * the dictionary reached through dmcZd and DSP_dict. The grid shows the rows of dm.dts_pattern
 * with a tick column, and the start edit is prefilled with the current time. Callers construct the
 * dialog, call Prepare with a doctor code, then ShowModal. After mrOk they read DoctorCode(),
 * because OK closes the dialog only when the start time parses and a doctor is given.
 */
#include "entry/patterndlg.h"

#include "framework/session.h"
#include "framework/showbox.h"
#include "orders/dmyzinput.h"
#include "platform/base/clock.h"
#include "platform/base/text.h"

namespace yz {

Tdlg_dlgyz_group_pattern::Tdlg_dlgyz_group_pattern(ui::Component* owner, TdmYzInput& dm)
    : ui::Form(owner), dm_(dm) {
  SetName("dlg_dlgyz_group_pattern");
  SetCaption("成组医嘱录入");
  SetBorderStyle(ui::BorderStyle::Dialog);
  SetBounds(0, 0, 760, 360);
  SetPosition(ui::Position::MainFormCenter);

  // The doctor: one row whose name the doctor list answers.
  dmcZd = new TDCOMConnection(this, "dmcZd", "jx_mts_tagsql.jx_mts_tag_sql");
  cdsZd = new TClientDataSet(this, "cdsZd");
  cdsZd->Bind(dmcZd, "DSP_dict");
  dtsZd = new TDataSource(this, "dtsZd", cdsZd);
  cdsDoctor = new TClientDataSet(this, "cdsDoctor");
  data::AddFields(*cdsDoctor, {{"doctor_code", data::FieldType::String, 5},
                               data::LookupRow("doctor_name", "doctor_code", nullptr, "", "", 15)});
  dtsDoctor = new TDataSource(this, "dtsDoctor", cdsDoctor);

  lblDoctor = ui::Add<ui::Label>(this, this, "lblDoctor", {8, 12, 40, 14}, "医生");
  edtName = AddLookupEdit(this, this,
                          {"edtName", "grdDoctor", {48, 8, 120, 21}, dtsDoctor, "doctor_code", "doctor_name", dtsZd, 8,
                           "编号", "姓名"});
  lblStart = ui::Add<ui::Label>(this, this, "lblStart", {184, 12, 60, 14}, "开始时间");
  edt_StartTime = ui::Add<ui::MaskEdit>(this, this, "edt_StartTime", {248, 8, 130, 21});
  edt_StartTime->EditMask = "9999-99-99 99:99;1;_";
  // Minute precision in the mask's own layout; the mask keeps the dashes, the space and the colon
  // fixed, so only the digits are typed over.
  edt_StartTime->SetText(GetClock().Now().Format("yyyy-mm-dd hh:nn"));
  // The caption starts as the clear-all label, so the first press unticks every row and flips the
  // caption; the next press ticks them all.
  btnSelect = ui::Add<ui::Button>(this, this, "btnSelect", {400, 6, 80, 26}, "全消&A");
  btnSelect->OnClick = [this](ui::Component&) { btnSelectClick(); };
  btnOK = ui::Add<ui::Button>(this, this, "btnOK", {580, 6, 80, 26}, "确定&E");
  btnOK->OnClick = [this](ui::Component&) { btnOKClick(); };
  btnCancel = ui::Add<ui::Button>(this, this, "btnCancel", {668, 6, 80, 26}, "取消&C");
  btnCancel->ModalResult = ui::mrCancel;

  grd_group_pattern = ui::Add<ui::DBGrid>(this, this, "grd_group_pattern", {8, 40, 740, 310});
  auto& g = *grd_group_pattern;
  g.SetDataSource(dm.dts_pattern);
  // Multi-select lets several rows be marked in the grid; the ticks themselves live in
  // select_flag.
  g.Options = g.Options | ui::dgMultiSelect;
  ui::GridColumn& tick = g.AddColumn("select_flag", " ", 20);
  tick.CheckBox = true;
  struct Column {
    const char* field;
    const char* title;
    int width;
    bool editable;
  } columns[] = {{"order_name", "医嘱名", 160, false},    {"drug_specification", "规格", 80, false},
                 {"frequency", "频率", 60, false},        {"supply_name", "给药方式", 70, false},
                 {"doseage", "剂量", 40, false},          {"doseageunit", "剂量单位", 50, false},
                 {"charge_amount", "领量", 40, true},     {"drug_occ", "用量", 40, false},
                 {"miniunit", "用量单位", 50, false},     {"instruction", "嘱托", 80, false},
                 {"discription", "描述", 100, false},     {"self_buy_lookup", "费用标志", 60, true}};
  // Of the twelve columns, only charge_amount and self_buy_lookup can be edited; ReadOnly is the
  // inverse of the editable flag.
  for (const Column& c : columns) g.AddColumn(c.field, c.title, c.width).ReadOnly = !c.editable;
  // The doctor edit answers its name field from the names it has looked up.
  SetUpLookupEdits(*this);
}

bool Tdlg_dlgyz_group_pattern::Prepare(const std::string& doctorCode) {
  auto& d = *cdsDoctor;
  // The local set is created on the first call only; emptying and appending keeps exactly one row,
  // so a second Prepare replaces the doctor instead of adding one.
  if (!d.Active()) d.CreateDataSet();
  d.EmptyDataSet();
  d.Append();
  d.FieldByName("doctor_code").SetAsString(doctorCode);
  d.Post();
  // The refresh makes the edit show the looked-up name for the new code at once.
  edtName->RefreshDisplay();
  return true;
}

void Tdlg_dlgyz_group_pattern::btnSelectClick() {
  const bool all = btnSelect->Caption() == "全选&A";
  btnSelect->SetCaption(all ? "全消&A" : "全选&A");
  auto& rows = *dm_.cds_pattern;
  if (!rows.Active()) return;
  // DisableControls stops the grid from repainting on each Edit and Post; returning to First
  // before EnableControls leaves the cursor at the top row.
  rows.DisableControls();
  for (rows.First(); !rows.Eof(); rows.Next()) {
    // Each row is put into edit, given its flag and posted before Next, so every row holds its
    // change when the loop moves on.
    rows.Edit();
    rows.FieldByName("select_flag").SetAsString(all ? "1" : "0");
    rows.Post();
  }
  rows.First();
  rows.EnableControls();
}

void Tdlg_dlgyz_group_pattern::btnOKClick() {
  // A start that is no date and time (the mask's blanks and literals only) is no start.
  if (!DateTime::Parse(text::Trim(edt_StartTime->Text()))) {
    ShowPlain("请输入开始时间！");
    if (edt_StartTime->CanFocus()) edt_StartTime->SetFocus();
    return;
  }
  const std::string code = text::Trim(cdsDoctor->FieldByName("doctor_code").AsString());
  // Both the stored code and the edit's visible text must be non-blank; either one empty refuses
  // OK and returns the focus to the doctor edit.
  if (code.empty() || text::Trim(edtName->Text()).empty()) {
    ShowPlain("请输入医生姓名！");
    if (edtName->CanFocus()) edtName->SetFocus();
    return;
  }
  // doctorCode_ is set only here, so after a cancel DoctorCode() still returns whatever an earlier
  // OK stored, or an empty string.
  doctorCode_ = code;
  SetModalResult(ui::mrOk);
}

}  // namespace yz
