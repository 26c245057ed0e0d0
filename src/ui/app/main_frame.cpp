#include "ui/app/main_frame.h"

#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/wx.h>

#include "dsp/channel_mode.h"
#include "engine/list_commands.h"
#include "engine/settings_commands.h"
#include "platform/app_paths.h"
#include "platform/log.h"
#include "engine/effects_settings.h"
#include "engine/displays.h"
#include "engine/play_loop.h"
#include "core/player_state.h"
#include "engine/startup.h"
#include "engine/transport.h"
#include "engine/transport_settings.h"
#include "engine/transport_windows.h"
#include "output/file_output.h"
#include "resources/pictures.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "settings/settings_record.h"
#include "settings/window_sizes.h"
#include "songlist/catalog.h"
#include "songlist/open_list.h"
#include "ui/access/wx_windows.h"
#include "ui/app/file_drop_target.h"
#include "ui/app/menu_bar.h"
#include "ui/controls/arrow_spin.h"
#include "ui/controls/check_button.h"
#include "ui/controls/clean_edge.h"
#include "ui/controls/focus_holder.h"
#include "ui/controls/image_slider.h"
#include "ui/controls/panel_font.h"
#include "ui/controls/push_button.h"

namespace {

// The size a window counts as "at screen size" from: the display less these margins
// (room for the desktop's panels and the window's frame).
constexpr int kScreenMarginWidth = 19;
constexpr int kScreenMarginHeight = 55;

// What each check of the window does with its new state.
struct CheckAction {
  int id;
  void (*act)(int on);
};
const CheckAction kCheckActions[] = {
    {ID_ALTSIZES, OnMenuAltSizes},       // with Shift held the windows stay put
    {ID_RANDOM, SetRandom},
    {ID_REPTPLAYED, SetRepeatPlayed},
    {ID_LOOPLOADED, SetLoopLoaded},
    {ID_LOOPLIST, SetLoopList},
    {ID_EQWINDOW, DoWindowEq},
    {ID_LISTWINDOW, DoWindowList},
    {ID_MARKBEGIN, SetMarkA},
    {ID_MARKEND, SetMarkB},
    {ID_MONOL, SetMonoLeft},
    {ID_SPINDOWN, [](int) { ClearSpindown(); }},
    {ID_MONOR, SetMonoRight},
    {ID_HIPRIORITY, SetHighPriority},
    {ID_SINGLEPLAY, SetSinglePlay},
    {ID_EQUALIZER, SetEqualizerOn},
    {ID_LIMIT, SetLimiter},
    {ID_EQEXTRA, SetEqExtraOn},
    {ID_EFFECTS, SwitchEffects},          // on: the Effects window comes up too
    {ID_TITLEINFO, [](int) { CycleTitleMode(); }},
    {ID_INVERTRIGHT, SetInvertRight},
    {ID_EQ31BANDS, SetEq31Bands},
    {ID_ABREPEAT, SetAbLoop},
    {ID_MONO3, SetMonoThird},
    {ID_BALANCE, SetBalance},
};

// What each spin does with one step up (+1) or down (-1).
struct SpinAction {
  int id;
  void (*act)(int delta);
};
const SpinAction kSpinActions[] = {
    {ID_SPINBUFFER, BufferSizeStep}, {ID_SPINLIMITER, LimiterLevelStep},
    {ID_SPINMIX, MixStep},           {ID_SPINRIGHT, VolumeRightStep},
    {ID_SPINLEFT, VolumeLeftStep},   {ID_SPINMARKA, NudgeMarkA},
    {ID_SPINMARKB, NudgeMarkB},
};

// The six push buttons in their order, with their labels and symbols.
struct ButtonSpec {
  int id;
  int labelid;
  const char* label;
  const Symbol* symbol;
};
const ButtonSpec kButtons[] = {
    {ID_QUIT, ID_LABELQUIT, "Quit", &SYM_QUIT},    {ID_PREV, ID_LABELPREV, "Prev", &SYM_PREV},
    {ID_PLAY, ID_LABELPLAY, "Play", &SYM_PLAY},    {ID_PAUSE, ID_LABELPAUSE, "Pause", &SYM_PAUSE},
    {ID_STOP, ID_LABELSTOP, "Stop", &SYM_STOP},    {ID_NEXT, ID_LABELNEXT, "Next", &SYM_NEXT},
};

int SizeSet() { return g_sets.altsizes == 1 ? 1 : 0; }

}  // namespace

