// The template list of the group template editor: search, moving between templates (never
// dropping unsaved changes without asking), adding, deleting and saving, and the search codes
// of a template's name.
#include "framework/session.h"
#include "framework/showbox.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "templates/groupinput.h"

namespace yz {

namespace {

constexpr const char* kSaveQuestion = "是否需要保存!";

bool Pending(const data::DataSet& ds) {
  return ds.Active() && (ds.ChangeCount() > 0 || ds.State() != data::DataSetState::Browse);
}

// Applies a set's changes with no error tolerated; answers whether all were applied. A set
// with nothing to send sends nothing.
bool Apply(data::ClientDataSet& ds) {
  if (!Pending(ds)) return true;
  if (ds.State() != data::DataSetState::Browse) ds.Post();
  return ds.ApplyUpdates(0) == 0;
}

// Whether a template's deletion waits to be sent.
bool HeadDeletionPending(const data::DataSet& ds) {
  if (!ds.Active() || ds.ChangeCount() == 0) return false;
  for (const auto& row : ds.Delta().rows)
    if (row.status == data::RowStatus::Deleted) return true;
  return false;
}

// A search code as the field holds it: upper case, cut to the field's size.
std::string CodeFor(const Variant& v, const data::Field& f) {
  std::string s = text::Upper(text::Trim(v.IsNull() ? std::string() : v.ToString()));
  if (f.Size() > 0 && static_cast<int>(s.size()) > f.Size()) s.resize(static_cast<size_t>(f.Size()));
  return s;
}

}  // namespace

bool Tfrm_groupyz_input::HeadHasCode() const {
  return cds_pattern->Active() && !cds_pattern->FieldByName("pattern_code").IsNull();
}

std::string Tfrm_groupyz_input::HeadCode() const {
  return text::Trim(cds_pattern->FieldByName("pattern_code").AsString());
}

bool Tfrm_groupyz_input::HasChanges() const { return Pending(*cds_pattern) || Pending(*cds_pattern_order); }

// What the user typed into the focused edit belongs to the row before it is saved or asked
// about (a tool bar button leaves the focus where it is).
void Tfrm_groupyz_input::CommitTyping() {
  if (auto* edit = dynamic_cast<ui::DBEdit*>(ActiveControl())) edit->UpdateRecord();
}

// ---- search

void Tfrm_groupyz_input::edt_queryChange() {
  if (!cds_pattern->Active()) return;
  // Filtering moves to the first template found: the current one's changes are settled first.
  if (!SaveOrDropChanges()) return;
  const std::string typed = text::Upper(text::Trim(edt_query->Text()));
  std::string filter = baseFilter_;
  if (!typed.empty()) {
    const char* field = btn_pattern->Checked() ? "pattern_name" : btn_d_code->Checked() ? "d_code" : "py_code";
    // The text is quoted as SQL writes it: a quote in it is a quote, not the end of the text.
    const std::string condition = std::string(field) + " like " + text::SqlLiteral(typed + "%");
    filter = filter.empty() ? condition : filter + " and " + condition;
  }
  cds_pattern->SetFilter(filter);
  cds_pattern->SetFiltered(!filter.empty());
}

// ---- moving between templates

bool Tfrm_groupyz_input::SaveOrDropChanges() {
  CommitTyping();
  if (!HasChanges()) return true;
  const int answer = ShowBox(kSaveQuestion, box::kHint, box::kYesNoCancel);
  if (answer == box::kAnswerYes) {
    const bool saved = btnSaveClick();
    stext_info->SetCaption(saved ? "已提交成功!" : "提交不成功!");
    return saved;
  }
  if (answer != box::kAnswerNo) return false;
  // No: this template's changes are dropped. Dropping a template never saved removes its row,
  // which moves the list: the user then chooses again.
  cds_pattern_order->Cancel();
  cds_pattern_order->CancelUpdates();
  const int rows = cds_pattern->RecordCount();
  cds_pattern->Cancel();
  cds_pattern->CancelUpdates();
  if (cds_pattern->RecordCount() != rows) throw Abort();
  return true;
}

void Tfrm_groupyz_input::PatternBeforeScroll() {
  if (moving_) return;
  if (!SaveOrDropChanges()) throw Abort();
}

void Tfrm_groupyz_input::PatternAfterScroll() {
  if (moving_) return;
  if (cds_pattern->IsEmpty()) {
    cds_pattern_order->Close();
  } else {
    cds_pattern_order->Close();
    if (HeadHasCode()) OpenContent(HeadCode());
  }
  UpdateFlagEnabled();
  if (contentActive_) ShowItemEdit();
}

void Tfrm_groupyz_input::OpenContent(const std::string& code) {
  auto& c = *cds_pattern_order;
  c.Close();
  c.GetParams().ParamByName("spatter_code").SetAsString(code);
  c.Open();
  cds_order_parent->SetFiltered(false);
  cds_order_parent->SetData(c.Data());
  UpdateFlagEnabled();
}

// The type of a template can change only while it has no rows.
void Tfrm_groupyz_input::UpdateFlagEnabled() {
  cbxFlag->SetEnabled(!cds_pattern_order->Active() || cds_pattern_order->IsEmpty());
}

void Tfrm_groupyz_input::PatternBeforePost() {
  auto& h = *cds_pattern;
  const data::Field& name = h.FieldByName("pattern_name");
  if (name.IsNull()) return;
  VariantArray args{Variant(name.AsString()), Variant(), Variant(), Variant(), Variant()};
  dmcGetPyCode->Call("sGet_Code", args);
  data::Field& py = h.FieldByName("py_code");
  data::Field& custom = h.FieldByName("d_code");
  py.SetAsString(CodeFor(args.size() > 1 ? args[1] : Variant(), py));
  custom.SetAsString(CodeFor(args.size() > 2 ? args[2] : Variant(), custom));
}

// ---- the tool bar

void Tfrm_groupyz_input::btnAddClick() {
  if (!cds_pattern->Active()) return;
  if (contentActive_) AddContentRow();
  else AddHead();
}

void Tfrm_groupyz_input::AddHead() {
  const std::string code = text::Trim(dmc_pattern->Call("Get_pattern_code").ToString());
  auto& h = *cds_pattern;
  const auto& s = Session();
  h.Append();
  h.FieldByName("pattern_code").SetAsString(code);
  h.FieldByName("cy_flag").SetAsString("0");
  h.FieldByName("exec_unit").SetAsString(s.admiss_dept);
  if (ownOnly_) {
    h.FieldByName("dept_sn").SetAsString(s.admiss_dept);
    h.FieldByName("ward_sn").SetAsString(s.admiss_ward);
  }
  twedt_ename->RefreshDisplay();
  cbxFlag->SetEnabled(true);
  if (twedt_group->CanFocus()) twedt_group->SetFocus();
}

void Tfrm_groupyz_input::AddContentRow() {
  if (!HeadHasCode()) return;
  auto& c = *cds_pattern_order;
  if (!c.Active()) OpenContent(HeadCode());
  // Passing the focus on writes what the user typed into the current row first.
  if (DBEdit11->CanFocus()) DBEdit11->SetFocus();
  c.Append();
  const bool herbal = text::Trim(cds_pattern->FieldByName("cy_flag").AsString()) == "1";
  ui::WinControl* item = herbal ? static_cast<ui::WinControl*>(twedt_group_ordercy) : twedt_group_order;
  if (item->CanFocus()) item->SetFocus();
}

void Tfrm_groupyz_input::btnDeleteClick() {
  auto& h = *cds_pattern;
  auto& c = *cds_pattern_order;
  if (contentActive_) {
    if (c.Active() && !c.IsEmpty()) c.Delete();
    UpdateFlagEnabled();
    return;
  }
  if (!h.Active() || h.IsEmpty()) return;
  // A template goes with its rows, and both deletions are saved at once: were the head to move
  // on unsaved, reopening the next template's rows would forget the rows' deletions.
  {
    moving_ = true;
    struct Reset {
      bool& flag;
      ~Reset() { flag = false; }
    } reset{moving_};
    if (c.Active()) {
      c.Cancel();
      while (!c.IsEmpty()) {
        c.First();
        c.Delete();
      }
    }
    h.Delete();
    if (!btnSaveClick()) return;  // both deletions stay pending; save tries again
  }
  PatternAfterScroll();
}

bool Tfrm_groupyz_input::btnSaveClick() {
  if (!cds_pattern->Active()) return true;
  CommitTyping();
  const bool wasMoving = moving_;
  const bool headDeleted = HeadDeletionPending(*cds_pattern);
  bool ok = false;
  {
    moving_ = true;
    struct Reset {
      bool& flag;
      bool value;
      ~Reset() { flag = value; }
    } reset{moving_, wasMoving};
    try {
      // The rows are sent only after their template was saved: a template that failed keeps
      // its rows pending with it. A deleted template goes after its rows instead, so that rows
      // the server refuses never stay behind without their template.
      if (headDeleted) ok = Apply(*cds_pattern_order) && Apply(*cds_pattern);
      else ok = Apply(*cds_pattern) && Apply(*cds_pattern_order);
    } catch (...) {
      stext_info->SetCaption("保存失败！");
      throw;
    }
  }
  stext_info->SetCaption(ok ? "保存成功！" : "保存失败！");
  // A deletion saved again after a failure: the rows shown become the current template's.
  if (ok && headDeleted && !wasMoving) PatternAfterScroll();
  return ok;
}

}  // namespace yz
