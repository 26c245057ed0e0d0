// Shared pieces of the engine tests: a started program in a fresh home folder with the
// headless screen and the fake sound device, songs written as WAV files whose samples
// tell which song and which moment of it they came from, song lists, and a driver that
// runs the play timer by hand.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/list_commands.h"
#include "engine/list_views.h"
#include "platform/app_paths.h"
#include "engine/play_loop.h"
#include "core/player_state.h"
#include "engine/song_buffer.h"
#include "engine/startup.h"
#include "engine/transport.h"
#include "output/fake_sound_device.h"
#include "output/sound_channel.h"
#include "platform/locks.h"
#include "platform/log.h"
#include "support/headless_access.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "settings/convert_settings.h"
#include "settings/settings_files.h"
#include "settings/settings_record.h"
#include "songlist/open_list.h"
#include "support/temp_home.h"

namespace engine_test {

inline constexpr int kRate = 44100;

// The left sample of frame f of song id: the song's number in the thousands, so the
// sound tells which song it came from; never 0 (the device's silence).
inline int16_t SongSample(int id, int64_t f) {
  return static_cast<int16_t>(id * 1000 + f % 500 + 1);
}
// The right sample of frame f: the frame's time in 10 ms steps, negated (never 0).
inline int16_t TimeSample(int64_t f) { return static_cast<int16_t>(-(1 + (f / 441) % 30000)); }
// The time in ms of a right sample made by TimeSample.
inline int TimeOfSample(int16_t right) { return (-right - 1) * 10; }

inline void PutLe(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

// A 16-bit stereo 44100 Hz WAV file of frames frames of song id.
inline void WriteWav(const std::string& path, int64_t frames, int id) {
  const uint32_t data = static_cast<uint32_t>(frames * 4);
  std::string out = "RIFF";
  PutLe(out, 36 + data, 4);
  out += "WAVEfmt ";
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);  // PCM
  PutLe(out, 2, 2);
  PutLe(out, kRate, 4);
  PutLe(out, kRate * 4, 4);
  PutLe(out, 4, 2);
  PutLe(out, 16, 2);
  out += "data";
  PutLe(out, data, 4);
  out.reserve(out.size() + data);
  for (int64_t f = 0; f < frames; ++f) {
    PutLe(out, static_cast<uint16_t>(SongSample(id, f)), 2);
    PutLe(out, static_cast<uint16_t>(TimeSample(f)), 2);
  }
  std::ofstream(path, std::ios::binary) << out;
}

// A file of size bytes (sparse, not written) with a song extension; for the buffer
// tests, which never decode it.
inline void WriteSized(const std::string& path, int64_t size) {
  std::ofstream(path, std::ios::binary).close();
  std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size));
}

inline std::vector<unsigned char> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The song ids found in a stream of 16-bit stereo frames, each run of one song once,
// in order (silence skipped).
inline std::vector<int> SongsInStream(const unsigned char* bytes, std::size_t n) {
  std::vector<int> ids;
  for (std::size_t i = 0; i + 3 < n; i += 4) {
    int16_t left = static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8);
    if (left <= 0) continue;
    int id = (left - 1) / 1000;
    if (ids.empty() || ids.back() != id) ids.push_back(id);
  }
  return ids;
}

// What one play session did, as the driver saw it.
struct Session {
  std::vector<int> started;  // list index of each song started, in order
  std::vector<int> groups;   // g_nloaded when each song started
  bool finished = false;     // the player stopped (false: the driver gave up)
};

// The engine's flags and requests as at program start.
inline void ResetEngine() {
  g_playstate = kPlayStopped;
  g_playing = 0;
  g_paused = 0;
  g_stopall = 0;
  g_skip = 0;
  g_jump = 0;
  g_request = 0;
  g_retrysong = -1;
  g_cursong = -1;
  g_keeploaded = 0;
  g_quitafter = 0;
  g_directback = 0;
  g_directfwd = 0;
  g_seekbusy = 0;
  g_markaon = 0;
  g_marka = 0;
  g_markbon = 0;
  g_markb = 100;
  g_abloop = 0;
  g_nloaded = 0;
  g_curloaded = 0;
  std::fill(std::begin(l_songsindex), std::end(l_songsindex), -1);
  std::fill(std::begin(g_loadedfromfile), std::end(g_loadedfromfile), false);
  g_sndabortwait = 0;
  g_songlistpath[0] = '\0';
}

