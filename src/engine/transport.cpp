#include "engine/transport.h"

#include <cstdio>
#include <string>
#include <vector>

#include "cd/cd_drives.h"
#include "dsp/channel_mode.h"
#include "engine/file_conversion.h"
#include "engine/library_view.h"
#include "engine/loudness_commands.h"
#include "engine/list_commands.h"
#include "platform/app_paths.h"
#include "engine/controls_busy.h"
#include "engine/play_loop.h"
#include "engine/player_display.h"
#include "core/player_state.h"
#include "engine/song_buffer.h"
#include "engine/startup.h"
#include "core/status.h"
#include "core/text_format.h"
#include "output/sound_channel.h"
#include "platform/file_utils.h"
#include "platform/log.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "settings/settings_files.h"
#include "settings/settings_record.h"
#include "songlist/catalog.h"
#include "songlist/open_list.h"
#include "songlist/song_list_make.h"

namespace {

// The slider time when pause was turned on: a different slider time at pause off
// means the user chose a new place meanwhile.
int32_t g_pausetime = 0;

bool MainShown() { return WindowExists(WINDOWMAIN); }

// Pause off without the seek of the Pause command (the song is left anyway).
void PauseOffQuietly() {
  if (g_paused.load() == 0) return;
  g_paused = 0;
  if (MainShown()) PushButtonPaintUp(WINDOWMAIN, ID_PAUSE);
  MenuCheck(MENU_CONTROLS, MENU_PAUSE, 0);
  svSoundPause(0);
}

// The roots of the drives that held an Audio CD at the last scan.
std::vector<std::string> AudioCdRoots() {
  std::vector<std::string> roots;
  for (int i = 1; i <= kMaxCdDrives; ++i)
    if (g_cddrives[i].letter != 0 && g_cddrives[i].hasaudio != 0) roots.push_back(CdDriveRoot(g_cddrives[i]));
  return roots;
}

// Scans the drives: the roots holding an Audio CD, none when the scan failed.
std::vector<std::string> ScanAudioCds() {
  if (CdaInitCDRom() != 0) return {};
  return AudioCdRoots();
}

// Makes the Audio CD list anew from the drives and opens it. 0, or 1 (warned or logged).
int RemakeAudioCdList() {
  std::vector<std::string> roots = ScanAudioCds();
  if (roots.empty()) {
    ShowWarning("Insert an Audio CD or open another song list");
    return 1;
  }
  std::vector<const char*> items;
  for (const std::string& r : roots) items.push_back(r.c_str());
  std::string made;
  if (svSongListMake(static_cast<int>(items.size()), items.data(), &made) != 0) {
    svLog("OnButtonPlay svSongListMake failed on '%s'", g_cdalistpath.c_str());
    return 1;
  }
  return ChangeSongList(made.c_str());
}

// Direct mode with "Repeat Played" on and "Random" off: Previous and Next walk the list
// itself, wrapping round at its ends.
bool DirectListWalk() {
  return g_sets.buffermode == kBufferDirect && g_sets.repeatplayed != 0 && g_sets.random == 0;
}

// Previous (next false) or Next.
void StepSong(bool next) {
  const int button = next ? ID_NEXT : ID_PREV;
  if (MainShown()) PushButtonDisable(WINDOWMAIN, button);
  PauseOffQuietly();
  const bool playing = g_playing.load() != 0;
  if (!playing && DirectListWalk()) {
    // The request names the list index + 2 of the song to play.
    if (next)
      g_request = g_cursong >= g_nsongs - 1 ? 2 : g_cursong + 3;
    else
      g_request = g_cursong <= 0 ? g_nsongs + 1 : g_cursong + 1;
    TimerStartPlayClick(100);
  } else {
    if (playing && DirectListWalk()) {
      g_directback = next ? 0 : 1;
      g_directfwd = next ? 1 : 0;
      g_jump = 0;
    } else if (next) {
      // The song after the current one in the loaded group; 0 past its end, so the
      // group ends and the next fill goes on in the list.
      g_jump = g_curloaded + 1 < g_nloaded ? g_curloaded + 2 : 0;
    } else {
      // The song before the current one; the first song starts again.
      g_jump = g_curloaded <= 0 ? 1 : g_curloaded;
    }
    if (!playing && g_nsongs > 0) {
      // A jump inside the loaded group needs that group kept for the next session.
      if (!next || g_jump != 0) g_keeploaded = 1;
      ControlsIdle();
      TimerStartPlayClick(100);
    }
    g_skip = 1;
  }
  if (MainShown()) PushButtonEnable(WINDOWMAIN, button);
}

// The length of a title notice when no display tick ends it.
constexpr int kNoticeMs = 1000;
// The title a notice replaced (the first of a run of notices), and the notice shown
// last: the restore puts the one back only while the other is still there.
std::string g_titlebeforenotice;
std::string g_noticetitle;

// Keeps the title before a notice; the notice itself follows.
void NoticeBegins() {
  if (g_titlerestore == 0) g_titlebeforenotice = WindowGetTitle(WINDOWMAIN);
}

// The notice now in the title holds it until the next display tick or the timer.
void NoticeShown() {
  g_noticetitle = WindowGetTitle(WINDOWMAIN);
  g_titlerestore = 1;
  TimerStartTitleRestore(kNoticeMs);
}

// A notice in the title for about a second.
void TitleNotice(const std::string& text) {
  if (!MainShown()) return;
  NoticeBegins();
  WindowSetTitle(WINDOWMAIN, text.c_str());
  NoticeShown();
}

}  // namespace

