#include "engine/play_loop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "decoders/decoder_table.h"
#include "decoders/replay_gain.h"
#include "decoders/song_metadata_reader.h"
#include "dsp/channel_mode.h"
#include "dsp/effects.h"
#include "dsp/equalizer.h"
#include "engine/controls_busy.h"
#include "engine/displays.h"
#include "engine/effects_settings.h"
#include "engine/file_conversion.h"
#include "engine/list_views.h"
#include "engine/convert_pool.h"
#include "engine/player_display.h"
#include "engine/player_output.h"
#include "engine/replay_gain_commands.h"
#include "core/player_state.h"
#include "engine/song_buffer.h"
#include "engine/song_tags.h"
#include "engine/now_playing.h"
#include "core/song_types.h"
#include "engine/startup.h"
#include "core/status.h"
#include "core/text_format.h"
#include "output/output_stage.h"
#include "output/sound_channel.h"
#include "platform/file_utils.h"
#include "platform/locks.h"
#include "platform/log.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "settings/settings_files.h"
#include "settings/settings_record.h"
#include "songlist/open_list.h"
#include "songlist/list_file.h"
#include "songlist/song_cover.h"

namespace {

// Length of one round of the engine's waits for the play thread.
constexpr uint32_t kPollMs = 5;
// The limiter level the display starts a group with: no real gain equals it.
constexpr double kLevelNotShown = 123.0;

double g_shownlevel = kLevelNotShown;  // limiter gain shown last
int32_t g_tick = 0;                    // display tick counter
int32_t g_shownmarkb = -1;             // end mark shown last

// Waits until the stop word holds one of bits, letting the toolkit run between rounds.
void WaitForStopBits(uint32_t bits) {
  while ((g_state.stop.load() & bits) == 0) {
    svSleep(kPollMs);
    AppYield();
  }
}

// The step just run stopped a song: the next one is started at once, not a tick later.
bool g_songstopped = false;
// A step is running; it may let the toolkit run, and with it a wake-up of the player.
bool g_instep = false;
// A wake-up came while a step was running: the step runs again once it is done.
bool g_wakepending = false;

// The list index of the song whose start marked it played, -1 when the current song
// was marked before.
int32_t l_markedatstart = -1;

// The song whose start marked it played is not played after all.
void UnmarkStartedSong() {
  const int32_t k = l_markedatstart;
  if (k >= 0 && static_cast<std::size_t>(k) < l_songrec.size() && l_songrec[k] != 0) {
    l_songrec[k] = 0;
    if (g_nplayed > 0) --g_nplayed;
  }
  l_markedatstart = -1;
}

// The songs of a play session that could not be played. The first kListedNotPlayable
// are logged, one line each; the rest are counted, and the count is logged once a song
// has played or the session has ended. None of these lines counts towards the log's
// error burst: a list of broken files does not stop the player.
class UnplayableSongs {
 public:
  // A song that could not be played, with the lines its start held back (their order
  // kept); the one logged is the first that names the song, else the first.
  void Add(const std::vector<std::string>& lines, const char* path) {
    ++inarow_;
    if (++named_ > kListedNotPlayable) {
      ++more_;
      return;
    }
    if (lines.empty()) return;
    auto named = std::find_if(lines.begin(), lines.end(), [path](const std::string& l) {
      return l.find(path) != std::string::npos;
    });
    svLogNotInBurst("%s", (named != lines.end() ? *named : lines.front()).c_str());
  }
  // A song has played: the count of those not logged so far.
  void LogCount() {
    inarow_ = 0;
    if (more_ > 0) svLogNotInBurst("PlayLoop %d more songs not playable, skipped", more_);
    more_ = 0;
  }
  // The session has ended.
  void EndSession() {
    LogCount();
    named_ = 0;
  }
  // Songs not playable since the last one that played.
  int InARow() const { return inarow_; }

