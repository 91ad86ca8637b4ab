/*
 * Dialog with two modes, chosen by the constructor's revoke flag. In the request mode the user
 * picks a granting doctor in a lookup edit over the dictionary server. The doctor types a password
 * that the user service checks, and the end time is checked against the session's longest grant.
 * On success the doctor code, the times and the granted levels are kept for the caller, and the
 * modal result is OK. In the revoke mode a grid lists the live grants the session user gave, and
 * the revoke button marks the selected row deleted and reloads the list.
 */
#include "authorize/selauth.h"

#include <cmath>

#include "framework/session.h"
#include "framework/showbox.h"
#include "platform/base/clock.h"
#include "platform/base/text.h"

namespace yz {

namespace {

constexpr const char* kTagServer = "jx_mts_tagsql.jx_mts_tag_sql";
constexpr const char* kUserServer = "user_manage_server.dll_user_manage_server";

// A time cut to whole seconds.
DateTime WholeSeconds(DateTime t) { return DateTime(std::floor(t.Days() * 86400.0 + 1e-6) / 86400.0); }

// Doubles single quotes so that a code can stand inside a quoted SQL literal.
std::string Quoted(const std::string& v) { return text::ReplaceAll(v, "'", "''"); }

}  // namespace

TfrmSelAuthDoctor::TfrmSelAuthDoctor(ui::Component* owner, bool revoke) : ui::Form(owner) {
  auto& s = Session();
  SetName("frmSelAuthDoctor");
  SetCaption("授权处理");
  SetBorderStyle(ui::BorderStyle::Dialog);
  SetBounds(0, 0, 420, 260);
  SetPosition(ui::Position::MainFormCenter);

  dmcDict = new TDCOMConnection(this, "dmcDict", kTagServer);
  dmcDict->SetComputerName(s.settings.appserver);
  dcmLogin = new TDCOMConnection(this, "dcmLogin", kUserServer);
  dcmLogin->SetComputerName(s.settings.appserver);
  cdsDict = new TClientDataSet(this, "cdsDict");
  cdsDict->Bind(dmcDict, "DSP_dict");
  dtsDict = new TDataSource(this, "dtsDict", cdsDict);
  cdsSql = new TClientDataSet(this, "cdsSql");
  cdsSql->Bind(dmcDict, "DSP_dict");
  cdsAuthoriz = new TClientDataSet(this, "cdsAuthoriz");
  cdsAuthoriz->Bind(dmcDict, "DSP_dict");
  dtsAuthoriz = new TDataSource(this, "dtsAuthoriz", cdsAuthoriz);
  cdsDoctor = new TClientDataSet(this, "cdsDoctor");
  // One in-memory row holds the chosen doctor; the lookup edit writes doctor_code into it.
  data::AddFields(*cdsDoctor, {{"doctor_code", data::FieldType::String, 5},
                               data::LookupRow("doctor_code_lookup", "doctor_code", nullptr, "", "", 32),
                               {"begin_time", data::FieldType::DateTime},
                               {"end_time", data::FieldType::DateTime}});
  dtsDoctor = new TDataSource(this, "dtsDoctor", cdsDoctor);

  pgcAuth = ui::Add<ui::PageControl>(this, this, "pgcAuth", {0, 0, 420, 260});
  tb1 = ui::Add<ui::TabSheet>(this, pgcAuth, "tb1", {}, "申请授权");
  tb2 = ui::Add<ui::TabSheet>(this, pgcAuth, "tb2", {}, "撤销授权");
  // The tabs are hidden, so the page chosen at the end of the constructor is the only one the user
  // sees.
  for (ui::TabSheet* t : {tb1, tb2}) t->TabVisible = false;

  ui::Add<ui::Label>(this, tb1, "", {8, 12, 120, 14}, "请选择授权的医生");
  edtDoctor = AddLookupEdit(this, tb1,
                            {"edtDoctor", "grdDoctor", {130, 8, 140, 21}, dtsDoctor, "doctor_code",
                             "doctor_code_lookup", dtsDict, 846, "医生代码", "医生姓名"});
  edtDoctor->Params.Add(data::Param("mycode", data::FieldType::String, Variant(text::Trim(s.user_code))));
  // Entering the edit records the chosen doctor; until that happens, btnOK does nothing.
  edtDoctor->OnDBEditEnter = [this](ui::Component&) { DoctorChosen(); };
  ui::Add<ui::Label>(this, tb1, "", {8, 42, 120, 14}, "授权医生输入密码");
  edtPWD = ui::Add<ui::Edit>(this, tb1, "edtPWD", {130, 38, 140, 21});
  edtPWD->MaxLength = 30;
  edtPWD->PasswordChar = U'*';
  ui::Add<ui::Label>(this, tb1, "", {8, 72, 120, 14}, "授权开始时间");
  dtpBegin = ui::Add<ui::DateTimePicker>(this, tb1, "dtpBegin", {130, 68, 160, 21});
  dtpBegin->Format = "yyyy-mm-dd hh:nn:ss";
  // The begin cannot be edited, so a request begins at the time SetDefaultTimes set.
  dtpBegin->SetEnabled(false);
  ui::Add<ui::Label>(this, tb1, "", {8, 102, 120, 14}, "授权结束时间");
  dtpEnd = ui::Add<ui::DateTimePicker>(this, tb1, "dtpEnd", {130, 98, 160, 21});
  dtpEnd->Format = "yyyy-mm-dd hh:nn:ss";
  btnOK = ui::Add<ui::Button>(this, tb1, "btnOK", {200, 140, 80, 26}, "确定&O");
  btnOK->OnClick = [this](ui::Component&) { btnOKClick(); };
  btnCancel = ui::Add<ui::Button>(this, tb1, "btnCancel", {290, 140, 80, 26}, "取消&C");
  btnCancel->ModalResult = ui::mrCancel;

  dbgCancle = ui::Add<ui::DBGrid>(this, tb2, "dbgCancle", {8, 8, 400, 160});
  dbgCancle->SetDataSource(dtsAuthoriz);
  dbgCancle->ReadOnly = true;
  dbgCancle->AddColumn("request_name", "实习医生", 100);
  dbgCancle->AddColumn("begin_time", "授权开始时间", 130);
  dbgCancle->AddColumn("end_time", "授权结束时间", 130);
  btnRevoke = ui::Add<ui::Button>(this, tb2, "btnRevoke", {200, 180, 80, 26}, "撤销&C");
  btnRevoke->OnClick = [this](ui::Component&) { btnRevokeClick(); };
  btnExit = ui::Add<ui::Button>(this, tb2, "btnExit", {290, 180, 80, 26}, "退出&X");
  btnExit->ModalResult = ui::mrCancel;

  SetUpLookupEdits(*this);
  // The doctor's one row (the lookup edit's set-up closes its set first).
  cdsDoctor->CreateDataSet();
  cdsDoctor->Append();
  cdsDoctor->Post();
  SetDefaultTimes();
  pgcAuth->SetActivePage(revoke ? tb2 : tb1);
  if (revoke) LoadGrantedAuthorizations();
}

void TfrmSelAuthDoctor::SetDefaultTimes() {
  DateTime now = WholeSeconds(GetClock().Now());
  dtpBegin->SetValue(now);
  // Authorize_MaxTime is in hours, and dividing by 24 turns it into days, the DateTime unit. For
  // example, 8 hours at 09:00:00 gives an end of 17:00:00.
  dtpEnd->SetValue(WholeSeconds(now + Session().settings.Authorize_MaxTime / 24.0));
  chosen_ = false;
}

void TfrmSelAuthDoctor::DoctorChosen() {
  data::DataSet* list = edtDoctor->ListSource() ? edtDoctor->ListSource()->GetDataSet() : nullptr;
  if (!list || !list->Active() || list->IsEmpty()) return;
  chosen_ = true;
  // The login name comes from the list's current row; CheckPassword logs in with it.
  login_ = text::Trim(list->FieldByName("登录名").AsString());
  // Any chosen doctor grants level and class "1".
  grantedClass_ = "1";
  grantedLevel_ = "1";
}

// The end may not lie past the longest grant, nor before the begin.
bool TfrmSelAuthDoctor::CheckDuration() {
  const int hours = Session().settings.Authorize_MaxTime;
  DateTime begin = WholeSeconds(dtpBegin->Value()), end = WholeSeconds(dtpEnd->Value());
  DateTime limit = WholeSeconds(begin + hours / 24.0);
  auto refuse = [this](const std::string& text) {
    if (dtpEnd->CanFocus()) dtpEnd->SetFocus();
    ShowBox(text, box::kHint, box::kOk);
    return false;
  };
  // The half-second tolerance absorbs floating-point error between cut times. With 8 hours and a
  // begin of 09:00:00, an end of 17:00:00 passes and 17:00:01 is refused.
  if (end - limit > 0.5 / 86400.0) return refuse("授权时效不能大于 " + std::to_string(hours) + " 小时");
  // An end equal to the begin passes; only an end at least one whole second earlier is refused.
  if (begin - end > 0.5 / 86400.0) return refuse("授权结束时间不能早于开始时间！");
  return true;
}

// The chosen doctor's password, checked by the user service (any failure is a wrong password).
bool TfrmSelAuthDoctor::CheckPassword() {
  try {
    // The third argument is the typed password; the last two are an empty string and a null.
    VariantArray args{Variant(login_), Variant(Session().settings.subsys_id), Variant(edtPWD->Text()), Variant(""),
                      Variant()};
    Variant answer = dcmLogin->Call("UserLogin", args);
    // A null answer counts as a failed login.
    return !answer.IsNull();
  } catch (const std::exception&) {
    return false;
  }
}

void TfrmSelAuthDoctor::btnOKClick() {
  if (!chosen_) return;
  if (!CheckDuration()) return;
  if (!CheckPassword()) {
    ShowPlain("密码不正确.");
    return;
  }
  // The results are read only after every check passes, cut the same way CheckDuration cut the
  // times it approved.
  doctorCode_ = text::Trim(cdsDoctor->FieldByName("doctor_code").AsString());
  beginResult_ = WholeSeconds(dtpBegin->Value());
  endResult_ = WholeSeconds(dtpEnd->Value());
  SetModalResult(ui::mrOk);
}

void TfrmSelAuthDoctor::LoadGrantedAuthorizations() {
  auto& list = *cdsAuthoriz;
  list.Close();
  list.SetCommandText(
      "select a.*,b.name request_name from ovhk_authorize a,a_employee_mi b  where request_opera=b.emp_sn  and "
      "auth_doctor='" +
      Quoted(Session().user_code) + "'" + " and end_time>getdate() " + " and a.deleted_flag<>'1'");
  list.Open();
}

void TfrmSelAuthDoctor::btnRevokeClick() {
  auto& list = *cdsAuthoriz;
  if (!list.Active() || list.IsEmpty()) return;
  const std::string question = "是否要撤销 " + text::Trim(list.FieldByName("request_name").AsString()) +
                               " 向您申请的从" + list.FieldByName("begin_time").AsDateTime().Format("yyyy-mm-dd hh:nn:ss") +
                               " 到" + list.FieldByName("end_time").AsDateTime().Format("yyyy-mm-dd hh:nn:ss") +
                               " 的授权?";
  // Any answer other than No goes on to revoke.
  if (ShowBox(question, box::kHint, box::kYesNo) == box::kAnswerNo) return;
  try {
    cdsSql->Close();
    // Only the selected row is marked deleted and its end_time is left as it was. The requester's
    // next minute check then reports the grant as revoked.
    cdsSql->SetCommandText("update ovhk_authorize set deleted_flag='1' where id=" +
                           std::to_string(list.FieldByName("id").AsInteger()));
    cdsSql->Execute();
    LoadGrantedAuthorizations();
  } catch (const std::exception&) {
    // On failure the list stays as it was.
    ShowBox("撤销授权失败", box::kHint, box::kOk);
  }
}

}  // namespace yz