MainFrame::MainFrame(const wxString& title, const wxPoint& pos, const wxSize& size)
    : MenuBarFrame(nullptr, wxID_ANY, title, pos, size, wxDEFAULT_FRAME_STYLE, "frame"),
      ListChangeTimer(this, TIMER_LISTCHANGE),
      PlayLoopTimer(this, TIMER_PLAYLOOP),
      PlayClickTimer(this, TIMER_PLAYCLICK),
      StopClickTimer(this, TIMER_STOPCLICK),
      TitleRestoreTimer(this, TIMER_TITLERESTORE) {
  MenuBarMake(this);
  panel_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                       wxCLIP_CHILDREN | wxBORDER_NONE, "panel");
  SetupPanel(panel_);
  MakeControls();
  Layout_();
  // Spindown has no working part: its two items are grey from the start.
  if (wxMenuBar* bar = GetMenuBar()) {
    bar->Enable(MENU_SPINDOWN, false);
    bar->Enable(MENU_SPINDOWNNOW, false);
  }
  SetDropTarget(new FileDropTarget);
  focus_->SetFocus();

  Bind(wxEVT_CHECKBOX, &MainFrame::OnCheck, this);
  Bind(wxEVT_SLIDER, &MainFrame::OnSlider, this);
  Bind(wxEVT_SPIN_UP, &MainFrame::OnSpin, this);
  Bind(wxEVT_SPIN_DOWN, &MainFrame::OnSpin, this);
  Bind(wxEVT_COMBOBOX, &MainFrame::OnCombo, this);
  Bind(wxEVT_BUTTON, &MainFrame::OnButton, this);
  Bind(wxEVT_TIMER, &MainFrame::OnTimer, this);
  Bind(wxEVT_SIZE, &MainFrame::OnSize, this);
  Bind(wxEVT_MOVE, &MainFrame::OnMove, this);
  Bind(wxEVT_CLOSE_WINDOW, &MainFrame::OnClose, this);
  position_->Bind(wxEVT_LEFT_UP, &MainFrame::OnPositionLetGo, this);
}

MainFrame::~MainFrame() {
  if (g_windows[WINDOWMAIN] == this) g_windows[WINDOWMAIN] = nullptr;
}

// ---- Controls -------------------------------------------------------------------------------

void MainFrame::MakePushButtons() {
  backgrounds_ = LoadButtonBackgrounds();
  cursorx_ = 2;
  cursory_ = 2;
  for (const ButtonSpec& b : kButtons) {
    new wxStaticText(panel_, b.labelid, b.label, wxPoint(cursorx_ + 14, 50));
    MakeSymbolButton(panel_, b.id, wxPoint(cursorx_, cursory_), backgrounds_, *b.symbol);
    cursorx_ += kPushButtonWidth;
  }
}

