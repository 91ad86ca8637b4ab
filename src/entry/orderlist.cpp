// The two order lists of the entry window: reloading them for the patient, the scroll
// reactions held back during bulk work, the type and range filters, and applying changes.
#include "entry/mainform.h"
#include "framework/dmpatient.h"
#include "framework/session.h"
#include "framework/showbox.h"
#include "orders/dmyzinput.h"
#include "platform/base/error.h"
#include "platform/base/text.h"

#include <exception>
#include <optional>

namespace yz {

// Keeps the window's two order sets, the act (edit) list and the browse list, loaded for the
// session patient and in step with each other; SessionAdmissTimes turns the session's admission
// text into an integer and throws an Error naming the text when it is not one. ReloadOrders opens
// both sets, and the radio groups then filter them. Bulk work holds back the act set's AfterScroll
// reaction: DetachOrderScroll keeps it in savedActOrderScroll_, ReattachOrderScroll puts it back
// silently, and ResumeOrderScroll puts it back and runs it once. SaveOrders copies the edit list's
// pending changes into the browse list through MirrorChangesToBrowse and CopyOrderToBrowseRow,
// then applies them; if the server does not take them all, it rereads or restores the browse list.
int64_t SessionAdmissTimes() {
  int64_t times = 0;
  if (!ParseInteger(text::Trim(Session().admiss_times), &times))
    throw Error("'" + Session().admiss_times + "' is not a valid admission number");
  return times;
}

void TfrmMainInput::DetachOrderScroll() {
  auto& a = *dmYzInput->cdsActOrder;
  // An empty reaction is not stored, so a second detach in a row keeps the first saved reaction
  // instead of overwriting it with null.
  if (a.AfterScroll) savedActOrderScroll_ = a.AfterScroll;
  a.AfterScroll = nullptr;
}

void TfrmMainInput::ReattachOrderScroll() { dmYzInput->cdsActOrder->AfterScroll = savedActOrderScroll_; }

void TfrmMainInput::ResumeOrderScroll() {
  auto& a = *dmYzInput->cdsActOrder;
  a.AfterScroll = savedActOrderScroll_;
  // The reaction runs once for the current row, and only when one is attached and the set is open.
  if (a.AfterScroll && a.Active()) a.AfterScroll(a);
}

void TfrmMainInput::ReloadOrders() {
  // A patient who has left gets no reload. SessionAdmissTimes throws before either set is closed
  // if the admission text is not a number.
  if (!PatientIn()) return;
  auto& s = Session();
  Variant id(s.patient_id), times(SessionAdmissTimes());
  for (TClientDataSet* set : {dmYzInput->cdsBrowserOrder, dmYzInput->cdsActOrder}) {
    data::CursorGuard hold(*set);
    set->Close();
    set->GetParams().ParamByName("ppid").SetValue(id);
    set->GetParams().ParamByName("ptimes").SetValue(times);
    set->Open();
    // Indexing on act_order_no keeps both lists in order-number order, which the Locate calls
    // elsewhere rely on to match rows.
    set->SetIndexFieldNames("act_order_no");
    hold.KeepPosition();
  }
  rgp_order_typeClick();
}

void TfrmMainInput::rgp_order_typeClick() {
  if (!cdsCurrentPatient->Active()) return;
  static const char* const kTypeParts[] = {"",
                                           "long_once_flag='1'",
                                           "long_once_flag='0'",
                                           "Serial='**'",
                                           "Serial <> '**'",
                                           "status_flag = '1'",
                                           "end_time_2 is not null"};
  int type = rgp_order_type->ItemIndex();
  // Type index 1 with range item 1 gives "long_once_flag='1' and ((status_flag < '5') or ...)".
  // Type 0 with range 0 gives an empty filter, so every row shows. An index outside 0..6 adds no
  // type part.
  std::string typePart = type >= 0 && type < 7 ? kTypeParts[type] : "";
  std::string rangePart = rgp_order_range->ItemIndex() == 1 ? CurrentRangeFilter() : "";
  std::string filter = !typePart.empty() && !rangePart.empty() ? typePart + " and " + rangePart
                                                                 : (typePart.empty() ? rangePart : typePart);
  auto& browse = *dmYzInput->cdsBrowserOrder;
  auto& act = *dmYzInput->cdsActOrder;
  if (!browse.Active() || !act.Active()) return;
  browse.SetFilter(filter);
  browse.SetFiltered(true);
  // Whatever the radio groups say, the edit list shows only orders whose status sorts below "5".
  act.SetFilter("status_flag < '5'");
  act.SetFiltered(true);
  data::CursorGuard hold(browse);
  browse.Last();
  hold.KeepPosition();
}

// Orders not stopped, or stopped ones that started on or after the day the window opened.
std::string TfrmMainInput::CurrentRangeFilter() const {
  return "((status_flag < '5') or ((status_flag = '5') and (start_time >= '" +
         EntryState().serverTimeAtOpen.Format("yyyy-mm-dd") + "')))";
}

void TfrmMainInput::rgp_order_rangeClick() {
  auto& act = *dmYzInput->cdsActOrder;
  auto& browse = *dmYzInput->cdsBrowserOrder;
  if (!act.Active() || !browse.Active()) return;
  HeldOrderScroll heldScroll(*this);
  // Item 1 limits the edit list to statuses below "5" and the browse list to CurrentRangeFilter.
  // Any other item clears both filters. Either choice replaces the browse filter whole, so a type
  // part set by rgp_order_typeClick is not kept.
  bool current = rgp_order_range->ItemIndex() == 1;
  act.SetFilter(current ? "status_flag < '5'" : "");
  act.SetFiltered(true);
  browse.SetFilter(current ? CurrentRangeFilter() : "");
  browse.SetFiltered(true);
  // Only the full range moves the browse list to its last row. The held scroll reaction runs once
  // when the method returns.
  if (!current) {
    data::CursorGuard hold(browse);
    browse.Last();
    hold.KeepPosition();
  }
}

void TfrmMainInput::btnnewClick() {
  if (!cdsCurrentPatient->Active()) {
    ShowBox("请先选择病人", box::kHint, box::kOk);
    return;
  }
  auto& act = *dmYzInput->cdsActOrder;
  if (act.Active() && !act.IsEmpty()) {
    if (act.State() != data::DataSetState::Browse) act.Post();
    // Leaving the stop-time edit first runs the order name's exit check.
    if (edt_endtime->Focused()) {
      SelectNext(edt_endtime, true, true);
      if (edtyzname->CanFocus()) edtyzname->SetFocus();
    }
  }
  NewOrder();
  dataSaved = false;
}

void TfrmMainInput::NewOrder() {
  auto& act = *dmYzInput->cdsActOrder;
  // Resume runs on every exit, the early returns included. It gives the scroll reaction back, runs
  // it once, and disables the browse button until the next save turns it on.
  DetachOrderScroll();
  struct Resume {
    TfrmMainInput* w;
    ~Resume() {
      w->ResumeOrderScroll();
      w->btnToBrowse->SetEnabled(false);
    }
  } resume{this};
  if (!cdsCurrentPatient->Active() || cdsCurrentPatient->IsEmpty()) {
    ShowBox("请先选取病人 ", box::kHint, box::kOk);
    return;
  }
  if (!EditPageShowing()) pgeYzMain->SetActivePage(tabYzEdit);
  if (!act.Active()) {
    ShowBox("请先选取病人 ", box::kHint, box::kOk);
    return;
  }
  if (!act.IsEmpty() && act.State() != data::DataSetState::Browse) act.Post();
  pnl_input->SetEnabled(true);
  // Moving to the last row first means the appended order starts after every existing one, with
  // its charge amount at 1.
  act.Last();
  entryCheck = true;
  if (grd_orderDir->CanFocus()) grd_orderDir->SetFocus();
  act.Append();
  act.FieldByName("charge_amount").SetValue(Variant(1));
  // A name edit that cannot take focus is switched on, so the doctor can start typing the new
  // order's item right away.
  if (!edtyzname->CanFocus()) edtyzname->SetEnabled(true);
  if (edtyzname->CanFocus()) edtyzname->SetFocus();
}

void TfrmMainInput::btnsaveClick() {
  // While the order name's choice grid is open, nothing is saved. The scroll reaction is put back
  // and run, and the user is told to pick a row first.
  if (grd_order->Visible()) {
    ShowBox("请按回车键或用鼠标选择您需要的数据后再存盘!", box::kHint, box::kOk);
    ResumeOrderScroll();
    return;
  }
  auto& act = *dmYzInput->cdsActOrder;
  if (act.Active() && !act.IsEmpty()) {
    if (act.State() != data::DataSetState::Browse) act.Post();
    act.Last();
    if (act.State() != data::DataSetState::Browse) act.Post();
  }
  // A time or frequency being typed is checked before it is saved.
  for (ui::WinControl* c : std::initializer_list<ui::WinControl*>{edt_frequency, edt_endtime, edt_starttime})
    if (c->Focused() && c->OnExit) c->OnExit(*c);
  SaveOrders();
  // Both lists get their order-number index back after the save, whatever the result.
  for (TClientDataSet* set : {dmYzInput->cdsBrowserOrder, dmYzInput->cdsActOrder})
    if (set->Active()) set->SetIndexFieldNames("act_order_no");
}


bool TfrmMainInput::SaveOrders() {
  auto& act = *dmYzInput->cdsActOrder;
  entryCheck = true;
  if (act.Active() && act.State() != data::DataSetState::Browse) act.Post();
  // With the setting on, drug-collection orders are added first. If any are added and the user
  // does not answer Yes, they stay unsaved and false is returned.
  if (Session().settings.Auto_InsertDrugOnceOrder && InsertDrugCollectionOrders() > 0 &&
      ShowBox("程序自动插入了领药医嘱,是否立即保存全部医嘱？", box::kHint, box::kYesNo) != box::kAnswerYes)
    return false;
  // A closed edit list has nothing to save and counts as saved. An empty change log also returns
  // true, without touching dataSaved or the caption.
  if (!act.Active()) {
    entryCheck = false;
    return true;
  }
  if (act.State() != data::DataSetState::Browse) act.Post();
  if (act.ChangeCount() == 0) return true;
  stext_info->SetCaption("正在保存,请稍侯......");

  // The browse list shows the changes before they are applied; if the server refuses them it
  // goes back to what it showed, so no order is shown as saved that is not.
  auto& browse = *dmYzInput->cdsBrowserOrder;
  std::optional<data::DataPacket> browseBefore;
  Variant browseAt;
  if (browse.Active()) {
    // The browse data and its current order number are kept as a snapshot, so a failed save can
    // bring back exactly what was shown.
    browseBefore = browse.Data();
    if (!browse.IsEmpty()) browseAt = browse.FieldByName("act_order_no").Value();
  }
  MirrorChangesToBrowse();

  HeldOrderScroll heldScroll(*this);
  int errors = 0;
  std::exception_ptr failure;
  try {
    // An exception is caught and kept so the browse list can be repaired before it is raised
    // again. Otherwise the returned count of rows the server refused is kept.
    errors = act.ApplyUpdates(0);
  } catch (...) {
    failure = std::current_exception();
  }
  // Saved means no exception, no refused row and an empty change log; any one of these failing
  // marks the window unsaved.
  bool saved = !failure && errors == 0 && act.ChangeCount() == 0;
  if (!saved) {
    // Some rows may have been applied and others not: the browse list is read again from the
    // server; a server that cannot answer gets the list as it was before the save.
    if (browseBefore) {
      data::DataSetEvent scroll = browse.AfterScroll;
      // The browse scroll reaction is held while the list is read again or restored, then put back
      // after the locate.
      browse.AfterScroll = nullptr;
      try {
        browse.Close();
        browse.Open();
      } catch (const std::exception&) {
        browse.SetData(*browseBefore);
      }
      browse.SetIndexFieldNames("act_order_no");
      if (!browseAt.IsNull()) browse.Locate("act_order_no", browseAt, data::loCaseInsensitive);
      browse.AfterScroll = scroll;
    }
    dataSaved = false;
    stext_info->SetCaption("保存失败!");
    // HeldOrderScroll's destructor still runs its resume while this error unwinds.
    if (failure) std::rethrow_exception(failure);  // the server's error reaches the error box
  } else {
    dataSaved = true;
    stext_info->SetCaption("保存成功!");
    // The automatic drug check follows only a save that went through.
    AutoCheckAfterSave();
  }
  btnToBrowse->SetEnabled(true);
  entryCheck = false;
  return saved;
}

void TfrmMainInput::CopyOrderToBrowseRow() {
  auto& act = *dmYzInput->cdsActOrder;
  auto& browse = *dmYzInput->cdsBrowserOrder;
  // The row's display fields are worked out once, when it is posted, not after each field.
  struct CalcOnPost {
    data::DataSet& set;
    ~CalcOnPost() { set.AutoCalcFields = true; }
  } calcOnPost{browse};
  // AutoCalcFields is turned back on by CalcOnPost only after Post, on every exit.
  browse.AutoCalcFields = false;
  if (browse.State() == data::DataSetState::Browse) browse.Edit();
  auto dayText = [](const DateTime& t) {
    return t.Format("m-d");
  };
  for (int i = 0; i < browse.FieldCount(); ++i) {
    data::Field& to = browse.FieldAt(i);
    // Read-only, calculated and lookup browse fields are skipped. Any other field takes the act
    // field of the same name, unless that field is calculated or missing.
    if (to.ReadOnly() || to.Kind() == data::FieldKind::Calculated || to.Kind() == data::FieldKind::Lookup) continue;
    const std::string& name = to.FieldName();
    data::Field* start = act.FindField("start_time");
    data::Field* stop = act.FindField("end_time_2");
    if (name == "d_signer1") {
      // The doctor edit knows the names it has shown; another doctor's name is asked for.
      std::string doctor = act.FieldByName("lookup_doctor").AsString();
      std::string code = text::Trim(act.FieldByName("order_doctor").AsString());
      if (text::Trim(doctor).empty() && !code.empty())
        doctor = dmPatient->LookupValue("a_employee_mi", "emp_sn", "name", code);
      to.SetValue(doctor.empty() ? Variant() : Variant(doctor));
    } else if (name == "n_signer1") {
      // The second signer is always the employee of the session, not the one who entered the
      // order.
      to.SetAsString(Session().employee_name);
    } else if (name == "start_time_mm_dd" && start) {
      // The day columns use format m-d (no leading zeros) and the time columns hh:nn. A null start
      // empties the start columns, but a null stop leaves the stop columns unchanged.
      to.SetValue(start->IsNull() ? Variant() : Variant(dayText(start->AsDateTime())));
    } else if (name == "start_time_tt" && start) {
      to.SetValue(start->IsNull() ? Variant() : Variant(start->AsDateTime().Format("hh:nn")));
    } else if (name == "end_time_mm_dd" && stop && !stop->IsNull()) {
      to.SetAsString(dayText(stop->AsDateTime()));
    } else if (name == "end_time_tt" && stop && !stop->IsNull()) {
      to.SetAsString(stop->AsDateTime().Format("hh:nn"));
    } else if (data::Field* from = act.FindField(name); from && from->Kind() != data::FieldKind::Calculated) {
      to.SetValue(from->Value());
    }
  }
  // A browse row in status "1" gets its check field set to "1".
  if (data::Field* check = browse.FindField("check"); check && browse.FieldByName("status_flag").AsString() == "1")
    check->SetAsString("1");
  browse.Post();
}

void TfrmMainInput::MirrorChangesToBrowse() {
  auto& act = *dmYzInput->cdsActOrder;
  auto& browse = *dmYzInput->cdsBrowserOrder;
  if (!act.Active() || act.ChangeCount() == 0 || !browse.Active()) return;
  auto& state = EntryState();
  // Restore runs on every exit. It cancels an unposted browse row, brings both lists back to the
  // order current at the start, puts the reactions and controls back, and sets scroll follow to
  // true rather than to its earlier value.
  state.scrollFollow = false;
  act.DisableControls();
  browse.DisableControls();
  data::DataSetEvent actScroll = act.AfterScroll, browseScroll = browse.AfterScroll;
  act.AfterScroll = nullptr;
  browse.AfterScroll = nullptr;
  Variant current = act.IsEmpty() ? Variant() : act.FieldByName("act_order_no").Value();
  struct Restore {
    TfrmMainInput* w;
    data::DataSet &act, &browse;
    data::DataSetEvent actScroll, browseScroll;
    Variant current;
    ~Restore() {
      if (browse.State() != data::DataSetState::Browse) browse.Cancel();
      if (!current.IsNull()) {
        act.Locate("act_order_no", current, data::loCaseInsensitive);
        browse.Locate("act_order_no", current, data::loCaseInsensitive);
      }
      act.AfterScroll = std::move(actScroll);
      browse.AfterScroll = std::move(browseScroll);
      act.EnableControls();
      browse.EnableControls();
      EntryState().scrollFollow = true;
    }
  } restore{this, act, browse, actScroll, browseScroll, current};

  // The change packet lists each order once: a changed order as its old values followed by
  // its new ones, an inserted or a deleted order as one row.
  data::DataPacket delta = act.Delta();
  int noAt = delta.ColumnIndex("act_order_no");
  // A change packet without act_order_no mirrors nothing.
  if (noAt < 0) return;
  // The rules run when an order is posted in the edit list; a copy is not a new entry.
  data::HeldEvent rules(act.BeforePost);
  for (size_t r = 0; r < delta.rows.size(); ++r) {
    const data::PacketRow& row = delta.rows[r];
    const Variant& no = row.values[static_cast<size_t>(noAt)];
    switch (row.status) {
      case data::RowStatus::Unmodified:
      case data::RowStatus::Modified:
        if (!no.IsNull() && act.Locate("act_order_no", no, data::loCaseInsensitive) &&
            browse.Locate("act_order_no", no, data::loCaseInsensitive))
          CopyOrderToBrowseRow();
        // A changed order comes as two rows: r, which is Unmodified and holds the old values, and
        // r+1, which is Modified. The copy at r takes the act row's current values, so ++r plus
        // the loop's step goes on at r+2.
        if (row.status == data::RowStatus::Unmodified) ++r;  // its new values follow
        break;
      case data::RowStatus::Inserted:
        browse.Append();
        // An inserted order missing from the edit list cancels the browse row just appended.
        if (!no.IsNull() && act.Locate("act_order_no", no, data::loCaseInsensitive)) CopyOrderToBrowseRow();
        else browse.Cancel();
        break;
      case data::RowStatus::Deleted:
        // A deleted order that is not in the browse list is skipped.
        if (!no.IsNull() && browse.Locate("act_order_no", no, data::loCaseInsensitive)) browse.Delete();
        break;
    }
  }
}

void TfrmMainInput::btndeleteClick() { DeleteOrder(); }

void TfrmMainInput::DeleteOrder() {
  auto& s = Session();
  auto& act = *dmYzInput->cdsActOrder;
  if (!EditPageShowing()) {
    ShowBox("在编辑窗口才能够进行删除操作！", box::kHint, box::kOk);
    return;
  }
  if (!act.Active() || act.IsEmpty()) {
    // With no rows, a pending insert is posted so the set leaves edit state.
    if (act.Active() && act.State() != data::DataSetState::Browse) act.Post();
    return;
  }
  // A new row nobody has entered yet is the user's own.
  std::string enteredBy = text::Trim(act.FieldByName("enter_oper").AsString());
  // With ovhk_del_yzother on, only orders that nobody entered or that the current user entered may
  // be deleted.
  if (s.ovhk_del_yzother && !enteredBy.empty() && enteredBy != text::Trim(s.user_code)) {
    ShowBox("不能对其他医生录入的医嘱进行删除！", box::kHint, box::kOk);
    return;
  }
  std::string status = act.FieldByName("status_flag").AsString();
  // A row without an item code in status "0", "1" or empty (string order below "2") is simply
  // deleted; no exclusive undo runs for it.
  if (text::Trim(act.FieldByName("order_code").AsString()).empty() && status < "2") {
    act.Delete();
    dataSaved = false;
    return;
  }
  if (status == "2") {
    ShowPlain("该条医嘱为确认医嘱，不可删除");
    return;
  }
  if (status == "1") {
    if (act.State() != data::DataSetState::Browse) act.Post();
    // The number and exclusive type are read before Delete, because the row is gone afterwards. A
    // null exclusive type counts as "1".
    int64_t number = static_cast<int64_t>(act.FieldByName("act_order_no").AsFloat());
    std::string exclusive =
        act.FieldByName("exclusive_type").IsNull() ? "1" : text::Trim(act.FieldByName("exclusive_type").AsString());
    act.Delete();
    dataSaved = false;
    // Only exclusive types other than "0" and "1" had stops to put back. Statuses above "2" fall
    // through: nothing is deleted, only a pending edit is posted.
    if (exclusive != "1" && exclusive != "0") ExclusiveUndo(number);
  }
  if (act.State() != data::DataSetState::Browse) act.Post();
}

}  // namespace yz