 private:
  int named_ = 0;
  int more_ = 0;
  int inarow_ = 0;
};
UnplayableSongs l_unplayable;

// A song that could not be played. Once as many in a row as the list has songs could
// not, none will (Loop List would go round for ever): the player stops.
void NotPlayable(const std::vector<std::string>& lines, const char* path) {
  l_unplayable.Add(lines, path);
  if (g_nsongs <= 0 || l_unplayable.InARow() < g_nsongs || g_stopall.load() != 0) return;
  g_stopall = 1;
  svLogNotInBurst("PlayLoop %d songs in a row not playable, the player has stopped",
                  l_unplayable.InARow());
  ShowWarning("No song of the list could be played.\n\nSee the log for the songs skipped.");
}

// The lines held back by the play thread of a song that gave no sound (the song played:
// none); written by that thread, read once it has been joined.
std::vector<std::string> l_openfailure;

// The session's output ended with a warning: no summary box follows it.
bool g_outputwarned = false;

// The song's output failed: the song was not played (nor converted), so the mark its
// start set goes, and the session stops with the warning text.
void StopAfterOutputFailure(const std::string& text) {
  UnmarkStartedSong();
  g_stopall = 1;
  g_outputwarned = true;
  ShowWarning(text.c_str());
}

// An output file that could not be written (a full disk): the conversion ends. True
// when so.
bool ReportOutputFileFailure() {
  std::string file;
  const int error = svOutputFileTakeFailure(&file);
  if (error == 0) return false;
  StopAfterOutputFailure(StrFormat("The output file could not be written:\n\n'%s'\n\n%s",
                                   file.c_str(), std::strerror(error)));
  return true;
}

// The sound device would not open: every other song would fail the same way, so the
// list stops at the first, and the user is told why.
void ReportDeviceFailure() {
  std::string reason;
  if (!svOutputDeviceTakeFailure(&reason)) return;
  StopAfterOutputFailure(NoSoundDeviceText(reason));
}

// Ends the current song's thread and output. playout: the queued sound is played to its
// end (Stop still cuts it short). While the session goes on to another song, the sound
// device is not waited for: its queued sound plays on, and the next song's blocks
// follow it without a gap (or, at another rate, once it has played out). With a file
// output, a song cut short (Stop, Next) leaves no partial file and is not marked played.
void FinishSong(bool playout) {
  if (g_state.thread == nullptr) return;
  const bool tofile = g_sets.output != 0;
  const bool cut = tofile && (g_state.stop.load() & kStopThreadEnded) == 0 &&
                   (g_stopall.load() != 0 || g_skip != 0);
  WaitForStopBits(kStopThreadEnded | kStopOutputDone);
  // A file writer is closed only once the thread that writes it has ended.
  if (g_sets.output != 0) WaitForStopBits(kStopThreadEnded);
  if (playout && g_sets.output == 0 && g_sets.singleplay == 0 && g_stopall.load() == 0)
    svOutputHold();
  else
    svOutputClose(playout ? 1 : 0);
  svThreadJoin();
  g_state.thread = nullptr;
  // Names the thread read whose posted showing has not run yet (a song stopped at once)
  // are shown now.
  ShowSongNames();
  g_songstopped = true;
  if (l_openfailure.empty())
    l_unplayable.LogCount();
  else
    NotPlayable(std::exchange(l_openfailure, {}), g_state.path);
  const bool failed = ReportOutputFileFailure();
  ReportDeviceFailure();
  if (!tofile) return;
  const std::string& file = PlayerOutput().OutputFile();
  const bool exists = !file.empty() && svFileExists(file.c_str());
  // A song that could not be decoded has no file.
  ConvertResult result = failed || !exists ? ConvertResult::kFailed : ConvertResult::kWritten;
  if (cut && !failed) {
    if (exists && svunlink(file.c_str()) != 0)
      svLog("PlayLoop cannot remove the partial file '%s'", file.c_str());
    UnmarkStartedSong();
    result = ConvertResult::kStopped;
  }
  ConversionSongEnded(result, result == ConvertResult::kWritten ? g_state.duration.load() : 0);
}

// Pause off, without the seek that the Pause command makes. The button and the menu
// item are touched only when pause was on (not at every song).
void PauseOffNoSeek() {
  if (g_paused.exchange(0) != 0 && WindowExists(WINDOWMAIN)) {
    PushButtonPaintUp(WINDOWMAIN, ID_PAUSE);
    MenuCheck(MENU_CONTROLS, MENU_PAUSE, 0);
  }
  svSoundPause(0);  // a paused device runs again
}

// State 2: a loaded group begins.
void BeginGroup() {
  g_playstate = kPlayStartSong;
  g_shownlevel = kLevelNotShown;
  ComputeMixWeights();
  EqDoParamChange();
  g_curloaded = 0;
}

// The songs the player's file output is to write in this session, counted at its first
// song (already marked played).
int SongsToWrite() {
  if (g_sets.singleplay != 0) return 1;
  if (g_sets.repeatplayed != 0) return g_nsongs;
  return g_nsongs - g_nplayed + (l_markedatstart >= 0 ? 1 : 0);
}

// State 3: starts the current loaded song. 1 when the output file cannot be made; else
// 0, with the state 4, or 2 when the song did not start or the group has ended.
int StartSong() {
  g_playstate = kPlayPlaying;
  g_state.stop = 0;
  if (g_jump != 0) {
    // Only a song of the loaded group can be jumped to.
    if (g_jump - 1 >= 0 && g_jump - 1 < g_nloaded)
      g_curloaded = g_jump - 1;
    else
      svLog("PlayLoop jump to %d dropped, %d songs loaded", g_jump, g_nloaded);
    g_jump = 0;
    g_directback = 0;
    g_directfwd = 0;
  }
  if (g_curloaded < 0 || g_curloaded >= g_nloaded) {
    g_playstate = kPlayLoadGroup;
    return 0;
  }
  const int32_t k = l_songsindex[g_curloaded];
  l_markedatstart = -1;
  if (k >= 0 && static_cast<std::size_t>(k) < l_songrec.size() && l_songrec[k] == 0) {
    l_songrec[k] = 1;
    ++g_nplayed;
    l_markedatstart = k;
  }
  PauseOffNoSeek();
  g_sliderdrag = 0;
  ResetPositionDisplay();
  // The effects apply their parameters afresh to each song (its rate may differ).
  g_fxchanged.store(EffectsActive() ? 1 : 0);
  g_state.level = 1.0;
  const char* path = g_loadedpaths[g_curloaded];
  // Only a song that will play gets an output file name: making it may delete an old
  // file of that name.
  if (g_sets.output != 0 && DecoderForType(GetSongType(path)).play != nullptr &&
      MakeOutputFileName() != 0)
    return 1;
  // Lines of a song that cannot be started are held back, for the count of UnplayableSongs.
  svLogHold();
  if (LaunchPlayThread(path) != 0) {
    svLog("PlayLoop LaunchPlayThread failed '%s'", path);
    NotPlayable(svLogTakeHeld(), path);
    g_playstate = kPlayLoadGroup;
    return 0;
  }
  svLogRelease();
  g_listscrolled = 0;
  g_cursong = k;
  if (g_sets.output != 0) ConversionSongStarted(g_loadednames[g_curloaded], SongsToWrite());
  ShowSongTitle();
  if (g_markaon.load() == 0) {
    g_marka = 0;
    if (WindowExists(WINDOWMAIN)) StaticTextSetText(WINDOWMAIN, ID_MARKATEXT, "00:00:00.0");
  }
  g_seekbusy = 0;
  g_skip = 0;
  return 0;
}

// The once-a-second part of watching a song.
void DisplayTick() {
  const bool shown = WindowExists(WINDOWMAIN);
  if (g_markbon.load() == 0 && g_markb.load() != g_shownmarkb) {
    g_shownmarkb = g_markb.load();
    if (shown) StaticTextSetText(WINDOWMAIN, ID_MARKBTEXT, TimeText(g_shownmarkb).c_str());
  }
  if (g_sliderseek != 0) {
    g_sliderseek = 0;
    if (g_paused.load() == 0)
      SeekSong(static_cast<int32_t>(int64_t{g_state.duration.load()} * g_slidervalue / 1000));
  } else if (g_paused.load() == 0 && g_sliderdrag == 0) {
    // While the user drags the slider its time text shows the time under the thumb.
    ShowPosition();
  }
  g_seekbusy = 0;
  if (g_sets.output != 0) {
    const int64_t duration = g_state.duration.load();
    const int64_t position = std::clamp<int64_t>(g_state.position.load(), 0, duration);
    ConversionTick(duration > 0 ? static_cast<double>(position) / static_cast<double>(duration) : 0.0,
                   static_cast<double>(position) / 1000.0);
  } else if (g_sets.titlemode == 2) {
    if (shown) ShowNumbersTitle();
  } else if (g_titlerestore > 0 && --g_titlerestore == 0) {
    ShowSongTitle();
  }
  UpdateLimiterDisplay();
}

// State 4: the A-B marks and the display tick.
void WatchSong() {
  if (g_paused.load() != 0) {
    if (++g_tick > 1) g_tick = 0;
    return;
  }
  // The marks are checked once the play thread has opened the song (its length is
  // known): a seek asked for before would be refused and, with g_seekbusy set, not asked
  // again until the next display tick, a second later.
  if (g_state.duration.load() > 0) {
    const int32_t position = g_state.position.load();
    // Before the start mark: to the mark. At the mark itself (where a seek to it lands)
    // nothing is done, or the same piece would be sought and played again.
    if (g_markaon.load() != 0 && g_marka.load() > position)
      SeekSong(g_marka.load());
    else if (g_markbon.load() == 0 || g_markb.load() >= position)
      g_seekbusy = 0;
    else  // past the end mark: back to the start mark, or to the end of the song
      SeekSong(g_abloop.load() != 0 ? g_marka.load() : g_state.duration.load());
  }
  // Once a second: every tick at 1000 ms, every 10th while the end mark is on (100 ms).
  const int32_t period = g_markbon.load() != 0 ? 10 : 1;
  if (++g_tick >= period) {
    g_tick = 0;
    DisplayTick();
  }
}

// Stops the current song (state 3), with its queued sound played out unless skipped.
void StopSong() {
  g_state.stop.fetch_or(kStopRequested);
  FinishSong(g_skip == 0);
  g_state.stop.fetch_or(kStopOutputDone);
  g_state.stop.fetch_or(kStopEngineDone);
  if (g_sets.singleplay != 0 || g_stopall.load() != 0) {
    g_playstate = kPlayLoadGroup;
    return;
  }
  ++g_curloaded;
  if (g_curloaded >= g_nloaded && g_jump == 0) g_playstate = kPlayLoadGroup;
}

// The end of the group, or the stop request: a song still running is cut at once.
int EndGroup(int r) {
  if ((g_state.stop.load() & kStopEngineDone) != 0) return r;
  g_state.stop.fetch_or(kStopRequested);
  FinishSong(false);
  g_state.stop.fetch_or(kStopOutputDone);
  return r;
}

bool SaveListSettings() { return !IsAudioCdListCurrent() && SaveSettings() == 0; }

// State 1: the list, the song memory or the virtual disk for a new session or group.
// 0 to go on, or the step's result.
int PrepareSession() {
  if (g_stopall.load() != 0) {
    g_playstate = kPlayStopped;
    return 0;
  }
  g_playstate = kPlayLoadGroup;
  if (g_nloaded > 0 && (g_sets.looploaded != 0 || g_keeploaded != 0)) return 0;
  if (g_songlistfile == nullptr && OpenSongList() != 0) return kStepNoList;
  // The song memory is taken afresh (or, at the same size, kept) for memory mode only.
  if (g_sets.buffermode != kBufferMemory)
    FreeSongMem();
  else if (GetSongMem() != 0)
    return kStepNoSongMem;
  if (g_sets.buffermode == kBufferVirtualDisk && VDiskCheck() != 0) {
    if (OnMenuSetVirtualDisk() != 0 || VDiskCheck() != 0) return kStepStopped;
  }
  return 0;
}

// State 2: the next group, filled unless the loaded one is kept. 0, or the step's result.
int LoadGroup() {
  const bool keep = g_nloaded > 0 && (g_sets.looploaded != 0 || g_keeploaded != 0);
  if (!keep) {
    if (g_sets.buffersize != SongMemTakenForMb() && g_sets.buffermode == kBufferMemory &&
        GetSongMem() != 0)
      return kStepNoSongMem;
    if (FillSongBuffer(g_sets.buffermode) != 0) return kStepStopped;
  }
  if ((g_sets.listflags & 8) != 0 && WindowExists(WINDOWLIST) && g_keeploaded == 0) ShowView();
  g_keeploaded = 0;
  return 0;
}

void WakePlayer();

// The rules of the gain of the song starting (the output a file: the file gets the
// song's tags too), for its play thread: written by the GUI thread before the thread
// starts.
PlayerGainRules l_songrules;

// The names the play thread read of the song playing, until the GUI thread takes them.
std::mutex l_namesmutex;
std::optional<SongNames> l_namesread;  // under l_namesmutex
// The names of the song playing were shown (ShowSongNames). GUI thread.
bool l_namesshown = false;

// The song's tags, read once as it starts on its own thread, before its output opens:
// its names for the title, its gain and what its output file (if any) carries. The names
// are the tag cache's when it holds the song's entry fresh; then, with neither a file
// output nor a gain that depends on them, the tags are not read at all. Tags read are
// stored into the cache when it had no fresh entry. The front cover is found here too.
void ReadSongStart() {
  const CachedSongTags cached = LookupSongTags(g_state.path);
  const bool needtags = l_songrules.tofile || PlayerGainUsesTags(g_state.path, l_songrules);
  SongMetadata meta;
  SongNames names;
  const SongStamp stamp{true, cached.stamped, cached.size, cached.mtime};
  if (cached.fresh && !needtags) {
    g_state.gain = 1.0;
    names.cover = SongCoverFile(g_state.path, g_state.memory, nullptr, stamp);
  } else {
    ReplayGainInfo tagged;
    meta = ReadSongTagsToCache(g_state.path, g_state.memory, &tagged, cached);
    g_state.gain = PlayerSongGainOf(g_state.path, tagged, l_songrules);
    names = SongNames{meta.title, meta.artist, meta.album,
                      SongCoverFile(g_state.path, g_state.memory, &meta, stamp)};
  }
  if (cached.fresh) {
    names.title = cached.entry.title;
    names.artist = cached.entry.artist;
    names.album = cached.entry.album;
  }
  {
    std::lock_guard hold(l_namesmutex);
    l_namesread = std::move(names);
  }
  svOutputSongMetadata(std::move(meta), g_state.gain, l_songrules.tofile);
  PostToGui([] { ShowSongNames(); });
}

// The play thread: the song's tags, its play function, then the player is woken on the
// GUI thread to go on at once.
// The lines the song logs until it hands its first sound to the output are held back:
// when it never does, they are the song's failure, which the engine logs (or counts) once joined.
void PlayThreadMain() {
  svLogHold();
  ReadSongStart();
  g_state.threadentry(g_state);
  l_openfailure = svLogTakeHeld();
  PostToGui(&WakePlayer);
}

}  // namespace

