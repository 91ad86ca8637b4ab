/*
 * Keeps a prescribing grant for the requester. The grant rows live in ovhk_authorize on the
 * application server and are read and written through one client data set bound to the
 * connection's dspPubSql provider. LoadCurrentAuthorization resumes a running row, and
 * RequestAuthorization takes a new one from the doctor dialog and stores it. Both copy the granted
 * class and level into the session strings held by reference and start the minute timer.
 * MinuteCheck re-reads the row each minute and calls EndAuthorization when the grant has expired
 * or was revoked; that shortens the server rows and puts the user's own values back.
 */
#include "authorize/authorize.h"

#include "authorize/selauth.h"
#include "framework/showbox.h"
#include "platform/base/clock.h"
#include "platform/base/text.h"

namespace yz {

namespace {
constexpr const char* kAuthorizeGuid = "{ECD17B08-D536-49D5-936A-C8F5D23B968A}";

// Codes go into the statements between quotes: a quote inside is doubled.
std::string Quoted(const std::string& v) { return text::ReplaceAll(v, "'", "''"); }
}  // namespace

// ownClass_ and ownLevel_ copy the session values here, so these must be the user's own levels.
// The holders are references to the caller's strings, which must outlive this object.
TAuthorize::TAuthorize(ui::Component* owner, const std::string& appserver, const std::string& requester,
                       std::string& orderClass, std::string& orderFlag)
    : ui::Component(owner),
      requester_(requester),
      classHolder_(orderClass),
      levelHolder_(orderFlag),
      ownClass_(orderClass),
      ownLevel_(orderFlag) {
  SetName("Authorize");
  connection_ = new TDCOMConnection(this, "dmcAuthorize", "", kAuthorizeGuid);
  connection_->SetComputerName(appserver);
  query_ = new TClientDataSet(this, "cdsAuthorize");
  query_->Bind(connection_, "dspPubSql");
  timer_ = new ui::Timer(this);
  timer_->SetName("tmrAuthorize");
  timer_->SetEnabled(false);
  // The timer fires once a minute (60000 ms) and stays off until a grant is loaded or stored.
  timer_->SetInterval(60000);
  timer_->OnTimer = [this](ui::Component&) { MinuteCheck(); };
}

TAuthorize::~TAuthorize() {
  timer_->SetEnabled(false);
  // The user's own rights come back with the window; the grant itself stays on the server and
  // resumes when a window opens again before it ends.
  if (active_) {
    classHolder_ = ownClass_;
    levelHolder_ = ownLevel_;
  }
  if (query_->Active()) query_->Close();
  connection_->Disconnect();
}

// Query and Execute share the one data set, so a result from Query holds only until the next call
// to either.
data::ClientDataSet& TAuthorize::Query(const std::string& sql) {
  query_->Close();
  query_->SetCommandText(sql);
  query_->Open();
  return *query_;
}

void TAuthorize::Execute(const std::string& sql) {
  query_->Close();
  query_->SetCommandText(sql);
  query_->Execute();
}

bool TAuthorize::LoadCurrentAuthorization() {
  // Only unrevoked rows whose window contains the server's current time count; when several
  // overlap, the newest request wins.
  auto& q = Query("select top 1 * from ovhk_authorize where request_opera = '" + Quoted(requester_) +
                  "' and begin_time<=getDate() and end_time > GetDate() and deleted_flag<>'1' order by "
                  "request_time desc ");
  if (q.IsEmpty()) return false;
  authDoctor_ = q.FieldByName("auth_doctor").AsString();
  begin_ = q.FieldByName("begin_time").AsDateTime();
  end_ = q.FieldByName("end_time").AsDateTime();
  grantedClass_ = q.FieldByName("order_class").AsString();
  grantedLevel_ = q.FieldByName("order_flag").AsString();
  classHolder_ = grantedClass_;
  levelHolder_ = grantedLevel_;
  active_ = true;
  timer_->SetEnabled(true);
  return true;
}

bool TAuthorize::CheckAuthorization() {
  // Unlike the load, this query keeps revoked rows, so a revoked grant is found and reported as
  // revoked rather than as expired.
  auto& q = Query("select top 1 * from ovhk_authorize where request_opera = '" + Quoted(requester_) +
                  "' and begin_time<=getDate() and end_time > GetDate()  order by request_time desc ");
  if (q.IsEmpty()) {
    ShowPlain("你的授权已过期,将取消授权");
    return false;
  }
  if (text::Trim(q.FieldByName("deleted_flag").AsString()) == "1") {
    ShowPlain("你的授权已被取消");
    return false;
  }
  end_ = q.FieldByName("end_time").AsDateTime();
  return true;
}

void TAuthorize::MinuteCheck() {
  if (!active_) return;
  if (CheckAuthorization()) {
    // The server already filters by its own time; this compares the end just refreshed with the
    // local clock, so the grant also ends once the local clock passes it.
    if (GetClock().Now() <= end_) return;
    timer_->SetEnabled(false);
    ShowBox("授权已到期,将取消授权.", box::kHint, box::kOk);
  } else {
    timer_->SetEnabled(false);
  }
  // Every path that does not return early ends the grant here.
  EndAuthorization();
}

bool TAuthorize::RequestAuthorization() {
  ui::Owned<TfrmSelAuthDoctor> dialog(ui::Create<TfrmSelAuthDoctor>(this, false));
  if (dialog->ShowModal() != ui::mrOk) return false;
  // A running grant ends before the next one starts.
  if (active_) EndAuthorization();
  grantedClass_ = dialog->GrantedClass();
  grantedLevel_ = dialog->GrantedLevel();
  authDoctor_ = dialog->DoctorCode();
  begin_ = dialog->BeginResult();
  end_ = dialog->EndResult();
  // After a failed insert, begin_ and end_ keep the dialog's times, and the session values are
  // untouched.
  if (!StoreAuthorization()) {
    grantedClass_.clear();
    grantedLevel_.clear();
    authDoctor_.clear();
    return false;
  }
  classHolder_ = grantedClass_;
  levelHolder_ = grantedLevel_;
  active_ = true;
  timer_->SetEnabled(true);
  return true;
}

bool TAuthorize::StoreAuthorization() {
  // Both times are written as text in this form, while request_time takes the server's own time.
  const char* kFormat = "yyyy-mm-dd hh:nn:ss";
  try {
    Execute("insert into ovhk_authorize (request_opera,request_time,auth_doctor,order_class,order_flag,begin_time,"
            "end_time,deleted_flag ) values ('" +
            Quoted(requester_) + "', convert(varchar(19),GetDate(),121) ,'" + Quoted(authDoctor_) + "','" +
            Quoted(grantedClass_) + "','" + Quoted(grantedLevel_) + "','" + begin_.Format(kFormat) + "','" +
            end_.Format(kFormat) + "','0')");
    return true;
  } catch (const std::exception& e) {
    ShowBox(e.what(), box::kError, box::kOk);
    return false;
  }
}

void TAuthorize::RevokeGrantedAuthorizations() {
  ui::Owned<TfrmSelAuthDoctor> dialog(ui::Create<TfrmSelAuthDoctor>(this, true));
  dialog->ShowModal();
}

void TAuthorize::EndAuthorization() {
  if (!active_) return;
  timer_->SetEnabled(false);
  // Sets end_time to the server's now on every still-open row of the requester, not only the
  // loaded one, so overlapping grants close as well.
  Execute("update ovhk_authorize set end_time =convert(varchar(19),getdate(),121)  where request_opera = '" +
          Quoted(requester_) + "' and  end_time > getdate() ");
  classHolder_ = ownClass_;
  levelHolder_ = ownLevel_;
  grantedClass_.clear();
  grantedLevel_.clear();
  authDoctor_.clear();
  active_ = false;
}

}  // namespace yz
