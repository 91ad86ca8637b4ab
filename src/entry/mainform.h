// The order entry window: one patient stay's long-term and temporary orders, written on the
// edit page and looked through on the browse page.
//
// One class, its members defined by concern in several files: create.cpp (construction,
// layout, creation steps, destroy), modes.cpp (the two pages, enabling, refresh, close),
// patient.cpp (the current patient, bed checks, banner and money, choices by bed),
// orderlist.cpp (reloading the order sets, the scroll reactions). Controls are flat members
// named as a person and the stored arrangements know them.
#pragma once
#include <array>
#include <map>
#include <string>
#include <utility>

#include "framework/childprintform.h"
#include "framework/components.h"
#include "framework/twdbeditdd.h"
#include "framework/twdbgriddd.h"
#include "orders/orderhost.h"
#include "platform/ui/controls.h"
#include "platform/ui/dbcontrols.h"
#include "platform/ui/dbgrid.h"

namespace yz {

class TdmPatient;
class TdmYzInput;
class TAuthorize;

class TfrmMainInput : public TfrmChildprintForm, public OrderEntryHost {
 public:
  // Makes the window's own general query module and order data module, then the window;
  // creation (Create<>) runs FormCreate.
  explicit TfrmMainInput(ui::Component* owner = nullptr);
  ~TfrmMainInput() override;
  std::string ClassName() const override { return "TfrmMainInput"; }

  // ---- owned modules
  TdmPatient* dmPatient;
  TdmYzInput* dmYzInput;

  // ---- header and banner
  ui::Panel *pnlHeader, *pnl_patientinfo, *pnl_space;
  ui::Label *Label40, *Label6, *lbl_dept, *lblHint, *lbl_info;
  ui::Label *lblName, *lblSex, *lblResponce, *lblChargeType, *lblAdmissDate, *lblDays, *lblBalanceField,
      *lblInpatientNo, *lblAge, *lblDiag;
  ui::DBEdit *dbName, *dbSex, *dbResponce, *dbChargeType, *dbAdmissDate, *dbDays, *dbBalance, *dbInpatientNo,
      *dbAge, *dbDiag;
  ui::Edit* edt_bed_no;
  ui::Label *lb_tatolcharge, *lb_deposit, *lb_balance;
  ui::Button* choosePatient;

  // ---- tool bar
  ui::ToolButton *btnnew, *btnsave, *btn_affirm, *btnprint, *btndelete, *btncancel, *ToolButton1, *ToolButton15,
      *btnquit;

  // ---- pages
  ui::PageControl *pgeMain, *pgeYzMain;
  ui::TabSheet *tabOrderInput, *tabYzEdit, *tabBrowserOrder;
  ui::RadioGroup* rgp_order_range;

  // edit page
  ui::Panel *pnl_input, *pnlclient, *pnl_hintinfo, *Panel4;
  ui::Button* btnToBrowse;
  TtwDBGridDD *twDBGridDD_bedno, *grd_order;
  TtwDBEditDD* twEdtActPatient;
  ui::StatusLabel* stext_info;
  ui::DBGrid *grdFiticd, *grdSingleOrderCharge, *grd_orderDir;
  TtwDBEditDD *edtyzname, *edt_frequency, *edt_supply, *edtExecUnit, *edt_doctor;
  ui::DBEdit *edtgg, *edtjl, *edtll, *edtyl, *edt_starttime, *edt_endtime, *edt_OrderTime, *DBEdit14, *DBEdit16,
      *DBEdit1;
  ui::ComboBox* cbxdoseage;
  ui::Edit *edtdoseage_unit, *edt1, *edt2;
  ui::DBLookupComboBox *DblCbxParent, *cbxfee, *lucfitflag;
  ui::Button* btn_instruction;
  ui::GroupBox *GroupBox4, *GroupBox1;
  ui::DBCheckBox *chkPaySelf, *chkOpe, *chkEmergency, *chkInfant;
  ui::CheckBox *chkCydy, *chkYp;
  ui::DBEdit *edtEnterMan, *edtStopMan, *edtConfirmMan;
  ui::Shape *shpYzinput, *shpYzconfirm, *shpYzproc, *shpYzstop;
  ui::Button *btn_AddChildOrder, *BitBtn4;
  ui::RadioGroup *grp_long_once, *rgp_group_no;

