// What the player says of the song playing, headless: title mode 1 names each song by
// its tags ("Artist - Title", the title alone without an artist, the file name without
// a title), from the file or from the song memory; the List window's player info names
// it alike, and the song record holds the names the media controls show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/player_state.h"
#include "engine/list_views.h"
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
  // on the player info.
  std::vector<Shown> PlayAll(const std::vector<std::string>& songs, int mode) {
    UseList(songs, mode == kBufferMemory ? "memory" : "direct");  // each with its own marks
    g_sets.buffermode = mode;
    g_sets.titlemode = 1;
    g_sets.listflags = kListWindowShown | kListViewPlayerInfo;
    if (!WindowExists(WINDOWLIST)) {
      EXPECT_EQ(ListWindowMake(), 0);
    }
    FillListWindow();
    std::vector<Shown> shown;
    engine_test::Session s = Play([&](engine_test::Session& s) {
      if (s.started.size() == shown.size()) return;
      Shown now{headless::WindowTitle(WINDOWMAIN), "", g_state.names};
      for (const std::string& row : headless::ListRows(WINDOWLIST, ID_LISTCTRL))
        if (row.rfind("Playing : ", 0) == 0) now.playing = row;
      shown.push_back(now);
    });
    EXPECT_TRUE(s.finished);
    EXPECT_EQ(s.started.size(), songs.size());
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