void MainFrame::MakeControls() {
  wxPanel* p = panel_;
  auto text = [p](int id, const char* label, int x, int y) {
    return new wxStaticText(p, id, label, wxPoint(x, y));
  };
  auto check = [p](int id, const char* label, int x, int y, int w, bool alert) {
    return new CheckButton(p, id, label, wxPoint(x, y), wxSize(w, 12), alert);
  };
  auto vslider = [p](int id, int value, int maximum, int x) {
    return new ImageSlider(p, id, value, 0, maximum, wxPoint(x, 145), wxSize(20, 102),
                           wxSL_VERTICAL);
  };
  auto spin = [p](int id, int x, int y) { return new ArrowSpin(p, id, wxPoint(x, y)); };
  // A time text starts as zero and shows "unknown" until there is a song.
  auto time = [&text](int id, int x) { text(id, "00:00:00.0", x, 87)->SetLabel("--:--:--.-"); };

  check(ID_ALTSIZES, "", 3, 50, 14, false);
  MakePushButtons();

  position_ = new ImageSlider(p, ID_POSITION, 0, 0, 1000, wxPoint(6, 64), wxSize(300, 20),
                              wxSL_HORIZONTAL);
  time(ID_TIMETEXT, 8);
  spin(ID_SPINMARKA, 102, 88);
  time(ID_MARKATEXT, 120);
  spin(ID_SPINMARKB, 204, 88);
  time(ID_MARKBTEXT, 222);
  check(ID_ABREPEAT, "Repeat", 8, 101, 80, true);
  check(ID_MARKBEGIN, "Begin", 120, 101, 80, true);
  check(ID_MARKEND, "End", 222, 101, 80, true);

  text(ID_VOLUMECAPTION, "Volume dB", 8, 118);
  check(ID_BALANCE, "Balance", 8, 134, 80, false);
  vslider(ID_VOLLEFT, 500, 1000, 4);
  text(ID_LEFTTEXT, "100", 2, 248);
  spin(ID_SPINLEFT, 6, 261);
  vslider(ID_VOLRIGHT, 500, 1000, 35);
  text(ID_RIGHTTEXT, "100", 33, 248);
  spin(ID_SPINRIGHT, 37, 261);

  text(ID_MIXCAPTION, "Sep", 67, 118);
  text(ID_MIXTOP, "s", 60, 145);
  vslider(ID_MIX, 50, 100, 67);
  text(ID_MIXBOTTOM, "m", 60, 233);
  text(ID_MIXTEXT, "100", 71, 248);
  spin(ID_SPINMIX, 69, 261);

  text(ID_PREAMPCAPTION, "Preamp", 95, 118);
  check(ID_LIMIT, "Limit", 95, 134, 54, false);
  vslider(ID_LIMITERLEVEL, 0, 64, 97);
  text(ID_LIMITERTEXT, "-00.0", 97, 248);
  spin(ID_SPINLIMITER, 99, 261);

  check(ID_EQWINDOW, "EqWindow", 146, 118, 80, false);
  check(ID_EQUALIZER, "Equalizer", 146, 135, 80, false);
  check(ID_EQ31BANDS, "Eq31Bands", 146, 152, 80, false);
  check(ID_EQEXTRA, "EqExtra", 146, 169, 80, false);
  check(ID_EFFECTS, "Effects", 146, 186, 80, true);

  text(ID_OUTPUTMODETEXT, "Output Stereo", 131, 199);
  check(ID_MONOL, "L", 131, 213, 14, true);
  check(ID_MONOR, "R", 151, 213, 14, true);
  check(ID_MONO3, "", 175, 213, 14, true);

  wxArrayString outputs;
  outputs.Add("Sound");
  for (int type = 1; type <= 4; ++type)
    outputs.Add(wxString::Format("%s file", wxString(OutputExtension(type) + 1)));
  output_ = new wxComboBox(p, ID_OUTPUT, "", wxPoint(127, 227), wxSize(85, 20), outputs,
                           wxCB_READONLY);
  text(ID_BUFFERTEXT, "Buffer 2047 Mb", 127, 248);
  spin(ID_SPINBUFFER, 127, 261);
  wxArrayString modes;
  for (const char* m : {"Mem", "Vdisk", "Direct"}) modes.Add(m);
  buffermode_ = new wxComboBox(p, ID_BUFFERMODE, "", wxPoint(143, 262), wxSize(69, 20), modes,
                               wxCB_READONLY);

  check(ID_LISTWINDOW, "ListWindow", 222, 118, 100, false);
  check(ID_RANDOM, "Random", 222, 135, 100, false);
  check(ID_REPTPLAYED, "ReptPlayed", 222, 152, 100, false);
  check(ID_LOOPLOADED, "LoopLoaded", 222, 169, 100, true);
  check(ID_LOOPLIST, "LoopList", 222, 186, 100, false);
  check(ID_INVERTRIGHT, "InvertRight", 222, 203, 100, true);
  check(ID_SINGLEPLAY, "SinglePlay", 222, 220, 100, true);
  check(ID_HIPRIORITY, "HiPriority", 222, 237, 100, false);
  // Spindown has no working part: the check only shows the stored setting.
  check(ID_SPINDOWN, "Spindown", 222, 254, 100, false)->Enable(false);
  check(ID_TITLEINFO, "TitleInfo", 222, 271, 100, false);

  // The read-only choosers would swallow typed keys: the focus rests here instead.
  focus_ = new FocusHolder(p, wxPoint(0, 0));
}

void MainFrame::Layout_() {
  // Only the position slider follows the window's width; everything else keeps its place.
  outer_ = new wxBoxSizer(wxVERTICAL);
  inner_ = new wxBoxSizer(wxHORIZONTAL);
  outer_->AddSpacer(64);
  outer_->Add(inner_, 0, wxEXPAND);
  inner_->AddSpacer(6);
  position_->SetMinSize(wxSize(1, 20));
  inner_->Add(position_, 1, wxEXPAND);
  panel_->SetSizer(outer_);
}

// ---- Control events ------------------------------------------------------------------------------

void MainFrame::OnCheck(wxCommandEvent& event) {
  for (const CheckAction& c : kCheckActions)
    if (c.id == event.GetId()) return c.act(event.GetInt());
  event.Skip();
}