void OnButtonPlay() {
  if (g_playing.load() != 0) return;
  // A group kept for this session (Previous, Next or a double-click while stopped)
  // keeps its list indexes: its songs are marked played and named by them.
  if (g_keeploaded == 0) l_songsindex[0] = -1;
  g_retrysong = -1;
  if (g_request == 0 && IsAudioCdListCurrent() && RemakeAudioCdList() != 0) return;
  TimerStartPlayLoop(100);
}

void OnButtonStop() {
  CancelLoudnessScan();
  PauseOffQuietly();
  SetStatus(g_playing.load() != 0 ? "Stopping..." : "Stopped");
  g_sndabortwait = 1;  // the output stops waiting for its queued sound
  svSndChannelCut();   // and nothing more of it sounds, nor of a next song behind it
  g_stopall = 1;
  g_playing = 0;
  g_keeploaded = 0;
  g_state.stop.fetch_or(kStopRequested);
  g_request = 0;
}

void OnButtonPause(int on) {
  if (on != 0) {
    if (g_playing.load() == 0) {
      MenuCheck(MENU_CONTROLS, MENU_PAUSE, 0);
      return;
    }
    if (g_paused.load() != 0) return;
    if (MainShown()) PushButtonPaintDown(WINDOWMAIN, ID_PAUSE);
    g_paused = 1;
    // Until the user moves the slider, its time is where the song was paused.
    g_slidertime = g_state.position.load();
    g_pausetime = g_slidertime;
    MenuCheck(MENU_CONTROLS, MENU_PAUSE, 1);
    svSoundPause(1);
    return;
  }
  const bool waspaused = g_paused.load() != 0;
  if (MainShown()) PushButtonPaintUp(WINDOWMAIN, ID_PAUSE);
  g_paused = 0;
  if (waspaused && g_playing.load() != 0 && g_slidertime != g_pausetime) {
    g_seekbusy = 0;
    g_sliderseek = 0;  // this seek is the slider's
    SeekSong(g_slidertime);
    g_seekbusy = 0;
  }
  MenuCheck(MENU_CONTROLS, MENU_PAUSE, 0);
  if (waspaused) svSoundPause(0);
}

void TogglePause() { OnButtonPause(g_paused.load() != 0 ? 0 : 1); }

void OnButtonPrevious() { StepSong(false); }
void OnButtonNext() { StepSong(true); }

void DoQuit() {
  if (MainShown()) PushButtonDisable(WINDOWMAIN, ID_QUIT);
  // A session that is still winding down after Stop counts as playing: its step may be
  // waiting for the play thread (letting this click in), and the shutdown must not pull
  // the buffers from under it. The play loop runs the shutdown once it has stopped.
  if (PlaySessionRuns()) {
    g_sets.spindown = 0;
    g_quitafter = 1;
    OnButtonStop();  // the play loop runs the shutdown once the player has stopped
  } else if (g_catalogrunning != 0) {
    // Quit came in through the yield of Make Catalog, which runs further down this
    // stack: it is ended as Stop ends it, and runs the shutdown once its files are
    // closed.
    g_quitafter = 1;
    g_stopall = 1;
  } else {
    svShutdown();
  }
  if (MainShown()) PushButtonEnable(WINDOWMAIN, ID_QUIT);
}