  // browse page
  ui::DBGrid* grd_BorwserOrder;
  ui::Panel *Panel3, *Panel2;
  ui::Button* BitBtn1;
  ui::RadioGroup* rgp_order_type;
  ui::MaskEdit* met_time;
  ui::Shape *shpinput, *shpconfirm, *shpproc, *shpstop;
  ui::DBEdit *dbActOrderNo, *dbSpecification, *dbChargeAmount, *dbExecUnitName, *dbInstruction, *dbSelfBuyName,
      *dbFitFlag, *dbSigner1, *dbSigner2, *dbConfirmOpera;

  // ---- menus
  ui::PopupMenu *ppYpHint, *ppmywzx, *Pmypts, *PMInstructionDict, *PmdiagSearch, *PmOrderPrint, *PMAuthorize;

  // ---- non-visual
  TClientDataSet *cdsCurrentPatient, *cdsCheck, *cdsInitData, *cdsCheckPageNO, *cdsTempSave, *cds_patientjc,
      *cds_patientjy;
  TDataSource* dtsCurrentPatient;
  TDCOMConnection *dmcGetEraseOrder, *dmcSave, *dmcPatientRecord, *dmcTime, *DCOMConnection1;

  // ---- window state
  bool dataSaved = true;
  bool entryCheck = false;
  std::string stop_confirm;
  TAuthorize* authorize = nullptr;
  // Window-wide entry values: the order time and start time texts that fill new orders.
  std::string orderTimeText, startTimeText;

  // ---- operations
  void OpenSessionPatient();
  void ReloadOrders();
  // Applies the edit list's changes; true when nothing is left unapplied. A failed save
  // keeps every change pending and the browse list as the server has it.
  bool SaveOrders();
  void DeleteOrder();
  void btndeleteClick();
  // The browse list takes the edit list's pending changes (inserted, changed, deleted rows).
  void MirrorChangesToBrowse();
  // The current browse row receives the current edit row (names and short dates included).
  void CopyOrderToBrowseRow();
  // Drug-collection orders added before a save; the number added.
  int InsertDrugCollectionOrders();
  // Unsaved work: a change not saved, a row being edited, or changes not applied.
  bool HasUnsavedWork() const;
  void ResumeOrderScroll();
  void DetachOrderScroll();
  // Gives the act order set its remembered scroll reaction back without running it.
  void ReattachOrderScroll();
  void SetEnable(bool flag);
  void ApplyLongOnceChoice();
  void ShowInputMethod();
  // True when the patient is refused (bed being moved or admitted).
  bool CheckBedStatus();
  void ShowPatientMoney(data::DataSet& patientSet, bool alwaysFromAccounts = false);

  // ---- dose units and dose of the current order
  // Rebuilds the dose-unit list: "doseage_unit" for a drug just chosen (with its defaults),
  // "scroll" for the row the edit list moved to (captions only); other modes do nothing.
  void InitialDataSet(const std::string& mode);
  void MarkWardStockDrug();
  // The dose field left: the quantities follow the dose; false when the exit is refused.
  bool EdtjlExit();
  // True when the quantity may stand (no limit, within it, or the doctor goes on).
  bool UpperLimitCheck();
  // A dose unit chosen: the quantities follow it, and the fee class a pack unit; false when
  // refused.
  bool cbxdoseageCloseUp();
  // The quantity field left: the limit, the return checks of a negative drug quantity, an
  // empty or 0 quantity becoming 1.
  bool edtllExit();
  // The fee class chosen: fractional dosing draws exactly the per-dose quantity.
  void cbxfeeCloseUp();
  // The drug record's low-dosage flag and the item's prescription upper limit, both of the
  // last chosen item.
  std::string lowdosageFlag = "0";
  int prescriptionLimit = 0;