std::string NoSoundDeviceText(const std::string& reason) {
  if (reason.empty()) return "No sound device could be opened.\n\nThe player has stopped.";
  return StrFormat("No sound device could be opened:\n\n%s\n\nThe player has stopped.",
                   reason.c_str());
}

int LaunchPlayThread(const char* path) {
  const int type = GetSongType(path);
  if (type == kSongTypeUnknown) return -1;
  std::snprintf(g_state.path, sizeof g_state.path, "%s", path);
  g_state.names = SongNames{};
  g_state.type = type;
  // A song larger than the song memory plays from its own file, as in Direct mode.
  const bool fromfile =
      g_sets.buffermode != kBufferMemory || type == kSongTypeCda || LoadedSongFromFile(path);
  g_state.fromfile = fromfile ? 1 : 0;
  g_state.memory = g_state.fromfile == 0 ? LoadedSongBytes(path) : std::span<const unsigned char>{};
  if (!SongTypePlays(type)) return 1;
  // The song's tags are read by its thread (ReadSongStart), which posts its names.
  l_songrules = PlayerGainRulesNow();
  {
    std::lock_guard hold(l_namesmutex);
    l_namesread.reset();
  }
  l_namesshown = false;
  const DecoderEntry& entry = DecoderForType(type);
  if (entry.thread == nullptr) {
    svLog("LaunchPlayThread no player for type %d '%s'", type, path);
    return 1;
  }
  g_state.threadentry = entry.thread;
  g_state.normalpriority = kSvPriorityNormal;
  g_state.highpriority = kSongTypes[type].priorityclass;
  // Nothing of the song is known until its thread tells.
  g_state.duration = 0;
  g_state.position = 0;
  const int priority = g_sets.highpriority != 0 ? g_state.highpriority : g_state.normalpriority;
  std::thread* thread = nullptr;
  if (int err = svThreadCreate(&PlayThreadMain, &thread, 0, priority); err != 0) {
    svLog("LaunchPlayThread svThreadCreate error %d", err);
    return err;
  }
  g_state.thread = thread;
  return 0;
}

