// The A-B marks and the position slider.
#include <algorithm>

#include "engine/play_loop.h"
#include "engine/player_display.h"
#include "core/player_state.h"
#include "engine/transport.h"
#include "screen/ids.h"
#include "screen/widget_access.h"

namespace {

// A mark set on or past the other one is put this far from it. It is also the length of one nudge
// step.
constexpr int32_t kMarkStepMs = 100;

void ShowTime(int id, int32_t ms) {
  if (WindowExists(WINDOWMAIN)) StaticTextSetText(WINDOWMAIN, id, TimeText(ms).c_str());
}

// Where a mark set now goes: the slider's time while paused, else the song's position.
int32_t MarkPlace() {
  return g_paused.load() != 0 ? g_slidertime : g_state.position.load();
}

}  // namespace

// With a duration of 240000 ms, slider value 250 gives 60000 ms. The division drops any fraction
// of a millisecond.
int32_t SliderTime(int32_t duration, int value) {
  // A song over 35 minutes times 1000 passes 32 bits.
  return static_cast<int32_t>(int64_t{duration} * value / 1000);
}

void SetMarkA(int on) {
  if (on != 0) {
    int32_t a = MarkPlace();
    // With B at 5000, an A asked for at 7000 becomes 4900. The max below holds A at 0 when B lies
    // within the first 100 ms.
    if (a >= g_markb.load()) a = g_markb.load() - kMarkStepMs;
    a = std::max(a, 0);
    g_markaon = 1;
    g_marka = a;
    ShowTime(ID_MARKATEXT, a);
  } else {
    g_markaon = 0;
    g_marka = 0;
    if (WindowExists(WINDOWMAIN)) StaticTextSetText(WINDOWMAIN, ID_MARKATEXT, "00:00:00.0");
  }
  g_seekbusy = 0;
}

void SetMarkB(int on) {
  if (on != 0) {
    int32_t b = MarkPlace();
    if (g_marka.load() >= b) b = g_marka.load() + kMarkStepMs;
    // A place of 50 ms with A at 0 passes the test above and is raised to 100 ms here.
    b = std::max(b, kMarkStepMs);
    g_markbon = 1;
    g_markb = b;
  } else {
    // While off, the end mark is the song's end.
    g_markb = g_state.duration.load();
    g_markbon = 0;
  }
  ShowTime(ID_MARKBTEXT, g_markb.load());
  g_seekbusy = 0;
}

void NudgeMarkA(int delta) {
  if (g_markaon.load() == 0) return;
  // Nudging, unlike setting, may bring A right onto B, but not past it. The inner max keeps the
  // upper bound from falling below the lower one, which std::clamp requires.
  const int32_t a = std::clamp(g_marka.load() + delta * kMarkStepMs, 0, std::max(g_markb.load(), 0));
  g_marka = a;
  ShowTime(ID_MARKATEXT, a);
}

void NudgeMarkB(int delta) {
  if (g_markbon.load() == 0) return;
  int32_t b = g_markb.load() + delta * kMarkStepMs;
  b = std::min(b, g_state.duration.load());
  // The bound by A comes last so that it wins over the duration: B never ends up before A.
  b = std::max(b, g_marka.load());
  g_markb = b;
  ShowTime(ID_MARKBTEXT, b);
}

void SetAbLoop(int on) { g_abloop = on != 0 ? 1 : 0; }

void PositionSliderDrag(int value) {
  g_sliderdrag = 1;
  if (!WindowExists(WINDOWMAIN)) return;
  const int32_t duration = g_state.duration.load();
  if (duration <= 0)
    StaticTextSetText(WINDOWMAIN, ID_TIMETEXT, kTimeUnknown);
  else
    ShowTime(ID_TIMETEXT, SliderTime(duration, value));
}

void PositionSliderRelease(int value) {
  // Cleared before the test below, so that a drag also ends when nothing plays.
  g_sliderdrag = 0;
  if (g_playing.load() == 0) return;
  value = std::clamp(value, 0, 1000);
  g_slidervalue = value;
  g_slidertime = SliderTime(g_state.duration.load(), value);
  // Raised last, after the slider value and the time that belong to this seek are stored.
  g_sliderseek = 1;
}