void MainFrame::OnSlider(wxCommandEvent& event) {
  auto* slider = dynamic_cast<ImageSlider*>(event.GetEventObject());
  if (slider == nullptr) return event.Skip();
  // A double-click (-1) applies the slider's value again.
  const int value = slider->GetValue();
  switch (event.GetId()) {
    case ID_POSITION:
      if (slider->IsDragging())
        PositionSliderDrag(value);
      else
        PositionSliderRelease(value);
      break;
    case ID_VOLLEFT:
      SetVolumeLeft(value);
      break;
    case ID_VOLRIGHT:
      SetVolumeRight(value);
      break;
    case ID_MIX:
      SetMixValue(value);
      break;
    case ID_LIMITERLEVEL:
      SetLimiterLevel(value);
      break;
    default:
      event.Skip();
  }
}

void MainFrame::OnPositionLetGo(wxMouseEvent& event) {
  // The slider's own handler ends the drag after this one.
  event.Skip();
  if (position_->IsDragging()) PositionSliderRelease(position_->GetValue());
}

void MainFrame::OnSpin(wxSpinEvent& event) {
  const int delta = event.GetEventType() == wxEVT_SPIN_UP ? 1 : -1;
  for (const SpinAction& s : kSpinActions)
    if (s.id == event.GetId()) return s.act(delta);
  event.Skip();
}

void MainFrame::OnCombo(wxCommandEvent& event) {
  auto* combo = dynamic_cast<wxComboBox*>(event.GetEventObject());
  if (combo == nullptr) return event.Skip();
  combo->Refresh();
  const int index = combo->GetSelection();
  if (event.GetId() == ID_OUTPUT)
    SetOutputType(index);
  else if (event.GetId() == ID_BUFFERMODE)
    SetBufferMode(index);
  focus_->SetFocus();  // typed keys go to the commands again
}

void MainFrame::OnButton(wxCommandEvent& event) {
  switch (event.GetId()) {
    case ID_PREV:
      OnButtonPrevious();
      break;
    case ID_PLAY:
      OnButtonPlay();
      break;
    case ID_PAUSE:
      TogglePause();
      break;
    case ID_STOP:
      OnButtonStop();
      break;
    case ID_NEXT:
      OnButtonNext();
      break;
    case ID_QUIT:
      DoQuit();
      break;
    default:
      event.Skip();
  }
}

void MainFrame::OnTimer(wxTimerEvent& event) {
  switch (event.GetId()) {
    case TIMER_LISTCHANGE:
      ListChangeTimer.Stop();
      OnTimerListChange();
      break;
    case TIMER_PLAYLOOP:
      PlayLoopTimer.Stop();
      OnTimerPlay();  // runs no step inside a step that lets the toolkit in
      break;
    case TIMER_PLAYCLICK:
      PlayClickTimer.Stop();
      PushButtonSimulateClick(WINDOWMAIN, ID_PLAY);
      break;
    case TIMER_STOPCLICK:
      StopClickTimer.Stop();
      PushButtonSimulateClick(WINDOWMAIN, ID_STOP);
      break;
    case TIMER_TITLERESTORE:
      TitleRestoreTimer.Stop();
      OnTimerTitleRestore();
      break;
    default:
      event.Skip();
  }
}

// ---- Size, move, close ---------------------------------------------------------------------------

bool MainFrame::AtScreenSize() const {
  int dw = 0, dh = 0;
  DisplayGetSize(&dw, &dh);
  const wxSize size = GetSize();
  return size.x >= dw - kScreenMarginWidth && size.y >= dh - kScreenMarginHeight;
}

void MainFrame::StoreRect(const wxPoint& pos) {
  const int set = SizeSet();
  const wxSize size = StoredSizeOfFrame(this);
  g_sets.mainx[set] = pos.x;
  g_sets.mainy[set] = pos.y;
  g_sets.mainw[set] = size.x;
  g_sets.mainh[set] = size.y;
}

void MainFrame::FlipSizeSet() {
  const int set = 1 - SizeSet();
  g_sets.altsizes = set;
  MenuCheck(MENU_SHOW, MENU_ALTSIZES, set);
  CheckBoxSetValue(WINDOWMAIN, ID_ALTSIZES, set);
  flipping_ = true;
  if (IsMaximized()) Maximize(false);
  SetSize(wxRect(wxPoint(g_sets.mainx[set], g_sets.mainy[set]),
                FrameSizeOfStored(this, wxSize(g_sets.mainw[set], g_sets.mainh[set]))));
  flipping_ = false;
  // Still at screen size (the desktop answers later, or the set's own rectangle is that
  // large): the sizes reported until a smaller one comes are the flip's, not a new
  // maximise.
  flipped_ = AtScreenSize();
}

