/*
 * Carries out the setting commands of the main window and its menus. A command first stores its
 * value in g_sets and then shows it, because the display and apply calls that follow, such as
 * ShowLoadedButton, SetOutputMode and DoWindowFileOut, work from the stored settings. On/off
 * settings go through Toggle, and switches that share one flags field go through SetBits, which
 * leaves the other bits alone. Controls are set here only after a test that their window exists,
 * so the setting is kept even when there is nothing to show it in. Some commands also act on a
 * song that is playing, for instance on its thread priority or its equalizer.
 */
#include "engine/transport_settings.h"

#include <algorithm>
#include <cstdint>

#include "dsp/channel_mode.h"
#include "dsp/equalizer.h"
#include "engine/file_conversion.h"
#include "engine/displays.h"
#include "engine/player_display.h"
#include "core/player_state.h"
#include "engine/song_buffer.h"
#include "core/status.h"
#include "core/text_format.h"
#include "engine/transport_windows.h"
#include "platform/locks.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "settings/settings_record.h"

namespace {

// Stores a 0/1 setting and shows it in its menu item and main-window check.
void Toggle(int32_t& field, int menuitem, int checkid, int on) {
  // Any nonzero value becomes 1, so the stored field, the menu check and the window check get the
  // same 0 or 1.
  const int v = on != 0 ? 1 : 0;
  svSetStore(field, v);
  MenuCheck(MENU_SETTINGS, menuitem, v);
  if (WindowExists(WINDOWMAIN)) CheckBoxSetValue(WINDOWMAIN, checkid, v);
}

// Sets or clears bits of a flags setting another thread reads.
void SetBits(int32_t& field, int32_t bits, bool on) {
  // The load and the store are two steps, so commands that change the same field must not run at
  // the same time; the GUI thread rule in the header ensures that.
  const int32_t flags = svSetLoad(field);
  svSetStore(field, on ? flags | bits : flags & ~bits);
}

void ShowLimiterLevel() {
  if (!WindowExists(WINDOWMAIN)) return;
  SliderSetValue(WINDOWMAIN, ID_LIMITERLEVEL, g_sets.limiterlevel);
  StaticTextSetText(WINDOWMAIN, ID_LIMITERTEXT, LimiterLevelText(g_sets.limiterlevel).c_str());
}

}  // namespace

void ShowLoadedButton() {
  if (!WindowExists(WINDOWLIST)) return;
  if (g_sets.buffermode == kBufferDirect) {
    PushButtonDisable(WINDOWLIST, ID_VIEWLOADED);
    PushButtonSetDescriptor(WINDOWLIST, ID_VIEWLOADED, "(Direct)");
  } else {
    PushButtonEnable(WINDOWLIST, ID_VIEWLOADED);
    PushButtonSetDescriptor(WINDOWLIST, ID_VIEWLOADED, "Load");
  }
}

void SetRandom(int on) { Toggle(g_sets.random, MENU_RANDOM, ID_RANDOM, on); }
// The plan is shown again only after the toggle has stored the new value. The list loop and single
// play commands below keep the same order.
void SetRepeatPlayed(int on) {
  Toggle(g_sets.repeatplayed, MENU_REPEATPLAYED, ID_REPTPLAYED, on);
  ShowFileOutputPlan();
}
void SetLoopLoaded(int on) { Toggle(g_sets.looploaded, MENU_LOOPLOADED, ID_LOOPLOADED, on); }
void SetLoopList(int on) {
  Toggle(g_sets.looplist, MENU_LOOPLIST, ID_LOOPLIST, on);
  ShowFileOutputPlan();
}
void SetSinglePlay(int on) {
  Toggle(g_sets.singleplay, MENU_SINGLEPLAY, ID_SINGLEPLAY, on);
  ShowFileOutputPlan();
}

void SetHighPriority(int on) {
  Toggle(g_sets.highpriority, MENU_HIGHPRIORITY, ID_HIPRIORITY, on);
  // Without a running play thread there is nothing to move now, and the setting is only stored.
  if (g_playing.load() != 0 && g_state.thread != nullptr)
    svThreadSetPriority(g_state.thread, on != 0 ? g_state.highpriority : g_state.normalpriority);
}