bool ShowSongNames() {
  std::optional<SongNames> names;
  {
    std::lock_guard hold(l_namesmutex);
    names.swap(l_namesread);
  }
  if (!names) return l_namesshown;
  l_namesshown = true;
  const bool any = !names->title.empty() || !names->artist.empty() || !names->album.empty();
  g_state.names = std::move(*names);
  ShowNowPlayingInList();
  if (!any) return true;  // the title shows the file name already
  // A short notice in the title stays; the title follows when it ends.
  if (g_titlerestore > 0)
    ShowViewAfterSong();
  else
    ShowSongTitle();
  return true;
}

void SeekSong(int32_t ms) {
  if (g_seekbusy != 0) return;
  g_seekbusy = 1;
  auto request = DecoderForType(g_state.type).seekrequest;
  if (request == nullptr) {
    g_seekbusy = 0;
    return;
  }
  request(g_state, ms);
}

void UpdateLimiterDisplay() {
  if ((g_sets.limitermode & 2) == 0 || g_state.type < 0 || g_state.type > 2) return;
  const double level = g_state.level.load();
  if (level == g_shownlevel) return;
  const double db = level == 1.0 ? 0.0 : 20.0 * std::log10(level);
  if (WindowExists(WINDOWMAIN))
    CheckBoxSetDescriptor(WINDOWMAIN, ID_LIMIT, StrFormat("%.1f", db).c_str());
  g_shownlevel = level;
  // Slider 0..64 is -16..+16 dB in steps of 0.5 dB.
  if (db + (g_sets.limiterlevel - 32) * 0.5 < -20.0) g_state.level = kLimiterResetLevel;
}

