// Time-limited prescribing authorization: while a senior doctor's grant runs, the session
// user's prescribing level and antibiotic class are "1"; when it expires or is revoked they
// come back. The object lives with the entry window: it resumes a running grant when the
// window is created and checks it every minute.
#pragma once
#include <string>

#include "framework/components.h"
#include "platform/base/datetime.h"
#include "platform/ui/menus.h"

namespace yz {

class TAuthorize : public ui::Component {
 public:
  // `orderClass` and `orderFlag` are the session's values, overwritten while a grant runs and
  // restored when it ends.
  TAuthorize(ui::Component* owner, const std::string& appserver, const std::string& requester,
             std::string& orderClass, std::string& orderFlag);
  ~TAuthorize() override;
  std::string ClassName() const override { return "TAuthorize"; }

  // Resumes the user's running grant, if any (true when one runs now).
  bool LoadCurrentAuthorization();
  // The minute check: true while the grant is valid; false with the reason shown.
  bool CheckAuthorization();
  // Ends a running grant: closes its rows on the server and gives the user's levels back.
  void EndAuthorization();
  // The timer's work: checks and ends an expired or revoked grant.
  void MinuteCheck();
  // Asks a senior doctor for rights through the dialog; true when they were granted.
  bool RequestAuthorization();
  // Lets the user revoke rights he or she granted.
  void RevokeGrantedAuthorizations();

  bool Active() const { return active_; }
  const std::string& AuthDoctor() const { return authDoctor_; }
  DateTime BeginTime() const { return begin_; }
  DateTime EndTime() const { return end_; }
  ui::Timer* CheckTimer() const { return timer_; }

 private:
  data::ClientDataSet& Query(const std::string& sql);
  void Execute(const std::string& sql);
  bool StoreAuthorization();

  std::string requester_;
  std::string& classHolder_;
  std::string& levelHolder_;
  std::string ownClass_, ownLevel_, grantedClass_, grantedLevel_, authDoctor_;
  DateTime begin_, end_;
  bool active_ = false;
  TDCOMConnection* connection_;
  TClientDataSet* query_;
  ui::Timer* timer_;
};

}  // namespace yz