void OnMenuPlayCD() {
  if (PlaySessionRuns()) return;
  if (ScanAudioCds().empty()) {
    ShowWarning("Insert an Audio CD");
    return;
  }
  if (g_cdalistpath.size() >= sizeof g_songlistpath) {
    svLog("OnMenuPlayCD list path too long '%s'", g_cdalistpath.c_str());
    return;
  }
  CloseSongListFile();
  std::snprintf(g_songlistpath, sizeof g_songlistpath, "%s", g_cdalistpath.c_str());
  g_request = 0;  // Play makes the list anew from the drives
  SetStatus("");
  OnButtonPlay();
}

void OnMenuEjectCD() {
  if (PlaySessionRuns()) {
    ShowWarning("Eject CD : Stop first");
    return;
  }
  if (CdaInitCDRom() != 0) return;
  // CdaEject scans again, so the drives to eject are taken first.
  std::vector<int> drives;
  for (int i = 1; i <= g_cddrivecount && i <= kMaxCdDrives; ++i)
    if (g_cddrives[i].hasaudio != 0) drives.push_back(i);
  for (int drive : drives) CdaEject(drive);
}

int32_t PlayIndex(const char* text) {
  // The leading digits ("12abc" is 12); a number that does not fit 32 bits is no
  // number at all, never a wrapped one.
  int32_t number = 0;
  bool valid = text != nullptr && *text != '\0' && ParseDecimal(text, &number) == 0 &&
               number <= g_nsongs;
  if (valid && number >= 1) {
    g_request = static_cast<int32_t>(number) + 1;
    if (g_playing.load() != 0) {
      g_nloaded = 0;
      g_curloaded = 0;
      g_skip = 1;
    } else {
      TimerStartPlayClick(100);
    }
  } else {
    number = 0;
  }
  WindowClose(WINDOWPROMPTNUM);
  return number;
}

void ListDoubleClick(int32_t row) {
  const bool playing = g_playing.load() != 0;
  const int32_t view = g_sets.listflags & 30;
  // A row of the columns view is a song by its place in the list or the group.
  if (view == 4 || view == 8) row = LibraryIndexOfRow(row);
  if (view == 4) {
    if (row < 0 || row >= g_nsongs) return;
    g_request = row + 2;
    if (playing) {
      g_nloaded = 0;
      g_curloaded = 0;
      g_skip = 1;
    }
  } else if (view == 8) {
    if (row < 0 || row >= g_nloaded) return;
    g_jump = row + 1;
    if (playing)
      g_skip = 1;
    else
      g_keeploaded = 1;
  } else {
    return;
  }
  if (!playing) TimerStartPlayClick(100);
}

void OnMenuZeroList() {
  ControlsBusy();
  ZeroSongRec(&l_songrec);
  g_nplayed = 0;
  SetStatus(StrFormat("Zero - all %d songs marked as unplayed", g_nsongs).c_str());
  ShowFileOutputPlan();
  ControlsIdle();
}

void ShowKeyMessage(const char* text) { TitleNotice(StrFormat("key : %s", text ? text : "")); }

void VolumeStepNotice(int delta) {
  const bool shown = MainShown();
  if (shown) NoticeBegins();
  VolumeStep(delta);  // shows "Volume %d%%" in the title
  if (shown) NoticeShown();
}

void OnTimerTitleRestore() {
  if (g_titlerestore == 0 || !MainShown()) return;
  const bool playing = g_playstate == kPlayPlaying;
  // A song that plays on has its display tick, which restores the song title.
  if (playing && g_paused.load() == 0) return;
  g_titlerestore = 0;
  // Whatever replaced the notice meanwhile stays.
  if (WindowGetTitle(WINDOWMAIN) != g_noticetitle) return;
  if (playing)
    ShowSongTitle();  // paused: the song's title
  else
    WindowSetTitle(WINDOWMAIN, g_titlebeforenotice.c_str());
}
