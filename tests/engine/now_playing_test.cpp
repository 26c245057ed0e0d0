// The song playing as the player finds it, headless: its names come from the tag cache
// when that holds the song fresh (its tags then not read at all, unless the gain needs
// them), a song whose tags were read gets its entry stored, its front cover is found on
// its thread, and the List window's panel shows the cover and the names while it plays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/player_state.h"
#include "decoders/song_metadata_reader.h"
#include "engine/list_views.h"
#include "engine/song_tags.h"
#include "engine/transport_windows.h"
#include "engine_fixture.h"
#include "settings/replay_gain_settings.h"
#include "songlist/song_cover.h"
#include "support/headless_access.h"

namespace {

namespace fs = std::filesystem;
using engine_test::EngineTest;

std::string Tagged(const char* name) { return std::string(SV_MEDIA_DIR) + "/replaygain/" + name; }

std::mutex g_readsmutex;
std::map<std::string, int> g_reads;  // tag reads of each song

void CountRead(const char* path) {
  std::lock_guard hold(g_readsmutex);
  ++g_reads[path];
}

// What was shown as each song started.
struct Shown {
  std::string title;  // the main window's
  SongNames names;    // the song record's
  std::string panel;  // the List window's panel text
  std::string cover;  // and its picture
};

class NowPlaying : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ResetSongTagsForTest();
    std::lock_guard hold(g_readsmutex);
    g_reads.clear();
    WatchSongMetadataReads(&CountRead);
  }
  void TearDown() override {
    WatchSongMetadataReads(nullptr);
    g_replaygain = ReplayGainSettings{};
    DoWindowList(0);
    EngineTest::TearDown();
  }

  // Plays songs as a list of their own (each play of a new name plays them all) in buffer
  // mode mode, title mode 1, the List window shown.
  std::vector<Shown> PlayAll(const std::vector<std::string>& songs, int mode) {
    std::vector<Shown> shown;
    PlayShowingNames(songs, "list" + std::to_string(++lists_), mode, [&shown] {
      shown.push_back({headless::WindowTitle(WINDOWMAIN), g_state.names,
                       headless::ControlText(WINDOWLIST, ID_LISTNOWTEXT),
                       headless::ControlText(WINDOWLIST, ID_LISTCOVER)});
    });
    return shown;
  }

  int lists_ = 0;

  static int Reads(const std::string& path) {
    std::lock_guard hold(g_readsmutex);
    return g_reads.count(path) != 0 ? g_reads.at(path) : 0;
  }
  static void ClearReads() {
    std::lock_guard hold(g_readsmutex);
    g_reads.clear();
  }
  // The song's entry as a fill reads it, with other names.
  static TagEntry Renamed(const std::string& path, const char* title) {
    TagEntry e;
    EXPECT_TRUE(ReadTagEntry(path.c_str(), &e));
    e.title = title;
    e.artist = "Cached Artist";
    e.album = "Cached Album";
    return e;
  }
};

