// "成组医嘱录入": the group template editor. The left panel lists the templates (name, search
// codes, herbal or not, executing department) with a search; the right panel holds the rows
// of the current template (drugs with dose and unit, treatments, herbal items, parent rows).
// The tool bar's add, delete and save act on the panel the user is in.
#pragma once
#include <string>

#include "framework/childform.h"
#include "framework/twdbeditdd.h"
#include "platform/ui/dbcontrols.h"
#include "platform/ui/dbgrid.h"

namespace yz {

class Tfrm_groupyz_input : public TfrmChildForm {
 public:
  explicit Tfrm_groupyz_input(ui::Component* owner);
  ~Tfrm_groupyz_input() override;
  std::string ClassName() const override { return "Tfrm_groupyz_input"; }

  TDCOMConnection *dmc_pattern, *dmcPattern, *dmcGetPyCode, *dmc_zd, *Dmc_User_Manage;
  TClientDataSet *cds_pattern, *cds_pattern_order, *cdsCyFlag, *cdsdoseage_unit, *cds_order_parent, *cdsypdict,
      *cdsypunit, *cds_order_zd;
  TDataSource *ds_pattern, *ds_pattern_order, *ds_order_parent, *ds_order_zd;

  ui::ToolButton *btnAdd, *btnDelete, *btnSave, *btnQuit;
  ui::Panel *Panel3, *Panel2, *stext_info;
  ui::Label *lblPatternTitle, *lblContentTitle;
  // The template list.
  ui::DBEdit *twedt_group, *DBEdit3;
  ui::DBLookupComboBox* cbxFlag;
  TtwDBEditDD* twedt_ename;
  ui::DBGrid* DBGrid1;
  ui::GroupBox* grpQuery;
  ui::Edit* edt_query;
  ui::RadioButton *btn_pattern, *btn_py_code, *btn_d_code;
  // The rows of the current template.
  TtwDBEditDD *twedt_group_order, *twedt_group_ordercy, *twDBEditDD1, *edt_supply;
  ui::DBEdit *edtgg, *edtjl, *edtyl, *edtll, *DBEdit11, *DBEdit12;
  ui::DBLookupComboBox *cbxdoseage, *DBLookupComboBox1;
  ui::Edit *edtdoseage_unit, *edt1, *edt2;
  ui::DBGrid* DBGrid2;

  // ---- commands (groupheads.cpp)
  void btnAddClick();
  void btnDeleteClick();
  // Saves the heads, then the rows; answers whether everything was applied.
  bool btnSaveClick();
  void btnQuitClick();
  void edt_queryChange();
  // True while the user may alter only the templates of the patient's department and ward.
  bool OwnTemplatesOnly() const { return ownOnly_; }
  const std::string& BaseFilter() const { return baseFilter_; }

  // ---- content rows (grouprows.cpp)
  void twedt_group_orderDBEditEnter();
  void twedt_group_ordercyDBEditEnter();
  void cbxdoseageCloseUp();
  void DBLookupComboBox1Enter();
  void DBLookupComboBox1CloseUp();

 protected:
  void FormCreate() override;
  void FormClose(ui::CloseAction& action) override;

 private:
  // groupinput.cpp: the view.
  void BuildData();
  void BuildHeadPanel();
  void BuildContentPanel();
  void ActivatePanel(bool content);
  void ShowItemEdit();

  // groupheads.cpp
  bool HasChanges() const;
  void CommitTyping();
  // Asks whether to save pending changes; answers false when the user keeps the current
  // template (Cancel, or a save that failed).
  bool SaveOrDropChanges();
  void PatternBeforeScroll();
  void PatternAfterScroll();
  void PatternBeforePost();
  void OpenContent(const std::string& code);
  void AddHead();
  void AddContentRow();
  bool HeadHasCode() const;
  std::string HeadCode() const;

  // grouprows.cpp
  void ContentAfterScroll();
  // Turns the current content row into a new item: numbered, cleared, code, template and
  // number restored. Answers false when the template has no code yet.
  bool StartItem(const std::string& orderCode);
  bool OpenDrug(const std::string& code, const std::string& serial);
  void BuildUnitList();
  std::string UnitName(const std::string& code);
  void EnableDrugFields(bool on);
  void ClearUnits();
  void ShowUnitTexts(const std::string& doseUnit, const std::string& miniUnit);
  void UpdateFlagEnabled();

  bool ownOnly_ = false;
  bool contentActive_ = false;
  bool moving_ = false;  // the head list is moved by the editor itself (no question)
  std::string baseFilter_;
};

}  // namespace yz
