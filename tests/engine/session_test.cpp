// Whole play sessions, headless: the play timer driven by hand, WAV songs played into
// the fake sound device or written by the file writers, in every buffer mode and play
// mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cd/cd_drives.h"
#include "decoders/decoder_table.h"
#include "engine/controls_busy.h"
#include "core/song_types.h"
#include "engine/list_commands.h"
#include "engine_fixture.h"
#include "output/file_output.h"
#include "output/output_buffers.h"
#include "songlist/catalog.h"
#include "support/file_size_limit.h"

namespace fs = std::filesystem;
using namespace engine_test;

namespace {

class PlaySession : public EngineTest {
 protected:
  // Stops the session once count songs have started.
  static std::function<void(Session&)> StopAfter(std::size_t count) {
    return [count](Session& s) {
      if (s.started.size() >= count && g_stopall == 0) StopCommand();
    };
  }

  // What the device must have played of songs, in order: each song's samples (the
  // last block of a song goes out with its true length).
  static std::vector<uint8_t> DeviceStreamOf(const std::vector<std::string>& songs,
                                             const std::vector<int>& order) {
    std::vector<uint8_t> out;
    for (int i : order) {
      std::vector<unsigned char> file = ReadFile(songs[i]);
      out.insert(out.end(), file.begin() + 44, file.end());
    }
    return out;
  }

  // A device that plays one block every ms milliseconds on a thread of its own, as a
  // real one would, while the object lives. With a gate it plays a block only when
  // gate() holds.
  class SlowDevice {
   public:
    explicit SlowDevice(FakeSoundDevice& d, int ms = 1, std::function<bool()> gate = {})
        : thread_([this, &d, ms, gate] {
            while (!done_) {
              if (!gate || gate()) d.CompleteOne();
              std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            }
          }) {}
    ~SlowDevice() {
      done_ = true;
      thread_.join();
    }

   private:
    std::atomic<bool> done_{false};
    std::thread thread_;
  };

  // A gate for SlowDevice: one block per step of the engine (steps counts them) while
  // the song is decoded, so that the engine looks at every block however the machine is
  // loaded; freely once the song's thread has ended, so that the queue plays out.
  static std::function<bool()> OneBlockPerStep(const std::atomic<int>& steps) {
    auto played = std::make_shared<int>(0);
    return [&steps, played] {
      if ((g_state.stop.load() & kStopThreadEnded) == 0 && steps.load() <= *played) return false;
      ++*played;
      return true;
    };
  }

  // A song longer than the block pool: its play thread cannot end before the device
  // has played some of it.
  static constexpr std::size_t kBlocksOfTheSong = kSndBlockCount + 4;
  static constexpr int64_t kLongerThanThePool = kBlocksOfTheSong * kSndBlockFrames;

