/*
 * Builds the borderless loading splash: a lowered panel holding a blue caption band and a progress
 * bar, centred on the desktop.
 */
#include "boundary/logo.h"

namespace yz {

TfrmLogo::TfrmLogo(ui::Component* owner) : ui::Form(owner) {
  SetName("frmLogo");
  SetCaption("正在加载");
  SetBorderStyle(ui::BorderStyle::None);
  SetBounds(0, 0, 466, 105);
  SetPosition(ui::Position::DesktopCenter);
  Panel1 = ui::Add<ui::Panel>(this, this, "Panel1");
  Panel1->SetAlign(ui::Align::Client);
  Panel1->BevelOuter = ui::Bevel::Lowered;
  Panel2 = ui::Add<ui::Panel>(this, Panel1, "Panel2", {0, 0, 466, 57}, "正在加载澄衡医嘱处理系统请稍候");
  Panel2->SetAlign(ui::Align::Top);
  ui::Font f = Panel2->GetFont();
  f.Name = "宋体";
  f.Height = 21;
  f.Color = ui::clBlue;
  f.Charset = 134;
  Panel2->SetFont(f);
  ProgressBar1 = ui::Add<ui::ProgressBar>(this, Panel1, "ProgressBar1", {32, 72, 401, 17});
  // The range 0 to 100 matches the positions 30 and 70 set while the entry window is made.
  ProgressBar1->Min = 0;
  ProgressBar1->Max = 100;
}

}  // namespace yz
