// "调整医嘱打印顺序窗口": changes the order of the rows of a continuation print by exchanging
// the print order numbers (alter_print_order) of neighbouring rows.
#pragma once
#include <string>

#include "framework/components.h"
#include "platform/ui/controls.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/forms.h"

namespace yz {

class Tfrmalterorder : public ui::Form {
 public:
  // Works on a copy of `rows`; "确认" writes the copy back into them.
  Tfrmalterorder(ui::Component* owner, data::DataSet* rows);
  std::string ClassName() const override { return "Tfrmalterorder"; }

  TClientDataSet* CdsAlterOrder;
  TDataSource* DataSource1;
  ui::ToolBar* ToolBar1;
  ui::ToolButton *btnDown, *btnUp, *btnOk, *btnCancel;
  ui::DBGrid* DBGrid1;

  void MoveDown();
  void MoveUp();

 private:
  void Exchange(int step);
  data::DataSet* rows_;
};

}  // namespace yz
