// Drug-collection orders: an instructed drug (given by instruction, fee class 2) is handed out
// by the pharmacy only on a collection order; a save offers to add one for each instructed
// drug order that has none yet.
#include "entry/mainform.h"
#include "orders/rows.h"
#include "framework/session.h"
#include "framework/showbox.h"
#include "orders/dmyzinput.h"
#include "platform/base/text.h"
#include "platform/ui/forms.h"

#include <map>
#include <set>

namespace yz {

namespace {

// A row counts as a collection order only if it is new (status "1"), not a "**" serial row, fee
// class "0", top level (parent_no null or 0), route "021" and frequency "ONCE". These are the
// values InsertDrugCollectionOrders writes on the row it appends, so a row added on one save is
// recognised on the next.
bool IsCollectionOrder(data::DataSet& r) {
  const data::Field& parent = r.FieldByName("parent_no");
  return r.FieldByName("status_flag").AsString() == "1" && Trimmed(r, "Serial") != "**" &&
         Trimmed(r, "self_buy") == "0" && (parent.IsNull() || parent.AsFloat() == 0) &&
         Trimmed(r, "supply_code") == "021" && Trimmed(r, "frequ_code") == "ONCE";
}

}  // namespace

// Returns how many collection rows were appended. It returns 0 without looking further when the
// set is closed or empty.
int TfrmMainInput::InsertDrugCollectionOrders() {
  auto& s = Session();
  auto& dm = *dmYzInput;
  auto& a = *dm.cdsActOrder;
  if (!a.Active() || a.IsEmpty()) return 0;
  // A pending edit is posted first, so that the scan, Locate and Append work on stored rows rather
  // than on a row still in edit.
  if (a.State() != data::DataSetState::Browse) a.Post();
  // The instructed drug orders and the collection orders there are, by code and store.
  struct Instructed {
    Variant number;
    std::string code, group;
  };
  std::vector<Instructed> instructed;
  std::set<std::pair<std::string, std::string>> collected;
  {
    // Scroll reactions are held, and the cursor and filter come back when the block ends. Turning
    // the filter off makes rows hidden by the current view count in both lists.
    data::HeldEvent scroll(a.AfterScroll);
    data::CursorGuard hold(a, data::CursorGuard::kKeepFilter);
    a.SetFiltered(false);
    for (a.First(); !a.Eof(); a.Next()) {
      if (a.FieldByName("status_flag").AsString() != "1" || Trimmed(a, "Serial") == "**") continue;
      // Fee class "2" marks an instructed order. Other new rows are kept only if they match
      // IsCollectionOrder, keyed by (order_code, group_no).
      if (Trimmed(a, "self_buy") == "2")
        instructed.push_back({a.FieldByName("act_order_no").Value(), Trimmed(a, "order_code"), Trimmed(a, "group_no")});
      else if (IsCollectionOrder(a))
        collected.insert({Trimmed(a, "order_code"), Trimmed(a, "group_no")});
    }
  }
  int added = 0;
  for (const Instructed& order : instructed) {
    // The pair is also inserted after each add, so two instructed orders with the same code and
    // store get one collection order between them.
    if (collected.count({order.code, order.group})) continue;
    // BeforePost is held so that the set's own posting rules do not run on the appended row.
    data::HeldEvent scroll(a.AfterScroll), rules(a.BeforePost);
    if (!a.Locate("act_order_no", order.number)) continue;
    // The instructed order's values, taken before the new row is appended.
    std::map<std::string, Variant> from;
    // The values are copied out first because Append moves the cursor off the instructed row.
    for (const char* f : {"order_code", "order_name", "Serial", "order_type", "drug_specification", "doseage_unit",
                          "mini_unit", "group_no", "discription", "exec_unit", "doseage", "drug_occ"})
      from[f] = a.FieldByName(f).Value();
    const std::string question = "嘱托医嘱：" + Trimmed(a, "drug_specification") + "[" + Trimmed(a, "order_name") +
                                 "]" + Trimmed(a, "lookup_supply") + " " + Trimmed(a, "lookup_frequency") +
                                 " 是否添加领药医嘱";
    if (ShowBox(question, box::kHint, box::kYesNo) != box::kAnswerYes) continue;
    const int64_t number = NextOrderNumber();
    // A number of 0 means none could be taken, and that order is skipped.
    if (number == 0) continue;
    VariantArray none;
    dm.dmcinput->Connect();
    const Variant now = dm.dmcinput->Call("GetSysDateTime", none);
    a.Last();
    a.Append();
    a.FieldByName("act_order_no").SetAsFloat(static_cast<double>(number));
    a.FieldByName("alter_print_order").SetAsFloat(static_cast<double>(number));
    for (const char* f : {"order_code", "order_name", "Serial", "order_type", "drug_specification", "doseage_unit",
                          "mini_unit", "group_no", "discription", "exec_unit"})
      a.FieldByName(f).SetAsString(text::Trim(from[f].ToString()));
    a.FieldByName("doseage").SetValue(from["doseage"]);
    a.FieldByName("drug_occ").SetValue(from["drug_occ"]);
    a.FieldByName("patient_id").SetAsString(s.patient_id);
    a.FieldByName("admiss_times").SetValue(Variant(SessionAdmissTimes()));
    for (const char* f : {"order_time", "enter_time", "start_time"}) a.FieldByName(f).SetValue(now);
    a.FieldByName("order_doctor").SetAsString(orderingDoctor.empty() ? s.user_code : orderingDoctor);
    a.FieldByName("enter_oper").SetAsString(s.user_code);
    // Together with status "1", self_buy "0" and a cleared parent_no, these values make
    // IsCollectionOrder true for the new row.
    a.FieldByName("frequ_code").SetAsString("ONCE");
    a.FieldByName("status_flag").SetAsString("1");
    a.FieldByName("supply_code").SetAsString("021");
    a.FieldByName("charge_amount").SetAsFloat(1);
    for (const char* f : {"print_order_change", "print_order", "pay_self", "infant_flag", "emergency_flag", "ope_flag",
                          "self_buy", "long_once_flag", "exclusive_type", "deleted_flag", "back_flag", "fit_flag"})
      a.FieldByName(f).SetAsString("0");
    a.FieldByName("parent_no").Clear();
    a.Post();
    const std::string group = text::Trim(from["group_no"].ToString());
    // The store choice follows the copied group. For example, a group equal to yp_cydy selects 0,
    // one equal to yp_pjzx selects 1, and anything else selects 2.
    rgp_group_no->SetItemIndex(group == s.settings.yp_cydy ? 0 : group == s.settings.yp_pjzx ? 1 : 2);
    collected.insert({order.code, order.group});
    ++added;
  }
  return added;
}

}  // namespace yz