void MainFrame::OnSize(wxSizeEvent&) {
  FitPanel();
  // The resize of a flip, and the sizes the desktop reports until the flip has taken
  // effect, are the flip's own: they neither flip again nor are stored, so a maximise
  // changes the set exactly once and no screen-sized rectangle is kept.
  if (flipping_) return;
  if (AtScreenSize()) {
    if (!flipped_) FlipSizeSet();
    return;
  }
  flipped_ = false;
  if (TakesReportedRect()) StoreRect(GetPosition());
}

void MainFrame::FitPanel() {
  // The panel fills the client area. The controls from the first row the client area
  // cannot hold whole downwards are hidden while the window is that short (those out of
  // sight too), so it ends cleanly instead of with a strip of cut-off controls; a taller
  // window shows them again. A check keeps what its own commands said about showing.
  const wxSize client = GetClientSize();
  panel_->SetSize(0, 0, client.x, client.y);
  const int edge = HeightCuttingNoChild(panel_, client.y);
  for (wxWindow* child : panel_->GetChildren()) {
    const wxRect r = child->GetRect();
    const bool cut = r.y + r.height > edge;
    if (auto* check = dynamic_cast<CheckButton*>(child))
      check->SetCut(cut);
    else
      child->Show(!cut);
  }
}

void MainFrame::DoSetSize(int x, int y, int width, int height, int sizeflags) {
  const wxPoint before = GetPosition();
  MenuBarFrame::DoSetSize(x, y, width, height, sizeflags);
  if (GetPosition() != before) echopending_ = true;
}

void MainFrame::OnMove(wxMoveEvent& event) {
  event.Skip();
  if (AtScreenSize() || flipping_ || !TakesReportedRect()) return;
  // The move event of a program move may come later, and from the desktop at a place a
  // little off the one asked for; the user's drags hold the button down.
  const bool program =
      Placing() || (echopending_ && !wxGetMouseState().LeftIsDown());
  echopending_ = false;
  const wxPoint pos = event.GetPosition();
  if (program) {
    StoreRect(pos);
    return;
  }
  const wxSize size = StoredSizeOfFrame(this);
  MainWindowMoved(pos.x, pos.y, size.x, size.y);
}

void MainFrame::OnClose(wxCloseEvent& event) {
  DoQuit();
  if (svShutdownDone()) return;
  // Playing: the play loop runs the shutdown once the play thread has ended.
  if (event.CanVeto()) {
    event.Veto();
    return;
  }
  // The desktop insists. Make Catalog, further down this stack, ends at once and runs
  // the shutdown itself.
  if (g_catalogrunning != 0) return;
  // The player is stopped here and now.
  while (!svShutdownDone() && g_playstate != kPlayStopped) {
    AppYield();
    wxMilliSleep(5);
  }
  svShutdown();
}

// ---- Making the window -------------------------------------------------------------------------------

int MainFrameMake() {
  const int set = SizeSet();
  const WindowBox box = LayoutOnScreen(set).main;
  const wxPoint pos(box.x, box.y);
  const wxSize size(box.w, box.h);
  auto* frame = new MainFrame(FromUtf8(g_title.c_str()), pos, size);
  // The stored rectangle is the area below the menu bar, which exists only now.
  frame->SetSize(FrameSizeOfStored(frame, size));
  RegisterWindow(WINDOWMAIN, frame);
  frame->SetIcon(wxIcon(APP_ICON));
  frame->Move(pos);
  frame->Show(true);
  wxTheApp->SetTopWindow(frame);
  RefreshAllControls();
  return 0;
}

int MainWindowMake() {
  if (g_windows[WINDOWMAIN] != nullptr) {
    svLog("MainWindowMake already made");
    return 1;
  }
  return MainFrameMake();
}

namespace {

void StartTimer(wxTimer MainFrame::*timer, int ms) {
  auto* frame = dynamic_cast<MainFrame*>(LiveWindow(WINDOWMAIN));
  if (frame == nullptr) return;
  (frame->*timer).StartOnce(ms);
}

}  // namespace

void TimerStartListChange(int ms) { StartTimer(&MainFrame::ListChangeTimer, ms); }
void TimerStartPlayLoop(int ms) { StartTimer(&MainFrame::PlayLoopTimer, ms); }
void TimerStartPlayClick(int ms) { StartTimer(&MainFrame::PlayClickTimer, ms); }
void TimerStartStopClick(int ms) { StartTimer(&MainFrame::StopClickTimer, ms); }

void TimerStopPlayLoop() {
  if (auto* frame = dynamic_cast<MainFrame*>(LiveWindow(WINDOWMAIN))) frame->PlayLoopTimer.Stop();
}
void TimerStartTitleRestore(int ms) { StartTimer(&MainFrame::TitleRestoreTimer, ms); }
