// The twelve exports. Texts arrive and leave in GBK; nothing escapes as an exception: a
// failure ends the export early and is shown in the module's error box.
#include <yzinput.h>

#include "boundary/configedit.h"
#include "boundary/logo.h"
#include "boundary/module.h"
#include "entry/mainform.h"
#include "framework/session.h"
#include "platform/base/text.h"
#include "platform/ui/forms.h"
#include "templates/groupinput.h"

namespace {

using yz::Module;

std::string Arg(const char* gbk) { return gbk ? yz::text::FromGbk(gbk) : std::string(); }

// Runs an export's body; any error is shown and ends the export.
template <class Fn>
bool Guarded(Fn fn) {
  return yz::ui::App().Guard(fn);
}

void NoWindowYet(const char* exportName) { Module().withoutWindow.emplace_back(exportName); }

// Embeds a created window into the host's window.
YzWindow Embed(yz::ui::Form* f, YzWindow parent) {
  f->SetAlign(yz::ui::Align::Client);
  f->SetBorderStyle(yz::ui::BorderStyle::None);
  yz::os::SetParent(f->Handle(), parent);
  f->Show();
  return f->Handle();
}

// Creates a window of kind W as the module's instance of that kind and embeds it into the
// host's window: no splash, no patient, no focus message.
template <class W, class Keep>
YzWindow CreateEmbedded(YzWindow parent, const char** info, Keep keep) {
  YzWindow handle = 0;
  Guarded([&] {
    auto* f = yz::ui::Create<W>(nullptr);
    keep(f);
    yz::AddModuleWindow(f);
    handle = Embed(f, parent);
    if (info) *info = yz::ReturnInfoText();
  });
  return handle;
}

// Shows a window modally and releases it after it closed (the window may release itself on
// close through posted work: that runs first), also when showing it fails.
template <class W>
void ShowModalReleased(W* f, yz::ui::Weak<yz::ui::Form>* slot) {
  if (slot) *slot = f;
  yz::AddModuleWindow(f);
  f->Hide();
  auto release = [f = yz::ui::Weak<yz::ui::Form>(f)] {
    yz::ui::App().ProcessMessages();
    if (f) f->Free();
  };
  try {
    f->ShowModal();
  } catch (...) {
    release();
    throw;
  }
  release();
}

}  // namespace

extern "C" {

YZINPUT_API bool YzinputInitVariant(const char* patient_id, const char* admiss_times, const char* user_code,
                                    int32_t /*reserved*/) {
  return Guarded([&] { yz::InitSession(Arg(patient_id), Arg(admiss_times), Arg(user_code)); });
}

YZINPUT_API YzWindow MaininputCreateForm(YzWindow parent, const char** info) {
  yz::Session().host_window = static_cast<long>(parent);
  YzWindow handle = 0;
  Guarded([&] {
    // The splash goes whatever happens while the window is made.
    yz::ui::Owned<yz::TfrmLogo> logo(yz::ui::Create<yz::TfrmLogo>());
    logo->Show();
    yz::ui::App().ProcessMessages();
    logo->ProgressBar1->SetPosition(30);
    yz::ui::App().ProcessMessages();
    auto* f = yz::ui::Create<yz::TfrmMainInput>(nullptr);
    Module().entryWindow = f;
    yz::AddModuleWindow(f);
    logo->ProgressBar1->SetPosition(70);
    yz::ui::App().ProcessMessages();
    logo->Hide();
    logo.reset();
    handle = Embed(f, parent);
    f->OpenSessionPatient();
    yz::os::SendMessage(parent, yz::os::WM_SETFOCUS, 0, 0);
    if (info) *info = yz::ReturnInfoText();
  });
  return handle;
}

YZINPUT_API YzWindow GroupinputCreateForm(YzWindow parent, const char** info) {
  return CreateEmbedded<yz::Tfrm_groupyz_input>(parent, info,
                                                [](yz::Tfrm_groupyz_input* f) { Module().groupWindow = f; });
}

YZINPUT_API YzWindow ConfigEditCreateForm(YzWindow parent, const char** info) {
  return CreateEmbedded<yz::TfrmConfigEdit>(parent, info, [](yz::TfrmConfigEdit* f) { Module().configWindow = f; });
}

YZINPUT_API bool MaininputOpenWindow(const char** info) {
  Guarded([&] {
    auto* f = yz::ui::Create<yz::TfrmMainInput>(nullptr);
    Module().entryWindow = f;
    yz::AddModuleWindow(f);
    auto release = [f = yz::ui::Weak<yz::ui::Form>(f)] {
      yz::ui::App().ProcessMessages();
      if (f) f->Free();
    };
    try {
      f->OpenSessionPatient();
      f->Hide();
      f->ShowModal();
    } catch (...) {
      release();
      throw;
    }
    release();
    if (info) *info = yz::ReturnInfoText();
  });
  return true;
}

YZINPUT_API bool GroupinputOpenWindow(const char** info) {
  Guarded([&] {
    ShowModalReleased(yz::ui::Create<yz::Tfrm_groupyz_input>(nullptr), &Module().groupWindow);
    if (info) *info = yz::ReturnInfoText();
  });
  return true;
}

YZINPUT_API bool ConfigEditOpenWindow(const char** info) {
  Guarded([&] {
    auto* f = yz::ui::Create<yz::TfrmConfigEdit>(nullptr);
    Module().configWindow = f;
    ShowModalReleased(f, nullptr);
    if (info) *info = yz::ReturnInfoText();
  });
  return true;
}

// A command reaches the current entry window's toolbar button, enabled or not, as a click
// without sender. Without a window (none made yet, or released) nothing is touched.
static void Command(const char* exportName, void (*run)(yz::TfrmMainInput&)) {
  yz::TfrmMainInput* w = yz::CurrentEntryWindow();
  if (!w) return NoWindowYet(exportName);
  Guarded([&] { run(*w); });
}

YZINPUT_API bool btnNew(void) {
  Command("btnNew", [](yz::TfrmMainInput& w) { w.btnnewClick(); });
  return true;
}

YZINPUT_API bool btnSave(void) {
  Command("btnSave", [](yz::TfrmMainInput& w) { w.btnsaveClick(); });
  return true;
}

YZINPUT_API bool btnDel(void) {
  Command("btnDel", [](yz::TfrmMainInput& w) { w.btndeleteClick(); });
  return true;
}

YZINPUT_API bool btnCancel(void) {
  Command("btnCancel", [](yz::TfrmMainInput& w) { w.btncancelClick(); });
  return true;
}

YZINPUT_API const char* btnClose(void) {
  yz::TfrmMainInput* w = yz::CurrentEntryWindow();
  // With no entry window open there is nothing to keep open.
  if (!w) {
    NoWindowYet("btnClose");
    return yz::CloseAnswer(true);
  }
  yz::EntryState().windowClosed = false;
  Guarded([&] { w->btnquitClick(); });
  // A window that accepted the close is freed by posted work: run it now.
  yz::ui::App().ProcessMessages();
  return yz::CloseAnswer(yz::EntryState().windowClosed);
}

}  // extern "C"