  // Plays blocks of the song that has started until its play thread has ended: only the
  // song's queued sound is left then. A block is played only while the pool is full (the
  // thread waits for one), so the thread's last blocks stay queued however long it takes
  // from handing them over to ending.
  void PlayUntilTheThreadEnds() {
    while ((g_state.stop.load() & kStopThreadEnded) == 0) {
      if (device_.queued() == kSndBlockCount - 1) device_.CompleteOne();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  int TitlesWith(const std::string& text) const {
    int n = 0;
    for (const headless::Call& c : headless::CallsNamed("WindowSetTitle"))
      n += c.text.find(text) != std::string::npos;
    return n;
  }

  std::vector<int> StreamSongs() {
    std::vector<uint8_t> stream = device_.stream();
    return SongsInStream(stream.data(), stream.size());
  }
};

const char kAllPlayed[] =
    "All songs in the list have played\n\nTo play the list again, either :\n\n- Zero List from "
    "the Tools menu, or\n\n- Set the LoopList checkbox.";

}  // namespace

// A group of three songs plays in order into the sound device, bit-exact, and marks
// them played; the next fill finds nothing left, tells the user and stops.
TEST_F(PlaySession, GroupOfThreePlaysInOrderAndMarksThem) {
  std::vector<std::string> songs = MakeSongs(3, 9000);
  UseList(songs);
  bool busy = true;
  Session s = Play([&](Session&) {
    if (g_playstate != kPlayStopped) busy = busy && !headless::ControlEnabled(WINDOWMAIN, ID_PLAY);
  });
  ASSERT_TRUE(s.finished);
  EXPECT_EQ(s.started, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(s.groups, (std::vector<int>{3, 3, 3}));
  EXPECT_EQ(device_.stream(), DeviceStreamOf(songs, {0, 1, 2}));
  EXPECT_EQ(l_songrec, (std::vector<uint16_t>{1, 1, 1}));
  EXPECT_EQ(g_nplayed, 3);
  EXPECT_EQ(SavedMarks(), (std::vector<uint16_t>{1, 1, 1}));
  EXPECT_EQ(NewWarnings(), std::vector<std::string>{kAllPlayed});
  // While playing, Play was disabled; stopped, it is enabled again.
  EXPECT_TRUE(busy);
  EXPECT_TRUE(headless::ControlEnabled(WINDOWMAIN, ID_PLAY));
  EXPECT_EQ(headless::WindowTitle(WINDOWMAIN), "Sonivar test  Stopped");
  EXPECT_EQ(g_playing, 0);
  EXPECT_EQ(g_request, 0);
  EXPECT_EQ(g_state.thread, nullptr);
}

// With "Loop List" the marks are cleared when all have played, and the list starts
// again at its first song.
TEST_F(PlaySession, LoopListStartsAgainAtTheFirstSong) {
  UseList(MakeSongs(2));
  g_sets.looplist = 1;
  int playedatrestart = -1;
  Session s = Play([&](Session& s) {
    if (s.started.size() == 3 && playedatrestart < 0) playedatrestart = g_nplayed;
    StopAfter(5)(s);
  });
  ASSERT_TRUE(s.finished);
  EXPECT_EQ(s.started, (std::vector<int>{0, 1, 0, 1, 0}));
  EXPECT_EQ(playedatrestart, 1);  // cleared, then the first song of the new pass
  EXPECT_TRUE(NewWarnings().empty());
}

// "Random" without "Repeat Played" plays every song once before any repeats, and a
// song loaded in a group is not drawn again for it. Songs of 6 MB make groups of two
// in the 16 MB song memory.
TEST_F(PlaySession, RandomPlaysEverySongOnceBeforeRepeating) {
  UseList(MakeSongs(5, 6 * 1048576 / 4));
  g_sets.random = 1;
  g_sets.looplist = 1;
  std::srand(2024);
  Session s = Play(StopAfter(10));
  ASSERT_TRUE(s.finished);
  ASSERT_GE(s.started.size(), 10u);
  for (int pass = 0; pass < 2; ++pass) {
    std::set<int> songs(s.started.begin() + 5 * pass, s.started.begin() + 5 * pass + 5);
    EXPECT_EQ(songs.size(), 5u) << "pass " << pass;
  }
  for (int n : s.groups) EXPECT_LE(n, 2);
}

TEST_F(PlaySession, SinglePlayStopsAfterOneSong) {
  UseList(MakeSongs(3));
  g_sets.singleplay = 1;
  Session s = Play();
  ASSERT_TRUE(s.finished);
  EXPECT_EQ(s.started, std::vector<int>{0});
  EXPECT_EQ(StreamSongs(), std::vector<int>{0});
  EXPECT_EQ(g_nplayed, 1);
  EXPECT_EQ(SavedMarks(), (std::vector<uint16_t>{1, 0, 0}));
  EXPECT_TRUE(NewWarnings().empty());
}

// "Loop Loaded" replays the loaded group, with no new fill, until Stop.
TEST_F(PlaySession, LoopLoadedReplaysTheGroupWithoutAFill) {
  UseList(MakeSongs(2));
  g_sets.looploaded = 1;
  Session s = Play(StopAfter(5));
  ASSERT_TRUE(s.finished);
  EXPECT_EQ(s.started, (std::vector<int>{0, 1, 0, 1, 0}));
  // The last song was stopped as it started: it may have played nothing.
  std::vector<int> streamed = StreamSongs();
  ASSERT_GE(streamed.size(), 4u);
  EXPECT_EQ(std::vector<int>(streamed.begin(), streamed.begin() + 4), (std::vector<int>{0, 1, 0, 1}));
  EXPECT_EQ(TitlesWith("loading memory..."), 1);
}

// Stop while the last song's queued sound plays out ends the play-out at once: the
// device is emptied without playing it, and the play-out wait did not run into its
// time limit.
TEST_F(PlaySession, StopDuringThePlayOutOfTheLastSongEndsItAtOnce) {
  UseList(MakeSongs(1, kLongerThanThePool));
  device_.autocomplete = false;
  bool posted = false;
  Session s = Play([&](Session& s) {
    if (posted || s.started.empty()) return;
    // Only the queued sound is left: Stop comes while the engine lets it play out.
    PlayUntilTheThreadEnds();
    PostToGui([] { StopCommand(); });
    posted = true;
  });
  ASSERT_TRUE(posted);
  ASSERT_TRUE(s.finished);
  EXPECT_EQ(s.started, std::vector<int>{0});
  EXPECT_LT(device_.played().size(), kBlocksOfTheSong);
  EXPECT_GE(device_.discarded(), 1);
  EXPECT_EQ(LogText().find("play-out"), std::string::npos) << LogText();
  EXPECT_TRUE(NewWarnings().empty());
}

// Previous pressed while stopped plays a song of the group kept from the session
// before: the song it names is played, marked and made the current song. After Stop in
// the middle of a group, and after Single Play has stopped the player.
TEST_F(PlaySession, PreviousWhileStoppedPlaysASongOfTheKeptGroup) {
  struct Case {
    const char* what;
    int singleplay;
    std::size_t startedbefore;  // songs started before the player stops
    int previous;               // the song Previous plays
    bool zeromarks;             // Zero List before Previous: the song must be marked again
  };
  const Case cases[] = {
      {"Stop during the second song: the first one again", 0, 2, 0, true},
      // A new fill would take the next unplayed song, 1.
      {"Single Play stopped after the first song: that song again", 1, 1, 0, false},
  };
  std::vector<std::string> songs = MakeSongs(3, 20 * 6912);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseList(songs, std::string("prev") + std::to_string(c.singleplay));
    g_sets.singleplay = c.singleplay;
    device_.autocomplete = false;
    Session s;
    {
      SlowDevice slow(device_);
      s = Play(StopAfter(c.singleplay != 0 ? 100 : c.startedbefore));
    }
    ASSERT_TRUE(s.finished);
    ASSERT_EQ(s.started.size(), c.startedbefore);
    ASSERT_EQ(g_nloaded, 3);  // the group is still there
    if (c.zeromarks) OnMenuZeroList();
    OnButtonPrevious();
    ASSERT_EQ(headless::TakeTimer(TIMER_PLAYCLICK), 100);
    device_.autocomplete = true;
    g_sets.singleplay = 1;
    s = Play();
    ASSERT_TRUE(s.finished);
    EXPECT_EQ(s.started, std::vector<int>{c.previous});
    EXPECT_EQ(g_cursong, c.previous);
    std::vector<uint16_t> marks(3, 0);
    marks[static_cast<std::size_t>(c.previous)] = 1;
    EXPECT_EQ(l_songrec, marks);
    EXPECT_EQ(g_nplayed, 1);
  }
}

// Quit while Make Catalog runs ends the catalog; the shutdown follows once the catalog
// has closed its files, and nothing of the catalog comes after it.
TEST_F(PlaySession, QuitDuringMakeCatalogShutsDownAfterTheCatalog) {
  UseList(MakeSongs(3));
  bool shutdownatquit = true;
  PostToGui([&] {
    DoQuit();
    shutdownatquit = svShutdownDone();
  });
  OnMenuMakeCatalog();
  EXPECT_FALSE(shutdownatquit);
  EXPECT_TRUE(svShutdownDone());
  EXPECT_EQ(g_catalogrunning, 0);
  std::vector<headless::Call> calls = headless::Calls();
  auto destroyed = std::find_if(calls.begin(), calls.end(), [](const headless::Call& c) {
    return c.name == "WindowDestroy" && c.window == WINDOWMAIN;
  });
  ASSERT_NE(destroyed, calls.end());
  for (auto c = destroyed; c != calls.end(); ++c) EXPECT_NE(c->name, "WindowSetTitle") << c->text;
  std::string cancelled;
  for (auto c = calls.begin(); c != destroyed; ++c)
    if (c->name == "WindowSetTitle") cancelled = c->text;
  EXPECT_EQ(cancelled, "test  Catalog cancelled");
}

// Stop between two songs of a group: the next song is not started, nor marked played.
TEST_F(PlaySession, StopBetweenSongsStartsNoOtherSong) {
  UseList(MakeSongs(3));
  Session s = Play([](Session& s) {
    if (s.started.size() == 1 && g_playstate == kPlayStartSong && g_stopall == 0) StopCommand();
  });
  ASSERT_TRUE(s.finished);
  EXPECT_EQ(s.started, std::vector<int>{0});
  EXPECT_EQ(l_songrec, (std::vector<uint16_t>{1, 0, 0}));
  EXPECT_EQ(StreamSongs(), std::vector<int>{0});
}

// The end of a play thread wakes the player at once: the next song starts from the
// posted wake-ups alone, without the play timer.
TEST_F(PlaySession, TheThreadsEndStartsTheNextSongWithoutTheTimer) {
  // Songs longer than the block pool on a device that plays only when the test says:
  // the first song cannot end before the test has looked.
  UseList(MakeSongs(2, kLongerThanThePool));
  device_.autocomplete = false;
  PlayCommand();
  for (int step = 0; step < 100 && g_state.thread == nullptr; ++step) {
    headless::TakeTimer(TIMER_PLAYLOOP);
    OnTimerPlay();
  }
  ASSERT_NE(g_state.thread, nullptr);
  ASSERT_EQ(g_cursong, 0);
  // From here on the test never runs the timer: only what the program posts runs.
  for (int round = 0; round < 5000 && g_cursong != 1; ++round) {
    device_.CompleteOne();
    headless::RunPosted();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(g_cursong, 1);
  EXPECT_EQ(g_playstate, kPlayPlaying);
  SlowDevice slow(device_);
  Session s = Run();  // the rest as usual
  ASSERT_TRUE(s.finished);
  EXPECT_EQ(StreamSongs(), (std::vector<int>{0, 1}));
}

// A Stop carried out by a wake-up leaves no stale tick of the play timer behind that
// would start the player again.
TEST_F(PlaySession, StopByAWakeUpLeavesNoTickToStartAgain) {
  UseList(MakeSongs(1, kLongerThanThePool));
  g_sets.looplist = 1;
  PlayCommand();
  for (int step = 0; step < 100 && g_state.thread == nullptr; ++step) {
    headless::TakeTimer(TIMER_PLAYLOOP);
    OnTimerPlay();
  }
  ASSERT_NE(g_state.thread, nullptr);
  StopCommand();
  for (int round = 0; round < 5000 && g_playstate != kPlayStopped; ++round) {
    headless::RunPosted();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(g_playstate, kPlayStopped);
  EXPECT_EQ(headless::TimerArmed(TIMER_PLAYLOOP), -1);
}

// Songs of a group follow each other in the device queue: the next song's first block
// is queued while the last blocks of the song before are still queued, nothing of the
// first song is thrown away, and the device is neither reset nor reopened between them.
TEST_F(PlaySession, NextSongIsQueuedBehindTheEndOfTheSongBefore) {
  std::vector<std::string> songs = MakeSongs(2, 3 * kSndBlockFrames + 100);
  UseList(songs);
  device_.autocomplete = false;
  int queuedatsecond = -1;
  std::optional<SlowDevice> slow;
  Session s = Play([&](Session& s) {
    if (s.started.size() != 2 || slow) return;
    queuedatsecond = device_.queued();
    slow.emplace(device_);
  });
  slow.reset();
  ASSERT_TRUE(s.finished);
  EXPECT_EQ(s.started, (std::vector<int>{0, 1}));
  EXPECT_GE(queuedatsecond, 4) << "the first song's blocks were still queued";
  EXPECT_EQ(device_.played().size(), 8u);
  EXPECT_EQ(device_.stream(), DeviceStreamOf(songs, {0, 1}));
  EXPECT_EQ(device_.discarded(), 0);
  EXPECT_EQ(device_.opens(), 1);
}

// Stop while the last block of a song plays, the next song already queued behind it:
// nothing of the next song sounds.
TEST_F(PlaySession, StopAtTheLastBlockOfASongPlaysNothingOfTheNext) {
  std::vector<std::string> songs = MakeSongs(2, 3 * kSndBlockFrames + 100);
  UseList(songs);
  device_.autocomplete = false;
  bool stopped = false;
  Session s = Play([&](Session& s) {
    if (s.started.size() != 2 || stopped) return;
    // The first song's four blocks but its last have played.
    for (int i = 0; i < 3; ++i) device_.CompleteOne();
    StopCommand();
    stopped = true;
    while (device_.CompleteOne()) {
    }
  });
  ASSERT_TRUE(stopped);
  ASSERT_TRUE(s.finished);
  EXPECT_EQ(StreamSongs(), std::vector<int>{0});
  EXPECT_EQ(device_.played().size(), 3u);
}

// The play timer firing while a step waits for the play thread (Play pressed right after
// Stop) runs no step inside the step; it is armed again for later.
TEST_F(PlaySession, PlayTimerDuringAWaitRunsNoNestedStep) {
  UseList(MakeSongs(1, kLongerThanThePool));
  device_.autocomplete = false;
  bool posted = false;
  int32_t statebefore = -1, stateafter = -1;
  int armed = -1;
  Session s = Play([&](Session& s) {
    if (posted || s.started.empty()) return;
    PlayUntilTheThreadEnds();
    PostToGui([&] {
      StopCommand();
      statebefore = g_playstate;
      OnTimerPlay();
      stateafter = g_playstate;
      armed = headless::TimerArmed(TIMER_PLAYLOOP);
    });
    posted = true;
  });
  ASSERT_TRUE(s.finished);
  // The outer step is ending the song or its group (the song's sound plays on meanwhile).
  EXPECT_TRUE(statebefore == kPlayStartSong || statebefore == kPlayLoadGroup) << statebefore;
  EXPECT_EQ(stateafter, statebefore);
  EXPECT_EQ(armed, 100);
  EXPECT_EQ(s.started, std::vector<int>{0});
}

// Stop in the middle of a group: the song is cut, the session ends, and the marks of
// the songs started so far are in the settings file.
TEST_F(PlaySession, StopMidGroupKeepsTheMarksSoFar) {
  UseList(MakeSongs(3, 20 * 6912));
  device_.autocomplete = false;
  SlowDevice slow(device_);
  Session s = Play(StopAfter(2));
  ASSERT_TRUE(s.finished);
  EXPECT_EQ(s.started, (std::vector<int>{0, 1}));
  EXPECT_EQ(SavedMarks(), (std::vector<uint16_t>{1, 1, 0}));
  std::vector<int> streamed = StreamSongs();
  ASSERT_FALSE(streamed.empty());
  EXPECT_EQ(streamed.front(), 0);
  EXPECT_EQ(std::count(streamed.begin(), streamed.end(), 2), 0);
  EXPECT_EQ(g_state.thread, nullptr);
}

// Songs of 5 MB in a 16 MB song memory: three to a group, the fourth opens the next
// one, and the settings file holds the marks after each group. Written by the WAV file
// writer, each song whole.
TEST_F(PlaySession, GroupsOfWhatFitsThroughTheWavWriter) {
  std::vector<std::string> songs = MakeSongs(4, 5 * 1048576 / 4);
  UseList(songs);
  fs::create_directories(Home("out"));
  g_sets.output = kOutputWav;
  g_conversion.jobs = 1;  // the player writes the files, one song at a time
  std::snprintf(g_sets.outputs[kOutputSlotOfType[kOutputWav]].folder, kRecordPathSize, "%s",
                Home("out").c_str());
  std::vector<uint16_t> marksatsecondgroup;
  bool fourthplaying = false;  // the fourth song still played when its start was seen
  Session s = Play([&](Session& s) {
    if (s.started.size() == 4 && marksatsecondgroup.empty()) {
      marksatsecondgroup = SavedMarks();
      fourthplaying = g_playstate == kPlayPlaying;
    }
  });
  ASSERT_TRUE(s.finished);
  EXPECT_EQ(s.started, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(s.groups, (std::vector<int>{3, 3, 3, 1}));
  // The first group's marks were saved as it ended. A fourth song written whole within
  // the step that started it (a busy machine can hold the engine that long) has ended
  // its group too, and its mark is saved with it.
  EXPECT_EQ(marksatsecondgroup,
            (std::vector<uint16_t>{1, 1, 1, fourthplaying ? uint16_t{0} : uint16_t{1}}));
  EXPECT_EQ(SavedMarks(), (std::vector<uint16_t>{1, 1, 1, 1}));
  EXPECT_TRUE(device_.played().empty());
  std::vector<fs::path> written;
  for (const auto& e : fs::directory_iterator(Home("out"))) written.push_back(e.path());
  std::sort(written.begin(), written.end());
  ASSERT_EQ(written.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    std::vector<unsigned char> in = ReadFile(songs[i]), out = ReadFile(written[i]);
    ASSERT_GE(out.size(), in.size() - 44) << written[i];
    EXPECT_TRUE(std::equal(in.begin() + 44, in.end(), out.end() - (in.size() - 44)))
        << written[i];
  }
}

// The output disk is full: the first song's file cannot be written. It is removed, the
// song is not marked played, and the conversion ends with a warning naming the file.
TEST_F(PlaySession, FullOutputDiskEndsTheConversionWithAWarning) {
  UseList(MakeSongs(3, 5 * 6912));
  fs::create_directories(Home("out"));
  g_sets.output = kOutputWav;
  g_conversion.jobs = 1;  // the player writes the files, one song at a time
  std::snprintf(g_sets.outputs[kOutputSlotOfType[kOutputWav]].folder, kRecordPathSize, "%s",
                Home("out").c_str());
  Session s;
  {
    FileSizeLimit full(16384);
    s = Play([](Session&) {});
  }
  ASSERT_TRUE(s.finished);
  EXPECT_EQ(s.started, (std::vector<int>{0}));
  EXPECT_EQ(SavedMarks(), (std::vector<uint16_t>{0, 0, 0}));
  EXPECT_TRUE(fs::is_empty(Home("out")));
  ASSERT_FALSE(NewWarnings().empty());
  EXPECT_EQ(NewWarnings().back(), "The output file could not be written:\n\n'" + Home("out/song0.wav.wav") +
                                      "'\n\nFile too large");
}

// The A-B marks: playing jumps to the start mark and ends at the end mark.
TEST_F(PlaySession, MarksBoundWhatIsPlayed) {
  UseList(MakeSongs(1, 20 * kRate));
  device_.autocomplete = false;
  g_markaon = 1;
  g_marka = 5000;
  g_markbon = 1;
  g_markb = 7000;
  Session s;
  {
    std::atomic<int> steps{0};
    SlowDevice slow(device_, 1, OneBlockPerStep(steps));
    s = Play([&](Session&) { ++steps; });
  }
  ASSERT_TRUE(s.finished);
  std::vector<uint8_t> stream = device_.stream();
  int64_t before = 0;  // frames from before the start mark
  int latest = 0;
  std::set<int> slots;  // 10 ms slots of the song that were played
  for (std::size_t i = 0; i + 3 < stream.size(); i += 4) {
    int t = TimeOfSample(static_cast<int16_t>(stream[i + 2] | stream[i + 3] << 8));
    before += t < 5000;
    latest = std::max(latest, t);
    slots.insert(t / 10);
  }
  // Only what the play thread decoded before it saw the seek comes from before the mark:
  // about the blocks it could queue.
  EXPECT_LE(before, (kSndBlockCount + 2) * kSndBlockFrames);
  for (int t = 5000; t < 7000; t += 10) ASSERT_TRUE(slots.count(t / 10)) << t;
  // Past the end mark only what was decoded ahead of the position the engine saw (at
  // most a block past the mark): about the blocks it could queue.
  EXPECT_GE(latest, 7000);
  EXPECT_LE(latest, 7000 + (kSndBlockCount + 3) * kSndBlockFrames * 1000 / kRate);
}

// Each file writer gets its song, one file per song.
TEST_F(PlaySession, EveryFileWriterWritesTheSong) {
  struct Case {
    int output;
    const char* extension;
    std::uintmax_t least;  // the smallest size the file can have
  };
  const int64_t frames = 30000;
  const Case cases[] = {{kOutputOgg, ".ogg", 1000},
                        {kOutputFlac, ".flac", 1000},
                        {kOutputWav, ".wav", frames * 4 + 44},
                        {kOutputAif, ".aif", frames * 4 + 54}};
  std::vector<std::string> songs = MakeSongs(2, frames);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    UseList(songs, std::string("list") + c.extension);  // a list of its own: marks unplayed
    std::string folder = Home(std::string("out") + c.extension);
    fs::create_directories(folder);
    g_sets.output = c.output;
    std::snprintf(g_sets.outputs[kOutputSlotOfType[c.output]].folder, kRecordPathSize, "%s",
                  folder.c_str());
    g_conversion.jobs = 1;  // the player writes the files, one song at a time
    Session s = Play();
    ASSERT_TRUE(s.finished);
    EXPECT_EQ(s.started, (std::vector<int>{0, 1}));
    int files = 0;
    for (const auto& e : fs::directory_iterator(folder)) {
      ++files;
      EXPECT_EQ(e.path().extension(), c.extension);
      EXPECT_GE(fs::file_size(e.path()), c.least) << e.path();
    }
    EXPECT_EQ(files, 2);
  }
}

// Direct mode holds one song per group and, with "Repeat Played" on and "Random" off,
// goes on after the previous song instead of starting at the top again.
TEST_F(PlaySession, DirectModeGoesOnAfterThePreviousSong) {
  UseList(MakeSongs(3));
  g_sets.buffermode = kBufferDirect;
  g_sets.repeatplayed = 1;
  Session s = Play();
  ASSERT_TRUE(s.finished);
  EXPECT_EQ(s.started, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(s.groups, (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(StreamSongs(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(NewWarnings(), std::vector<std::string>{kAllPlayed});
}

// Virtual-disk mode without a usable folder asks for one once; cancelled, the player
// does not start. Given one, the songs are copied there and played from the list.
TEST_F(PlaySession, VirtualDiskAsksForAFolderThenPlays) {
  std::vector<std::string> songs = MakeSongs(2);
  UseList(songs);
  g_sets.buffermode = kBufferVirtualDisk;
  headless::ScriptDirDialog(std::nullopt);
  Session s = Play();
  ASSERT_TRUE(s.finished);
  EXPECT_TRUE(s.started.empty());
  EXPECT_EQ(headless::CallsNamed("DirDialog").size(), 1u);

  fs::create_directories(Home("ram"));
  headless::ScriptDirDialog(Home("ram"));
  bool copied = false;
  s = Play([&](Session& s) {
    if (s.started.size() == 1) copied = fs::exists(Home("ram/svvdisktmp1/song1.wav"));
  });
  ASSERT_TRUE(s.finished);
  EXPECT_EQ(s.started, (std::vector<int>{0, 1}));
  EXPECT_EQ(StreamSongs(), (std::vector<int>{0, 1}));
  EXPECT_TRUE(copied);
  EXPECT_EQ(TitlesWith("loading Virtual Disk..."), 1);
}

// A song that cannot start ends its group; the next group is filled and plays on.
TEST_F(PlaySession, SongThatCannotStartEndsItsGroup) {
  std::vector<std::string> songs = MakeSongs(3);
  // Not a WAV file, though named like one: the play thread logs and ends at once.
  std::ofstream(songs[1], std::ios::binary | std::ios::trunc) << "not a wav";
  UseList(songs);
  Session s = Play();
  ASSERT_TRUE(s.finished);
  EXPECT_EQ(s.started, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(StreamSongs(), (std::vector<int>{0, 2}));
}

// The position slider and the time follow the song; the end-mark time shows the
// song's length (the end mark follows the song while it is off).
TEST_F(PlaySession, DisplaysFollowTheSong) {
  UseList(MakeSongs(1, 3 * kRate));
  device_.autocomplete = false;
  Session s;
  {
    // One block per step of the engine while the song is decoded, so that however the
    // machine is loaded the engine looks while the song plays; freely once its thread
    // has ended, so that the queue plays out.
    std::atomic<int> steps{0};
    SlowDevice slow(device_, 1, OneBlockPerStep(steps));
    s = Play([&](Session&) { ++steps; });
  }
  ASSERT_TRUE(s.finished);
  std::vector<int> positions;
  for (const headless::Call& c : headless::CallsNamed("HSliderSetValue"))
    if (c.id == ID_POSITION) positions.push_back(c.value);
  ASSERT_FALSE(positions.empty());
  EXPECT_EQ(positions.front(), 0);
  EXPECT_TRUE(std::any_of(positions.begin(), positions.end(),
                          [](int v) { return v > 0 && v < 1000; }));
  EXPECT_LE(*std::max_element(positions.begin(), positions.end()), 1000);
  EXPECT_EQ(headless::ControlText(WINDOWMAIN, ID_MARKBTEXT), "00:00:03.0");
  EXPECT_EQ(headless::ControlText(WINDOWMAIN, ID_MARKATEXT), "00:00:00.0");
}

// A song larger than the song memory (1 MB here) plays from its own file, bit-exact,
// within its group; the songs that fit play from the memory. Each such song is logged
// once, and no box interrupts the session.
TEST_F(PlaySession, SongsLargerThanTheMemoryPlayFromTheirFiles) {
  struct Case {
    const char* what;
    std::vector<bool> large;  // per song: larger than the song memory
  };
  const Case cases[] = {
      {"first", {true, false, false}},
      {"middle", {false, true, false}},
      {"every", {true, true, true}},
  };
  constexpr int64_t kLargeFrames = 300000;  // 1.2 MB of sound
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> songs;
    for (std::size_t i = 0; i < c.large.size(); ++i) {
      songs.push_back(Home(std::string(c.what) + std::to_string(i) + ".wav"));
      WriteWav(songs.back(), c.large[i] ? kLargeFrames : 4000, static_cast<int>(i));
    }
    UseList(songs, "large" + std::to_string(n++));
    g_sets.buffersize = 1;
    svLogClear();
    const std::size_t warnings = NewWarnings().size();
    const std::size_t streamed = device_.stream().size();
    std::vector<bool> fromfile;
    std::vector<std::size_t> inmemory;  // bytes of the song in memory at each start
    Session s = Play([&](Session& s) {
      if (s.started.size() == fromfile.size()) return;
      fromfile.push_back(g_state.fromfile != 0);
      inmemory.push_back(g_state.memory.size());
    });
    ASSERT_TRUE(s.finished);
    EXPECT_EQ(s.started, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(s.groups, (std::vector<int>{3, 3, 3}));
    EXPECT_EQ(fromfile, c.large);
    for (std::size_t i = 0; i < inmemory.size(); ++i)
      EXPECT_EQ(inmemory[i], c.large[i] ? 0 : fs::file_size(songs[i])) << i;
    std::vector<uint8_t> stream = device_.stream();
    stream.erase(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(streamed));
    EXPECT_EQ(stream, DeviceStreamOf(songs, {0, 1, 2}));
    const std::string log = LogText();
    for (std::size_t i = 0; i < songs.size(); ++i)
      EXPECT_EQ(Count(log, "FillSongBuffer '" + songs[i] + "' ("), c.large[i] ? 1 : 0) << log;
    const std::vector<std::string> all = NewWarnings();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(warnings), all.end()),
              std::vector<std::string>{kAllPlayed});
  }
}

// Without a sound device that opens, the first song's failure stops the list: one box
// gives the device's reason, no other song is tried, and the song is not marked played.
// Once the device opens again the list plays from its first song.
TEST_F(PlaySession, NoSoundDeviceStopsTheListWithOneMessage) {
  UseList(MakeSongs(5));
  g_sets.logflags = 4;  // the error-burst limit on, as the factory settings have it
  g_sets.logburstcount = 100;
  g_sets.logburstseconds = 3;
  device_.failopen = 3;
  device_.failtext = "ALSA: Couldn't open audio device: No such file or directory";
  Session s = Play();
  ASSERT_TRUE(s.finished);
  EXPECT_EQ(device_.attempts(), 1);
  EXPECT_EQ(s.started, std::vector<int>{0});
  EXPECT_EQ(NewWarnings(), std::vector<std::string>{
                               "No sound device could be opened:\n\nALSA: Couldn't open audio "
                               "device: No such file or directory\n\nThe player has stopped."});
  EXPECT_EQ(SavedMarks(), (std::vector<uint16_t>{0, 0, 0, 0, 0}));
  EXPECT_EQ(g_playing, 0);
  EXPECT_EQ(g_state.thread, nullptr);
  EXPECT_TRUE(headless::ControlEnabled(WINDOWMAIN, ID_PLAY));

  // Each session that meets the failure says so once; a device without a reason says
  // only what failed.
  device_.failtext.clear();
  s = Play();
  ASSERT_TRUE(s.finished);
  EXPECT_EQ(device_.attempts(), 2);
  ASSERT_EQ(NewWarnings().size(), 2u);
  EXPECT_EQ(NewWarnings().back(), "No sound device could be opened.\n\nThe player has stopped.");

  device_.failopen = 0;
  s = Play();
  ASSERT_TRUE(s.finished);
  EXPECT_EQ(s.started, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(StreamSongs(), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(NewWarnings().back(), kAllPlayed);
}

// File output never opens the device: a device that cannot open changes nothing there.
TEST_F(PlaySession, FileOutputPlaysOnWithoutASoundDevice) {
  UseList(MakeSongs(5));
  fs::create_directories(Home("out"));
  g_sets.output = kOutputWav;
  std::snprintf(g_sets.outputs[kOutputSlotOfType[kOutputWav]].folder, kRecordPathSize, "%s",
                Home("out").c_str());
  device_.failopen = 3;
  g_conversion.jobs = 1;  // the player writes the files, one song at a time
  Session s = Play();
  ASSERT_TRUE(s.finished);
  EXPECT_EQ(s.started, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(device_.attempts(), 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(Home("out")), fs::directory_iterator()), 5);
  // The conversion's summary, not the end-of-list box, ends it.
  EXPECT_TRUE(NewWarnings().empty());
}