// The started program with a song list of its own.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    g_argc = 1;
    g_argv = argv_;
    ResetEngine();
    ASSERT_EQ(OnInit_(), 1);
    device_.autocomplete = true;
    svSoundDeviceUse(&device_);
    warningsbefore_ = headless::Warnings().size();
  }

  void TearDown() override {
    if (g_playstate != kPlayStopped) {
      StopCommand();
      Run();
    }
    svStartupResetForTest();
    svSoundDeviceUse(nullptr);
    g_songlistfile.reset();
    ResetEngine();
  }

  std::string Home(const std::string& name) const { return home_ / name; }

  // Songs song0.wav, song1.wav, ... of frames frames each in the home folder.
  std::vector<std::string> MakeSongs(int count, int64_t frames = 4000) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
      paths.push_back(Home("song" + std::to_string(i) + ".wav"));
      WriteWav(paths.back(), frames, i);
    }
    return paths;
  }

  // Writes the list name.svf of the given lines and makes it the current list, with
  // the settings the tests start from.
  void UseList(const std::vector<std::string>& lines, const std::string& name = "test") {
    listpath_ = g_songlistsdir + "/" + name + ".svf";
    std::ofstream out(listpath_);
    for (const std::string& l : lines) out << l << "\n";
    out.close();
    ASSERT_EQ(ChangeSongList(listpath_.c_str()), 0);
    g_sets.looplist = 0;
    g_sets.logflags = 0;  // logging on, no limits
    g_sets.output = 0;
    g_sets.buffermode = kBufferMemory;
    g_sets.buffersize = 16;
    // The sound as it is in the files: equalizer and effects off, full volume, stereo.
    g_sets.eqflags = 0;
    g_sets.effectflags = 0;
    g_sets.volumeleft = g_sets.volumeright = 1000;
    g_sets.stereowidth = 100;
    g_sets.monoflags = 0;
    g_sets.invertright = 0;
    g_savedsets = g_sets;
    g_conversion = ConvertSettings{};
  }

  // The play marks stored at the head of the current list's settings file.
  std::vector<uint16_t> SavedMarks() const {
    std::vector<unsigned char> bytes = ReadFile(g_settingspath);
    std::vector<uint16_t> marks;
    for (int i = 0; i < g_nsongs && 2 * i + 1 < static_cast<int>(bytes.size()); ++i)
      marks.push_back(static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8));
    return marks;
  }

  std::vector<std::string> NewWarnings() const {
    std::vector<std::string> all = headless::Warnings();
    return {all.begin() + static_cast<std::ptrdiff_t>(warningsbefore_), all.end()};
  }

  // The log as it stands, whole.
  static std::string LogText() {
    std::ifstream in(svLogPath());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      ++n;
    return n;
  }

  // The transport commands, as the buttons give them.
  static void PlayCommand() { OnButtonPlay(); }
  static void StopCommand() { OnButtonStop(); }

  // Runs the play timer by hand until the player stops. each is called after every step
  // with the session so far. Gives up after limit steps.
  //
  // A song can start and end within one step; a start is seen in the start-mark time
  // that the engine shows once a song's thread has started (the tests leave the start
  // mark off). At most one song starts per step: g_cursong is the one.
  Session Run(const std::function<void(Session&)>& each = {}, int limit = 20000) {
    Session s;
    std::size_t seen = headless::Calls().size();
    for (int step = 0; step < limit; ++step) {
      if (headless::TakeTimer(TIMER_PLAYLOOP) < 0) {
        s.finished = g_playstate == kPlayStopped;
        return s;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      OnTimerPlay();
      std::vector<headless::Call> calls = headless::Calls();
      for (; seen < calls.size(); ++seen) {
        if (calls[seen].name == "StaticTextSetText" && calls[seen].id == ID_MARKATEXT) {
          s.started.push_back(g_cursong);
          s.groups.push_back(g_nloaded);
        }
      }
      if (each) each(s);
    }
    ADD_FAILURE() << "the player did not stop within " << limit << " steps";
    return s;
  }

  // Waits (bounded) until the names the play thread read of the song just started are
  // shown, or its thread has ended (its end shows them): the thread posts them to the
  // GUI thread, which the driver runs only in the engine's own waits.
  static void WaitForSongNames() {
    for (int i = 0; i < 10000 && g_state.thread != nullptr && !ShowSongNames(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  // Play, then run until the player stops.
  Session Play(const std::function<void(Session&)>& each = {}) {
    PlayCommand();
    return Run(each);
  }

  // Plays songs as the list name in buffer mode mode, title mode 1, with the List window
  // on the player info; started runs once for each song as it starts, once its names
  // are shown. Every song must start and the player stop.
  void PlayShowingNames(const std::vector<std::string>& songs, const std::string& name, int mode,
                        const std::function<void()>& started) {
    UseList(songs, name);
    g_sets.buffermode = mode;
    g_sets.titlemode = 1;
    g_sets.listflags = kListWindowShown | kListViewPlayerInfo;
    if (!WindowExists(WINDOWLIST)) {
      EXPECT_EQ(ListWindowMake(), 0);
    }
    FillListWindow();
    std::size_t seen = 0;
    Session s = Play([&](Session& s) {
      if (s.started.size() == seen) return;
      ++seen;
      WaitForSongNames();
      started();
    });
    EXPECT_TRUE(s.finished);
    EXPECT_EQ(s.started.size(), songs.size());
  }

  TempHome home_;
  FakeSoundDevice device_;
  std::string listpath_;
  std::size_t warningsbefore_ = 0;
  char prog_[16] = "sonivar";
  char* argv_[2] = {prog_, nullptr};
};

}  // namespace engine_test