int PlayLoop() {
  if (g_playstate == kPlayLoadGroup) BeginGroup();
  if (g_playstate == kPlayStartSong && g_stopall.load() != 0) {
    // Stop came between two songs: the next one is neither started nor marked played.
    return EndGroup(1);
  }
  if (g_playstate == kPlayStartSong) {
    if (StartSong() != 0) return 1;
    if (g_playstate != kPlayPlaying) return 0;
  }
  if (g_playstate != kPlayPlaying) return 0;
  if (g_stopall.load() != 0) {
    g_playstate = kPlayStartSong;
    return EndGroup(1);
  }
  WatchSong();
  if (g_skip == 0 && g_state.stop.load() == 0) return 0;
  // Names the song's thread read but whose posted showing has not run yet are shown
  // while it is still the song playing.
  ShowSongNames();
  g_playstate = kPlayStartSong;
  StopSong();
  if (g_playstate != kPlayLoadGroup) return 0;
  return EndGroup(0);
}

int PlayerStep() {
  int r = 0;
  if (g_playstate == kPlayConverting) return ConversionStep();
  if (g_playstate == kPlayStarting && g_stopall.load() == 0 && ConversionWanted()) {
    if (g_songlistfile == nullptr && OpenSongList() != 0) return kStepNoList;
    return StartConversion();
  }
  if (g_playstate == kPlayStarting) {
    if (int rs = PrepareSession(); rs != 0) return rs;
  }
  if (g_playstate < kPlayStarting) return r;
  if (g_playstate == kPlayLoadGroup) {
    if (g_stopall.load() != 0) {
      g_playstate = kPlayStarting;
    } else if (int rs = LoadGroup(); rs != 0) {
      return rs;
    }
  }
  if (g_playstate != kPlayStopped) {
    r = PlayLoop();
    if (r != 0) g_playstate = kPlayLoadGroup;
  }
  if (g_playstate == kPlayLoadGroup) {
    // The group has ended, or the stop request was seen: the marks are kept.
    if (g_sets.looploaded == 0) SaveListSettings();
    if (g_stopall.load() != 0 || g_sets.looploaded == 0 || g_sets.singleplay != 0 ||
        g_request != 0)
      g_playstate = kPlayStarting;
  }
  if (r != 0) g_playstate = kPlayStarting;
  if (g_playstate != kPlayStarting) return r;
  SaveListSettings();
  if (g_sets.singleplay != 0) {
    g_stopall = 1;
    g_playing = 0;
    g_keeploaded = 0;
  }
  return r;
}