  // ---- choosing the item (the order name's list, the pharmacy it offers, the insertion)
  void rgp_group_noClick();
  void chkCydyClick();
  // A list row confirmed in the order name: the current row becomes an order of that item.
  // A refused right ends it with Abort (after its box), so the name field stays.
  void EdtyznameDBEditEnter();
  void edtyznameExit();
  void Edt_doctorDBEditEnter();
  // The order and start time texts before an item is inserted.
  void RefreshTimeTexts();
  // A group template chosen as the item.
  void InsertGroupTemplate();
  // The orders an exclusive item stops (the current row being inserted).
  void ExclusiveProcessing();
  // Puts back the stops the exclusive order `orderNo` set (its row deleted or re-chosen).
  void ExclusiveUndo(int64_t orderNo);
  // The current exclusive row's start moved: the orders it stopped stop at the new start.
  void ExclusiveRestop();

  // ---- times and frequency (times.cpp)
  void WireTimes();
  void edt_OrderTimeExit();
  void Edt_starttimeExit();
  // Enter in the stop field: a stop that is not a date-time is cleared.
  void edt_endtimeKeyDown();
  // The stop before the start is refused; a temporary order's stop is moved to its day.
  bool StopTimeCheck();
  void Edt_endtimeExit();
  void edt_frequencyExit();
  void DBCheckBox1Click();
  // A parent drug order that is not stopped hands `field` to each of its children.
  void CopyToChildren(const char* field, const Variant& value);
  // The doctor new orders are written for, the server time of the last insertion, the
  // configuration's expensive-item switch, and what the last insertion made.
  std::string orderingDoctor;
  DateTime serverTime;
  std::string suprice_flag, operationText, itemDescription;
  int64_t insertionOrderNo = 0;

  // ---- cursor follow and small pickers (follow.cpp, pickcmds.cpp)
  // Published: ScrollFollow, the module's scroll-follow flag (while it is clear, moving in the
  // act order set leaves the editor panel as it is).
  void DescribeProps(ui::PropList& out) const override;
  bool ScrollFollow() const;
  void SetScrollFollow(bool v);
  // Chains the window's reactions after the data module's on the two order sets.
  void AttachOrderFollow();
  void ActOrderAfterOpen();
  void ActOrderAfterScroll();
  // The current order's indications; the fee grid shows when there are none.
  void ShowIndications();
  void WirePickers();
  void btn_instructionClick();
  // The operation dialog for the item: the composed order text, empty when the doctor left
  // the dialog without confirming (then no operation order is to be written).
  std::string ComposeOperationText(const std::string& itemName);
  // A route taken from the route list: a discharge-class route's large package and ONCE, the
  // oral question for a non-western drug (No keeps the focus in the route edit).
  void Edt_supplyDBEditEnter();
  // The large package of the drug in the information label (or that it has none).
  void ShowBigPackageInfo(const std::string& orderCode);

  // ---- browse list, confirmation, undo (browse.cpp, confirm.cpp, undo.cpp)
  ui::ImageList* imgCheckResult = nullptr;
  // The font colour of an order in state `status` (the ward's colours); `otherwise` for none.
  ui::Color StatusColor(const std::string& status, ui::Color otherwise) const;
  void grd_BorwserOrderDrawColumnCell(ui::DBGrid& grid, const ui::Rect& rect, int col, ui::GridColumn& column,
                                      ui::GridDrawState state);
  void grd_BorwserOrderCellClick(ui::GridColumn& column);
  void grd_BorwserOrderKeyDown(ui::Word& key);
  void grd_BorwserOrderDblClick();
  void ToggleGroupStop(DateTime when);
  void btn_affirmClick();
  void ConfirmOrderRow();
  void btncancelClick();

