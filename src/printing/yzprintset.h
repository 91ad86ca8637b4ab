// "医嘱单打印窗口": prints one patient's long-term and temporary order sheets onto the
// patient's pre-printed paper, page by page: a continuation print goes on where the last one
// stopped (the used lines of a started page stay empty), a chosen page or everything from a
// page on is printed again, cancelled orders are struck out and later stops written onto
// pages printed before, a rearranged long-term sheet lists the running orders again.
//
// The class is split by concern: yzprintset.cpp holds the window, its data, modes, page lists,
// reset and navigation; sheetrun.cpp the preview, the layout step, the row handling while the
// report runs, the print and the row order change.
#pragma once
#include <string>

#include "framework/childprintform.h"
#include "platform/base/variant.h"
#include "platform/ui/controls.h"

namespace yz {

class Tfrm_yzprintset : public TfrmChildprintForm {
 public:
  // `patient` is the caller's patient record (patient_id, admiss_times, name of its current row).
  Tfrm_yzprintset(ui::Component* owner, data::DataSet* patient);
  ~Tfrm_yzprintset() override;
  std::string ClassName() const override { return "Tfrm_yzprintset"; }
  void DescribeProps(ui::PropList& out) const override;

  TDCOMConnection *dmc_print, *dmc_zy_actpatient, *dmc_yz_order_print, *dmc_yz_configure;
  TClientDataSet *cds_patient, *cds_patient_id, *cds_yz_configure, *cds_page_no, *cds_stop_page_no, *cds_stop_flag,
      *cds_write, *cds_return, *cds_temp;
  TDataSource* dts_patient;

  ui::Label *lblTitle, *lblNote;
  ui::ComboBox* DBLookupComboBox1;  // the patient, read-only
  ui::Panel* bar_yz_class;
  ui::Button *bar_btn_once, *bar_btn_long;  // the two sheet pages of the bar
  ui::Panel *pnl_once, *pnl_long;
  ui::RadioButton *btn_sequence_pr, *btn_somepage, *btn_somepage_later, *btn_cancel;
  ui::RadioButton *btn_long_sequence, *btn_rearrange, *btn_longsomepage, *btn_long_somepagelater, *btn_long_cancel,
      *btn_long_stop;
  ui::ComboBox *cbx_pageno, *cbx_long_pageno;
  ui::ToolBar* tbrPrint;
  ui::ToolButton *ToolButton1, *ToolButton2, *ToolButton8, *ToolButton6, *ToolButton4, *ToolButton5, *ToolButton7,
      *ToolButton10, *ToolButton11, *ToolButton3;

  // ---- window state (read by scripts through the properties)
  bool LongActive() const { return longActive_; }
  int StartPage() const { return startPage_; }
  int PageCountOfData() const { return pageCount_; }
  int CurrentPageNo() const { return curPage_; }
  int LastPageNo() const { return lastPage_; }
  int RowsInUse() const { return rowsInUse_; }
  int SheetLength() const { return sheetLength_.IsNull() ? 0 : sheetLength_.ToInt(); }
  int ContinuationCount() const { return contCount_.IsNull() ? 0 : contCount_.ToInt(); }
  bool PreviewShown() const { return qrpView->HasDocument(); }

  // The page arithmetic, also used by the tests: the start page of a continuation print with
  // `used` lines used and `rows` lines a page; the number of pages `count` rows fill; the page
  // that labels row n (1-based) of a run. Rows of 0 or less are refused before any of these.
  static int StartPageFor(int used, int rows) { return used / rows + 1; }
  static int PagesFor(int count, int rows) { return count / rows + (count % rows ? 1 : 0); }
  // A page number (or an admission number) from its text; 0 when it is none.
  static int ParsePage(const std::string& text);

  // The commands, as the buttons run them.
  void ChooseSheet(bool longTerm);
  void Preview();         // ToolButton1
  void Print();           // ToolButton2
  void ChangeRowOrder();  // ToolButton10
  void ResetPrintState(); // ToolButton11
  void FirstPage(), PriorPage(), NextPage(), LastPage();

 protected:
  void FormCreate() override;
  void FormClose(ui::CloseAction& action) override;

 private:
  // yzprintset.cpp
  void BuildControls();
  void ChooseMode(ui::RadioButton* button);
  void FillPageList(ui::ComboBox* list);
  void PageChosen(ui::ComboBox* list);
  void DiscardPreview();
  std::string ModeName() const;  // the checked radio button of the active page
  bool ContinuationMode() const;
  bool PageMode() const;
  ui::ComboBox* ActivePageList() const { return longActive_ ? cbx_long_pageno : cbx_pageno; }
  int ActiveRowsPerPage() const { return longActive_ ? longRows_ : onceRows_; }
  std::string KindCode() const { return longActive_ ? "1" : "0"; }
  std::string KindName() const { return longActive_ ? "long_order" : "once_order"; }
  void Connect(bool on);

  // sheetrun.cpp
  void LoadRowsByMode();
  bool LayoutStep(const std::string& mode);
  void SetUpAndPreview();
  report::Document RunSheet();
  void BeforeSheetRow(report::RowContext& ctx);
  void AfterSheetRow(report::RowContext& ctx);
  void SetHeading();
  void CopyRows(data::DataSet& from, TClientDataSet& to);
  void SetRowsFrom(const Variant& packet, bool clearDefs);
  bool SendToPrinter(const report::Document& doc);

  data::DataSet* callerPatient_;
  std::string patientId_, patientName_;
  int admissTimes_ = 0;
  int onceRows_ = 0, longRows_ = 0;
  bool longActive_ = true;
  std::string lastOnceMode_ = "btn_sequence_pr", lastLongMode_ = "btn_long_sequence";
  int previewPage_ = 0;  // the chosen page of the last page-based preview
  int rowsInUse_ = 0, startPage_ = 0, pageCount_ = 0, curPage_ = 0, lastPage_ = 0;
  std::string mode_;
  bool building_ = false, contPrinting_ = false, firstNav_ = false;
  Variant sheetLength_, contCount_;
  double topOffset_ = 0, leftOffset_ = 0;
};

}  // namespace yz
