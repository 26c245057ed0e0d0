// What the player says of the song playing, headless: title mode 1 names each song by
// its tags ("Artist - Title", the title alone without an artist, the file name without
// a title), from the file or from the song memory; the List window's player info names
// it alike, and the song record holds the names the media controls show.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/player_state.h"
#include "decoders/song_metadata_reader.h"
#include "engine/list_views.h"
#include "engine/song_tags.h"
#include "engine/transport_windows.h"
#include "engine_fixture.h"
#include "support/headless_access.h"

namespace {

using engine_test::EngineTest;

std::string Tagged(const char* name) { return std::string(SV_MEDIA_DIR) + "/replaygain/" + name; }

// What was shown as each song started.
struct Shown {
  std::string title;       // the main window's
  std::string playing;     // the player info's "Playing : " row, "" for none
  SongNames names;         // the song record's
};

class SongTitle : public EngineTest {
 protected:
  void TearDown() override {
    DoWindowList(0);
    EngineTest::TearDown();
  }

  // Plays the list of songs in buffer mode mode with title mode 1 and the List window
  // on the player info. Each play starts from an empty tag cache: its songs' tags are
  // read as they start.
  std::vector<Shown> PlayAll(const std::vector<std::string>& songs, int mode) {
    ResetSongTagsForTest();
    std::vector<Shown> shown;
    // Each list with its own marks.
    PlayShowingNames(songs, mode == kBufferMemory ? "memory" : "direct", mode, [&shown] {
      Shown now{headless::WindowTitle(WINDOWMAIN), "", g_state.names};
      for (const std::string& row : headless::ListRows(WINDOWLIST, ID_LISTCTRL))
        if (row.rfind("Playing : ", 0) == 0) now.playing = row;
      shown.push_back(now);
    });
    return shown;
  }
};

TEST_F(SongTitle, EachSongIsNamedByItsTags) {
  const std::string wav = Home("untagged song.wav");
  engine_test::WriteWav(wav, 4000, 1);
  const std::vector<std::string> songs = {Tagged("tags.flac"), Tagged("tags.mp3"),
                                          Tagged("rg_none.flac"), Tagged("rg.flac"), wav};
  struct Want {
    const char* title;
    SongNames names;
  };
  const Want want[] = {
      {"Artist - Tagged Sine", {"Tagged Sine", "Artist", "Album"}},
      {"Artist - Tagged Sine", {"Tagged Sine", "Artist", "Album"}},
      {"plain", {"plain", "", ""}},                 // a title and no artist
      {"rg.flac", {}},                              // tags, but no title among them
      {"untagged song.wav", {}},
  };
  for (int mode : {kBufferMemory, kBufferDirect}) {
    SCOPED_TRACE(mode == kBufferMemory ? "from the song memory" : "from the files");
    const std::vector<Shown> shown = PlayAll(songs, mode);
    ASSERT_EQ(shown.size(), std::size(want));
    for (std::size_t i = 0; i < shown.size(); ++i) {
      SCOPED_TRACE(songs[i]);
      EXPECT_EQ(shown[i].title, want[i].title);
      EXPECT_EQ(shown[i].playing, std::string("Playing : ") + want[i].title);
      EXPECT_EQ(shown[i].names.title, want[i].names.title);
      EXPECT_EQ(shown[i].names.artist, want[i].names.artist);
      EXPECT_EQ(shown[i].names.album, want[i].names.album);
    }
  }
  // Stopped, the player info names no song.
  ShowView();
  for (const std::string& row : headless::ListRows(WINDOWLIST, ID_LISTCTRL))
    EXPECT_EQ(row.rfind("Playing", 0), std::string::npos) << row;
}

// Every read of a song's tags, with the thread that read.
struct Read {
  std::string path;
  std::thread::id thread;
};
std::mutex g_readsmutex;
std::vector<Read> g_reads;

void Record(const char* path) {
  std::lock_guard hold(g_readsmutex);
  g_reads.push_back({path, std::this_thread::get_id()});
}

void PutSyncsafe(std::string& out, uint32_t v) {
  for (int shift : {21, 14, 7, 0}) out.push_back(static_cast<char>((v >> shift) & 0x7f));
}

// An MP3 of silent frames behind an ID3v2.4 tag of a title, an artist and count TXXX
// frames of their own.
void WriteHugeTagMp3(const std::string& path, int count) {
  std::string frames;
  auto frame = [&](const char* id, const std::string& payload) {
    frames += id;
    PutSyncsafe(frames, static_cast<uint32_t>(payload.size()));
    frames += std::string(2, '\0');
    frames += payload;
  };
  frame("TIT2", "\x03Huge");
  frame("TPE1", "\x03Tagger");
  for (int i = 0; i < count; ++i) frame("TXXX", "\x03note" + std::to_string(i) + '\0' + "value");
  std::string out = "ID3";
  out += std::string("\x04\x00\x00", 3);
  PutSyncsafe(out, static_cast<uint32_t>(frames.size()));
  out += frames;
  for (int i = 0; i < 40; ++i) out += std::string("\xff\xfb\x90\x64", 4) + std::string(413, '\0');
  std::ofstream(path, std::ios::binary) << out;
}

// The GUI thread never reads a song's tags as the song starts, not even a huge tag's:
// each song's tags are read once, on its play thread, and its names still reach the
// title.
TEST_F(SongTitle, TagsAreReadOnceOnThePlayThread) {
  const std::string huge = Home("huge tag.mp3");
  WriteHugeTagMp3(huge, 20000);
  const std::vector<std::string> songs = {huge, Tagged("tags.flac")};
  for (int mode : {kBufferMemory, kBufferDirect}) {
    SCOPED_TRACE(mode == kBufferMemory ? "from the song memory" : "from the files");
    g_reads.clear();
    WatchSongMetadataReads(&Record);
    const std::vector<Shown> shown = PlayAll(songs, mode);
    WatchSongMetadataReads(nullptr);
    ASSERT_EQ(shown.size(), songs.size());
    EXPECT_EQ(shown[0].title, "Tagger - Huge");
    EXPECT_EQ(shown[1].title, "Artist - Tagged Sine");
    std::lock_guard hold(g_readsmutex);
    ASSERT_EQ(g_reads.size(), songs.size());
    for (std::size_t i = 0; i < songs.size(); ++i) {
      EXPECT_EQ(g_reads[i].path, songs[i]);
      EXPECT_NE(g_reads[i].thread, std::this_thread::get_id()) << "read on the GUI thread";
    }
  }
}

TEST(SongTextTest, TheNamesElseTheFileName) {
  const struct {
    SongNames names;
    const char* path;
    const char* want;
  } cases[] = {
      {{"Song", "Singer", "Album"}, "/m/a.flac", "Singer - Song"},
      {{"Song", "", ""}, "/m/a.flac", "Song"},
      {{"", "Singer", "Album"}, "/m/a.flac", "a.flac"},  // an artist alone names nothing
      {{}, "D:/Track03.cda", "Track03.cda"},
      {{}, "/m/folder/", "/m/folder/"},  // no file name: the path itself
  };
  for (const auto& c : cases) EXPECT_EQ(SongText(c.names, c.path), c.want) << c.path;
}

}  // namespace