  // ---- drug-knowledge library (hints.cpp)
  ui::MenuItem *mnAutoCheck = nullptr, *mnKnowledgeBase = nullptr;
  void ppYpHintPopup();
  // Sends the orders to the library and runs its command `code`; a checking command brings
  // each drug order's result back into the list shown.
  void RunDrugCheck(int code);
  void AutoCheckAfterSave();
  // 0 check, 1 compatibility, 2 drug hint, 3 knowledge form, 4 clear alerts.
  void DrugListCommand(int command);
  void ShowIndicationHint();
  // The library's hint for the drug on `list`'s current row, beside `grid`'s current cell.
  void ShowDrugHint(data::DataSet& list, ui::DBGrid& grid);

  // ---- the lists' commands (listcmds.cpp)
  void PmN1Click();
  void PmN3Click();
  void PmdiagSearchIeClick();
  void PmIdN1Click();

  // ---- print commands (printcmds.cpp)
  void WirePrintCommands();
  bool HasCurrentPatient() const;
  void PrintOldOrders();    // "打印老医嘱"
  void PrintNewOrders();    // "打印新开医嘱"
  void PrintPoisonSheet();  // "打印毒麻药单"

  // ---- keys (keys.cpp)
  void WireKeys();
  // Function keys taken before the focused control sees them; true when the key was used.
  bool FormShortCut(ui::Word key);
  void FormKeyDown(ui::Word key, ui::ShiftState shift);
  bool CurrentRowEntered() const;
  void NextStoreChoice();

  // ---- order groups (groups.cpp)
  void WireGroups();
  void btn_AddChildOrderClick();
  void DblCbxParentDropDown();
  void DblCbxParentCloseUp();
  void BitBtn4Click();

  // ---- handlers
  void btnnewClick();
  void NewOrder();
  void btnsaveClick();
  void btnToEditClick();
  void btnToBrowseClick();
  void ToolButton1Click();
  void btnquitClick();
  void rgp_order_typeClick();
  void rgp_order_rangeClick();
  // Enter in the banner's bed number: the window goes to that bed's patient.
  void edt_bed_noKeyDown();
  void twEdtActPatientDBEditEnter();
  void cdsCurrentPatientAfterOpen();
  void edt_doctorExit();
  void DblCbxParentExit();

  // ---- OrderEntryHost
  bool EntryCheck() const override { return entryCheck; }
  void SetEntryCheck(bool v) override { entryCheck = v; }
  std::string StopConfirm() const override { return stop_confirm; }
  std::string ParentGroupNo() const override { return parentGroupNo_; }
  std::string ResponceType() const override;
  bool EditPageShowing() const override;
  void FocusControl(const std::string& name) override;

  // The session patient is in the ward ("in") or has left ("out").
  bool PatientIn() const;

 protected:
  void FormCreate() override;
  void FormClose(ui::CloseAction& action) override;

 private:
  void BuildHeader();
  void BuildToolBar();
  void BuildEditPage();
  void BuildBrowsePage();
  void BuildNonVisual();
  void BuildBrowseColumns();
  void BuildHintMenus();
  void BuildListCommands();
  data::DataSet& CommandList();
  void PaintCheckPicture(ui::DBGrid& grid, const ui::Rect& rect, const std::string& value, ui::Color empty);
  static std::string OrderNumberKind();
  int64_t NextOrderNumber();
  std::string FeeExecUnit(const std::string& orderCode, const std::string& ward, double* total);
  void DropChoiceRow();
  int64_t CopyGroup();
  void SpreadMark(const std::string& value, bool newOnly);
  void OpenUndoCollection();
  std::string UndoRefusal(int64_t orderNo);
  void ForwardClicksToHost();
  bool LoadPatient(TClientDataSet& set, bool in);
  void TakeChosenPatient();
  void FormDestroy();
  std::string CurrentRangeFilter() const;