namespace {

// One expiry of the play timer.
void TimerStep() {
  if (g_playstate == kPlayStopped) {
    g_playstate = kPlayStarting;
    g_sndabortwait = 0;  // a Stop of an earlier session cuts nothing of this one
    ControlsBusy();
    g_quitafter = 0;
    g_playing = 1;
    g_outputwarned = false;
    SetStatus("");
  }
  // A new session or group forgets the loaded group unless it is to be kept. The tick
  // that only stops the player (Single Play, Stop) leaves it, so that Previous or Next
  // pressed afterwards still find the group they step in.
  if (g_playstate == kPlayStarting && g_keeploaded == 0 && g_stopall.load() == 0) g_nloaded = 0;
  if (g_playstate >= kPlayStarting) {
    int r = PlayerStep();
    if (r >= kStepStopped && r <= kStepNoSongMem) {
      g_playing = 0;
      g_playstate = kPlayStopped;
    }
  }
  if (g_playstate != kPlayStopped) {
    TimerStartPlayLoop(g_playstate == kPlayConverting ? 250 : g_markbon.load() != 0 ? 100 : 1000);
    return;
  }
  // Back in state 0, whoever asked for the stop (the Stop command, a failed output, the
  // log's limits).
  g_playing = 0;
  ShowNowPlayingInList();
  l_unplayable.EndSession();
  // The end of the last song may still be playing: it plays out (Stop cuts it short).
  svOutputFinish();
  // The player's file output: its summary (none after a warning, Stop or Quit).
  ConversionSessionEnded(g_outputwarned || g_sndabortwait != 0);
  if (g_quitafter != 0) {
    svShutdown();  // destroys the main window: nothing is left to show
    return;
  }
  SetStatus("Stopped");
  g_request = 0;
  ControlsIdle();
}

// One step, never inside another. When the step has stopped a song and the session goes
// on, or a wake-up came during it, the player is woken again at once.
void RunStep() {
  // A step woken early makes the pending tick stale: the step arms the timer again
  // while the player runs, and a stale tick must not start the player once it stopped.
  TimerStopPlayLoop();
  g_instep = true;
  g_songstopped = false;
  TimerStep();
  g_instep = false;
  const bool goon = g_songstopped && g_playstate >= kPlayStarting && g_playstate < kPlayPlaying;
  if ((goon || g_wakepending) && g_playstate != kPlayStopped) PostToGui(&WakePlayer);
  g_wakepending = false;
}

// The wake-up of the player, posted to the GUI thread by a play thread that has ended
// and by a step that has stopped a song: the step runs now instead of at the next tick.
void WakePlayer() {
  if (g_playstate == kPlayStopped) return;
  if (g_instep) {
    g_wakepending = true;
    return;
  }
  RunStep();
}

}  // namespace

void WakePlayerSoon() { PostToGui(&WakePlayer); }

void OnTimerPlay() {
  // A step waits for the play thread with the toolkit running; a play timer armed
  // meanwhile (Play pressed right after Stop) must not run a step inside the step.
  if (g_instep) {
    TimerStartPlayLoop(100);
    return;
  }
  RunStep();
}