void ClearSpindown() {
  g_sets.spindown = 0;
  MenuCheck(MENU_SETTINGS, MENU_SPINDOWN, 0);
  if (WindowExists(WINDOWMAIN)) CheckBoxSetValue(WINDOWMAIN, ID_SPINDOWN, 0);
}

void SetOutputType(int type) {
  if (type < 0 || type > 4) return;
  // Must run before the new type is stored, since it looks for a change away from output 0. Going
  // from one file type to another leaves Single Play as the user set it.
  if (type != 0 && g_sets.output == 0 && g_sets.singleplay == 0) SetSinglePlay(1);
  svSetStore(g_sets.output, type);
  // DoWindowFileOut reads the output type from the settings, so the store above has to come first.
  DoWindowFileOut(type != 0 ? 1 : 0);
}

void SetBufferMode(int mode) {
  if (mode < kBufferMemory || mode > kBufferDirect) return;
  // A group loaded for another mode cannot be played from the song memory.
  if (mode == kBufferMemory && g_sets.buffermode != kBufferMemory) g_nloaded = 0;
  // Stored after the test above, which needs the old mode, and before ShowLoadedButton, which
  // picks the label by the new one.
  g_sets.buffermode = mode;
  ShowLoadedButton();
  ShowView();
}

void BufferSizeStep(int delta) {
  const int step = g_sets.buffermode == kBufferVirtualDisk ? 1 : 16;
  // The clamp can leave the grid of 16: from 2040 one step up gives 2047, not 2056, and the next
  // step down gives 2031.
  g_sets.buffersize = std::clamp(g_sets.buffersize + delta * step, 16, 2047);
  if (WindowExists(WINDOWMAIN))
    StaticTextSetText(WINDOWMAIN, ID_BUFFERTEXT, BufferText(g_sets.buffersize).c_str());
}

std::string BufferText(int megabytes) { return StrFormat("Buffer %d", megabytes); }

void SetTitleMode(int mode) {
  if (mode < 0 || mode > 2) mode = 0;
  g_sets.titlemode = mode;
  if (WindowExists(WINDOWMAIN)) CheckBoxSetValue(WINDOWMAIN, ID_TITLEINFO, mode != 0);
  MenuCheck(MENU_SETTINGS, MENU_TITLE_LISTNAME, mode == 0);
  MenuCheck(MENU_SETTINGS, MENU_TITLE_SONGNAME, mode == 1);
  MenuCheck(MENU_SETTINGS, MENU_TITLE_NUMBERS, mode == 2);
  // A playing song shows its title again in the new mode. Otherwise the status line names the
  // mode, and is emptied for mode 0.
  if (g_playing.load() != 0)
    ShowSongTitle();
  else
    SetStatus(mode == 1 ? "(Song name)" : mode == 2 ? "(Numbers)" : "");
}

void CycleTitleMode() { SetTitleMode((g_sets.titlemode + 1) % 3); }

void SetBalance(int on) {
  svSetStore(g_sets.volumesplit, on != 0 ? 1 : 0);
  if (WindowExists(WINDOWMAIN)) CheckBoxSetValue(WINDOWMAIN, ID_BALANCE, on != 0);
}

void VolumeLeftStep(int delta) { SetVolumeLeft(svSetLoad(g_sets.volumeleft) + delta); }
void VolumeRightStep(int delta) { SetVolumeRight(svSetLoad(g_sets.volumeright) + delta); }

void SetMonoLeft(int on) {
  SetBits(g_sets.monoflags, 1, on != 0);
  SetOutputMode();
}

void SetMonoRight(int on) {
  SetBits(g_sets.monoflags, 2, on != 0);
  SetOutputMode();
}