  void SetPharmacyParams(const std::string& zy, const std::string& zc, const std::string& dsy, const std::string& kf,
                         const std::string& cydy);
  std::string PaySelfFor(const std::string& expensive) const;
  void FillCommonFlags(data::DataSet& a, const std::string& expensive);
  bool NumberNewRow(data::DataSet& a, const std::string& type, const std::string& expensive);
  void RefillExistingRow(data::DataSet& a, const std::string& type, const std::string& expensive);
  [[noreturn]] void Refuse(const std::string& text);
  void InsertOrdinary(data::DataSet& a, data::DataSet& item, const std::string& name, const std::string& code,
                      const std::string& type, const std::string& exclusive, const std::string& store,
                      const std::string& expensive, const std::string& poison, const std::string& serial,
                      const std::string& description);
  bool InsertOperation(data::DataSet& a, data::DataSet& item, const std::string& name, const std::string& code,
                       const std::string& type, const std::string& exclusive, const std::string& store,
                       const std::string& expensive, const std::string& description);
  void PriceDescription(data::DataSet& a, data::DataSet& item, const std::string& code);
  void SetTimeField(data::DataSet& a, const char* field, const std::string& textValue);
  std::string CurrentPatientWard() const;
  void RefreshLookupNames();
  bool LocateDoseUnit(const std::string& unitText);
  bool UsableFactor(double* factor);
  void SetQuantities(double perDose);
  std::string UnitName(const std::string& code);
  void AddUnitRow(const std::string& code, double factor);
  void AddRecordUnits(data::DataSet& drug);
  bool OpenDrugRecord(const std::string& code, const std::string& serial);
  void ShowUnitCaptions(const std::string& doseUnitName, const std::string& quantityUnitName);
  void FillDoseUnitCombo();

  // Holds the act order set's scroll reaction back while it lives; when it goes (also after an
  // error) the reaction is attached again and run once for the row then current.
  class HeldOrderScroll {
   public:
    explicit HeldOrderScroll(TfrmMainInput& w) : w_(w) { w_.DetachOrderScroll(); }
    ~HeldOrderScroll() {
      try {
        w_.ResumeOrderScroll();
      } catch (...) {
      }
    }
    HeldOrderScroll(const HeldOrderScroll&) = delete;
    HeldOrderScroll& operator=(const HeldOrderScroll&) = delete;

   private:
    TfrmMainInput& w_;
  };

  // Moves rows while the window's cursor reactions wait (the walk comes back to the row it
  // started on, so they need not run again); the follow flag is set again, also after an error.
  class QuietWalk {
   public:
    explicit QuietWalk(TfrmMainInput& w) : w_(w) {
      w_.SetScrollFollow(false);
      w_.DetachOrderScroll();
    }
    ~QuietWalk() {
      w_.SetScrollFollow(true);
      w_.ReattachOrderScroll();
    }
    QuietWalk(const QuietWalk&) = delete;
    QuietWalk& operator=(const QuietWalk&) = delete;

   private:
    TfrmMainInput& w_;
  };

  data::DataSetEvent savedActOrderScroll_;
  // The stopping users an exclusive order (first) replaced on a stopped order (second).
  std::map<std::pair<int64_t, int64_t>, std::array<Variant, 3>> exclusiveStopUsers_;
  // The stop time when the stop field was entered (a stop really taken away is spread).
  Variant stopAtEntry_;
  std::string parentGroupNo_;
};

// The session's admission number as a whole number (a clear error when it is not one).
int64_t SessionAdmissTimes();

// The module's current entry window (the target of the five commands); null when none.
TfrmMainInput* CurrentEntryWindow();

// Module-wide values kept beside the entry window.
struct EntryModuleState {
  DateTime serverTimeAtOpen;
  bool scrollFollow = true;
  bool windowClosed = false;
  bool ovhk_input_negative = false;
  bool yz_only_input_own_pattern = false;
  bool supplyDefaults = true;
  bool show_fitflag_message = false;
  std::string noconfirm_show = "0";
};
EntryModuleState& EntryState();

}  // namespace yz