TEST_F(NowPlaying, NamesComeFromTheTagCache) {
  const std::string fresh = Tagged("tags.flac");
  const std::string stale = Tagged("tags.mp3");
  const std::string wav = Home("untagged.wav");
  engine_test::WriteWav(wav, 4000, 1);
  const std::vector<std::string> songs = {fresh, stale, wav};
  for (int mode : {kBufferMemory, kBufferDirect}) {
    SCOPED_TRACE(mode == kBufferMemory ? "from the song memory" : "from the files");
    ResetSongTagsForTest();
    SongTagCache().Store(fresh, Renamed(fresh, "Cached Title"));
    TagEntry old = Renamed(stale, "Stale Title");
    old.size += 1;
    SongTagCache().Store(stale, old);
    ClearReads();

    std::vector<Shown> shown = PlayAll(songs, mode);
    ASSERT_EQ(shown.size(), songs.size());
    EXPECT_EQ(shown[0].title, "Cached Artist - Cached Title");
    EXPECT_EQ(shown[0].names.album, "Cached Album");
    EXPECT_EQ(Reads(fresh), 0) << "the cache's names, the tags not read";
    EXPECT_EQ(shown[1].title, "Artist - Tagged Sine") << "a stale entry is not used";
    EXPECT_EQ(shown[2].title, "untagged.wav");
    // Each song read gets the entry a fill would make of it; the fresh one is kept.
    for (const std::string& song : {stale, wav}) {
      EXPECT_EQ(Reads(song), 1) << song;
      TagEntry want, got;
      ASSERT_TRUE(ReadTagEntry(song.c_str(), &want));
      ASSERT_TRUE(SongTagCache().Lookup(song, &got)) << song;
      EXPECT_EQ(got, want) << song;
    }
    TagEntry got;
    ASSERT_TRUE(SongTagCache().Lookup(fresh, &got));
    EXPECT_EQ(got.title, "Cached Title");

    // Played again, no song's tags are read: the names are the same.
    ClearReads();
    const std::vector<Shown> again = PlayAll(songs, mode);
    ASSERT_EQ(again.size(), songs.size());
    for (std::size_t i = 0; i < songs.size(); ++i) {
      EXPECT_EQ(Reads(songs[i]), 0) << songs[i];
      EXPECT_EQ(again[i].title, shown[i].title);
      EXPECT_EQ(again[i].names, shown[i].names);
    }
  }
}

// A gain that depends on the song's tags has them read though the cache holds its
// names; the names are still the cache's.
TEST_F(NowPlaying, TheGainHasTheTagsRead) {
  const std::string song = Tagged("rg.flac");
  SongTagCache().Store(song, Renamed(song, "Cached Title"));
  g_replaygain.mode = kReplayGainTrack;
  ClearReads();
  const std::vector<Shown> shown = PlayAll({song}, kBufferDirect);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(Reads(song), 1);
  EXPECT_EQ(shown[0].title, "Cached Artist - Cached Title");
  EXPECT_LT(g_state.gain, 1.0) << "the song's ReplayGain applied";
}

// The panel names the song playing, a line each for its title (else its file name),
// artist and album, beside its front cover; nothing once the player has stopped.
TEST_F(NowPlaying, TheListWindowShowsTheSongPlaying) {
  const std::string embedded = Tagged("tags.flac");  // a PNG of its own
  const std::string beside = Home("album/song.wav");
  const std::string bare = Home("bare.wav");
  fs::create_directories(Home("album"));
  engine_test::WriteWav(beside, 4000, 1);
  std::ofstream(Home("album/Cover.JPG")) << "picture";
  engine_test::WriteWav(bare, 4000, 2);
  const std::vector<unsigned char> png = engine_test::ReadFile(Tagged("cover.png"));
  ASSERT_FALSE(png.empty());
  for (int mode : {kBufferMemory, kBufferDirect}) {
    SCOPED_TRACE(mode == kBufferMemory ? "from the song memory" : "from the files");
    const std::vector<Shown> shown = PlayAll({embedded, beside, bare}, mode);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].panel, "Tagged Sine\nArtist\nAlbum");
    EXPECT_EQ(fs::path(shown[0].cover).parent_path(), fs::path(CoverCacheFolder()));
    EXPECT_EQ(engine_test::ReadFile(shown[0].cover), png) << "the song's own picture";
    EXPECT_EQ(shown[0].names.cover, shown[0].cover) << "the media controls' cover";
    EXPECT_EQ(shown[1].panel, "song.wav");
    EXPECT_EQ(shown[1].cover, Home("album/Cover.JPG"));
    EXPECT_EQ(shown[2].panel, "bare.wav");
    EXPECT_EQ(shown[2].cover, "");
    EXPECT_EQ(headless::ControlText(WINDOWLIST, ID_LISTNOWTEXT), "") << "stopped";
    EXPECT_EQ(headless::ControlText(WINDOWLIST, ID_LISTCOVER), "");
  }
  // A List window filled while nothing plays shows nothing there.
  FillListWindow();
  EXPECT_EQ(headless::ControlText(WINDOWLIST, ID_LISTNOWTEXT), "");
  EXPECT_EQ(headless::CallsNamed("ImageSetFile").back().text, "");
}

}  // namespace