void SetMonoThird(int on) {
  // The third box subtracts in the mono mix (bit 2) and reverses in stereo (bit 3); with
  // one channel only it is hidden and has no meaning.
  const int32_t flags = svSetLoad(g_sets.monoflags);
  const bool l = (flags & 1) != 0;
  const bool r = (flags & 2) != 0;
  // L and R alike means either the mono mix (both set) or stereo (both clear); a call in a
  // one-channel mode is ignored.
  if (l != r) return;
  // The two meanings have separate bits, so one survives while the other is in use. Switching on
  // turns flags 3 into 7 and flags 0 into 8; setting L and R later makes that 8 an 11, with the
  // reverse bit kept.
  SetBits(g_sets.monoflags, l ? 4 : 8, on != 0);
  SetOutputMode();
}

void SetMono(int on) {
  // 3 is the L bit and the R bit together, changed in one store, so no reader sees a one-channel
  // state in between.
  SetBits(g_sets.monoflags, 3, on != 0);
  SetOutputMode();
}

void SetInvertRight(int on) { Toggle(g_sets.invertright, MENU_INVERTRIGHT, ID_INVERTRIGHT, on); }

void SetLimiter(int on) {
  // Bit 2 is the on/off switch that RefreshAllControls tests; bit 4 stays set either way.
  svSetStore(g_sets.limitermode, on != 0 ? 6 : 4);
  if (!WindowExists(WINDOWMAIN)) return;
  CheckBoxSetValue(WINDOWMAIN, ID_LIMIT, on != 0);
  CheckBoxSetDescriptor(WINDOWMAIN, ID_LIMIT, on != 0 ? "0.0" : "Limit");
}

void SetLimiterLevel(int level) {
  svSetStore(g_sets.limiterlevel, std::clamp(level, 0, 64));
  ShowLimiterLevel();
}

void LimiterLevelStep(int delta) { SetLimiterLevel(g_sets.limiterlevel + delta); }

// The width of 5 counts the sign and the point, so the text keeps its length over the whole range:
// 0 gives "-16.0", 32 gives "+00.0" and 64 gives "+16.0".
std::string LimiterLevelText(int level) { return StrFormat("%+05.1f", (level - 32) * 0.5); }

void SetEqualizerOn(int on) {
  SetBits(g_sets.eqflags, 1, on != 0);
  MenuCheck(MENU_SETTINGS, MENU_EQUALIZER, on != 0);
  if (WindowExists(WINDOWMAIN)) CheckBoxSetValue(WINDOWMAIN, ID_EQUALIZER, on != 0);
  if (WindowExists(WINDOWEQ)) CheckBoxSetValue(WINDOWEQ, ID_EQWIN_ON, on != 0);
  // Only switching on during play asks for new parameters; switching off just clears the flag.
  if (on != 0 && g_playing.load() != 0) EqDoParamChange();
}

void SetEq31Bands(int on) {
  SetBits(g_sets.eqflags, 4, on != 0);
  MenuCheck(MENU_SETTINGS, MENU_EQ31BANDS, on != 0);
  if (WindowExists(WINDOWMAIN)) CheckBoxSetValue(WINDOWMAIN, ID_EQ31BANDS, on != 0);
  if (WindowExists(WINDOWEQ)) CheckBoxSetValue(WINDOWEQ, ID_EQWIN_31BANDS, on != 0);
  // The output stage sets the table up when a song's output opens; a song playing now
  // changes over at its next block.
  if (g_playing.load() == 0) return;
  // Bit 8 of eqflags is the extra switch; shifted down by 3 it gives EqSetup a 0 or 1, so a change
  // of band count keeps that choice. Flags of 12 give 1.
  const int32_t flags = svSetLoad(g_sets.eqflags);
  EqSetup(on != 0 ? 31 : 10, 1, (flags >> 3) & 1);
  EqDoParamChange();
}

void SetEqExtraOn(int on) {
  // Unlike the two switches above, this one changes no flag itself: EqSetExtra takes the new
  // state, and the lines below only set the controls.
  EqSetExtra(on != 0);
  MenuCheck(MENU_SETTINGS, MENU_EQEXTRA, on != 0);
  if (WindowExists(WINDOWMAIN)) CheckBoxSetValue(WINDOWMAIN, ID_EQEXTRA, on != 0);
  if (WindowExists(WINDOWEQ)) CheckBoxSetValue(WINDOWEQ, ID_EQWIN_EXTRA, on != 0);
}
