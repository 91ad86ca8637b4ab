// The order sets' display fields and the data module's part of the cursor follow: the names
// and texts the lists show, the current order numbers, the act order set following the browse
// copy, the parent list filled from the browse copy, copying an act order row into the browse
// copy, and the template rows' selection mark.
#include "orders/dmyzinput.h"

#include "platform/base/text.h"

namespace yz {

namespace {

bool IsDrugType(const std::string& type) { return type == "c" || type == "d" || type == "f"; }

// A number field as the lists write it ("" when null).
std::string NumberText(const data::Field& f) { return f.IsNull() ? std::string() : FormatNumber(f.AsFloat()); }

int WholeNumber(const data::Field& f) { return f.IsNull() ? 0 : static_cast<int>(f.AsFloat()); }

// A code's name in a short table of codes and names; empty for a code not in it.
std::string NameOf(const std::string& code, std::initializer_list<std::pair<const char*, const char*>> names) {
  for (const auto& [c, name] : names)
    if (code == c) return name;
  return {};
}

}  // namespace

void TdmYzInput::AttachDisplayHandlers() {
  cdsActOrder->OnCalcFields = [this](data::DataSet& ds) { ActOrderCalcFields(ds); };
  cdsActOrder->AfterScroll = [this](data::DataSet& ds) { ActOrderAfterScroll(ds); };
  cdsBrowserOrder->OnCalcFields = [this](data::DataSet& ds) { BrowserOrderCalcFields(ds); };
  cdsBrowserOrder->AfterOpen = [this](data::DataSet& ds) { BrowserOrderAfterOpen(ds); };
  cdsBrowserOrder->AfterScroll = [this](data::DataSet& ds) { BrowserOrderAfterScroll(ds); };
  // Template rows start selected: the handler is attached for the open only, so a selection
  // changed later stays as the user left it.
  cds_pattern->OnCalcFields = [](data::DataSet& ds) { ds.FieldByName("select_flag").SetAsString("1"); };
  cds_pattern->BeforeOpen = [this](data::DataSet& ds) { ds.OnCalcFields = patternCalcFields; };
  // The open works the mark out for every row while the handler is attached.
  cds_pattern->AfterOpen = [](data::DataSet& ds) { ds.OnCalcFields = nullptr; };
}

void TdmYzInput::ActOrderCalcFields(data::DataSet& ds) {
  ds.FieldByName("dosa_display").SetAsString(NumberText(ds.FieldByName("doseage")) +
                                            ds.FieldByName("doseaseunitlookup").AsString());
}

void TdmYzInput::BrowserOrderCalcFields(data::DataSet& ds) {
  auto text = [&](const char* name) { return ds.FieldByName(name).AsString(); };
  const data::Field& instructionField = ds.FieldByName("instruction");
  const std::string instruction = instructionField.IsNull() ? " " : text::Trim(instructionField.AsString());
  const std::string status = text("status_flag");
  const bool child = !ds.FieldByName("parent_no").IsNull();

  data::Field& check = ds.FieldByName("check");
  if (check.AsString().empty()) check.SetAsString(status == "1" ? "1" : "0");
  ds.FieldByName("long_once_flag_name").SetAsString(child ? "" : (text("long_once_flag") == "1" ? "长期" : "临时"));
  ds.FieldByName("self_buy_name")
      .SetAsString(NameOf(text("self_buy"), {{"1", "自备"}, {"2", "嘱托"}, {"3", "基数药"}, {"4", "分药"}, {"5", "计费"}}));
  // A child row names no state.
  ds.FieldByName("status_name")
      .SetAsString(child ? "" : NameOf(status, {{"1", "新嘱"}, {"2", "确认"}, {"3", "执行"}, {"4", "执行"}, {"5", "已停"}}));

  data::Field& name = ds.FieldByName("display_order_name");
  const data::Field& amount = ds.FieldByName("charge_amount");
  if (IsDrugType(text("order_type"))) {
    name.SetAsString(text("order_name") + " " + NumberText(ds.FieldByName("doseage")) + text("lookup_doseage_unit") +
                     text("lookup_supply") + instruction + text("lookup_frequency"));
  } else if (!amount.IsNull()) {
    std::string times = amount.AsFloat() > 1 ? "X" + NumberText(amount) : "";
    name.SetAsString(text("order_name") + times + instruction + text("lookup_frequency"));
  }
}

void TdmYzInput::ActOrderAfterScroll(data::DataSet& ds) {
  actOrderNo = ds.IsEmpty() ? 0 : WholeNumber(ds.FieldByName("act_order_no"));
}

void TdmYzInput::BrowserOrderAfterOpen(data::DataSet& ds) { cds_actorder_parent->SetData(ds.Data()); }

void TdmYzInput::BrowserOrderAfterScroll(data::DataSet& ds) {
  const data::Field& no = ds.FieldByName("act_order_no");
  browseOrderNo = ds.IsEmpty() ? 0 : WholeNumber(no);
  auto& act = *cdsActOrder;
  if (ds.IsEmpty() || no.IsNull() || !act.Active()) return;
  if (act.IsEmpty() || act.FieldByName("act_order_no").AsString() != no.AsString())
    act.Locate("act_order_no", no.Value(), data::loCaseInsensitive);
}

void TdmYzInput::CopyToBrowseList() {
  auto& act = *cdsActOrder;
  auto& browse = *cdsBrowserOrder;
  if (!act.Active() || act.IsEmpty() || !browse.Active()) return;
  const Variant no = act.FieldByName("act_order_no").Value();
  {
    // The browse copy's moves while it is written must not move the act order set (that would
    // post the row being written there); its scroll reaction runs once, on the row copied.
    const std::string filter = browse.Filter();
    struct Restore {
      data::DataSet& browse;
      const std::string& filter;
      data::DataSetEvent afterScroll;
      ~Restore() {
        if (browse.State() != data::DataSetState::Browse) browse.Cancel();
        browse.SetFilter(filter);
        browse.SetFiltered(true);
        browse.AfterScroll = std::move(afterScroll);
        browse.EnableControls();
      }
    } restore{browse, filter, browse.AfterScroll};
    browse.DisableControls();
    browse.AfterScroll = nullptr;
    browse.SetFiltered(false);

    const bool sameRow = browseOrderNo == actOrderNo && actOrderNo != 0 && !browse.IsEmpty() &&
                         browse.FieldByName("act_order_no").AsString() == act.FieldByName("act_order_no").AsString();
    if (!sameRow && (no.IsNull() || !browse.Locate("act_order_no", no, data::loCaseInsensitive))) {
      browse.Last();
      browse.Append();
    } else {
      browse.Edit();
    }
    // Every field both sets have, in the act order's field order; the browse copy's own
    // calculated and looked-up fields are derived, not copied.
    for (int i = 0; i < act.FieldCount(); ++i) {
      const data::Field& from = act.FieldAt(i);
      data::Field* to = browse.FindField(from.FieldName());
      if (!to || to->ReadOnly() || to->Kind() == data::FieldKind::Calculated || to->Kind() == data::FieldKind::Lookup)
        continue;
      to->SetValue(from.Value());
    }
    browse.Post();
  }
  // Back on the row copied (switching the filter on went to the first row).
  if (!no.IsNull()) browse.Locate("act_order_no", no, data::loCaseInsensitive);
}

}  // namespace yz
