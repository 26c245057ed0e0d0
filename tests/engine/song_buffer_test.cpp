// The song buffer manager: filling groups in memory, virtual-disk and Direct mode, what
// does not fit, and the file copies.
#include <dirent.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/next_song.h"
#include "engine_fixture.h"

namespace fs = std::filesystem;
using namespace engine_test;

namespace {

constexpr int64_t kMb = 1048576;

class SongBuffer : public EngineTest {
 protected:
  // Files name0.wav ... of the given sizes (sparse) in the home folder, as the list.
  void SizedList(const std::vector<int64_t>& sizes) {
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      paths.push_back(Home("sized" + std::to_string(i) + ".wav"));
      WriteSized(paths.back(), sizes[i]);
    }
    UseList(paths);
  }

  // The loaded group as list indexes.
  static std::vector<int> Group() {
    return std::vector<int>(l_songsindex, l_songsindex + g_nloaded);
  }

  // What the play loop does for each song of the group: its mark is set.
  static void MarkGroupPlayed() {
    for (int i = 0; i < g_nloaded; ++i) {
      if (l_songrec[l_songsindex[i]] == 0) ++g_nplayed;
      l_songrec[l_songsindex[i]] = 1;
    }
  }

  // The log's error-burst limit on, as the factory settings have it: 100 entries in 3 s
  // stop the session. The log starts empty.
  static void BurstLimitOn() {
    g_sets.logflags = 4;
    g_sets.logburstcount = 100;
    g_sets.logburstseconds = 3;
    svLogResetForPlay();
    svLogClear();
  }

  static bool Aborted() { return g_stopall == 1 && g_playing == 0 && g_keeploaded == 0; }

  void UseVirtualDisk() {
    fs::create_directories(Home("vdisk"));
    std::snprintf(g_sets.vdiskfolder, sizeof g_sets.vdiskfolder, "%s", Home("vdisk").c_str());
    g_sets.buffermode = kBufferVirtualDisk;
    ASSERT_EQ(VDiskCheck(), 0);
  }
  std::string TempFolder() const { return Home("vdisk/svvdisktmp1"); }

  static int OpenDescriptors() {
    int n = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) (void)e, ++n;
    return n;
  }
};

}  // namespace

// A 16 MB song memory holds three songs of 5 MB; the fourth opens the next group.
TEST_F(SongBuffer, MemoryGroupHoldsWhatFitsAndTheRestComesNext) {
  SizedList({5 * kMb, 5 * kMb, 5 * kMb, 5 * kMb, 5 * kMb});
  ASSERT_EQ(GetSongMem(), 0);
  EXPECT_EQ(SongMemSize(), 16 * kMb);
  ASSERT_EQ(FillSongBuffer(kBufferMemory), 0);
  EXPECT_EQ(Group(), (std::vector<int>{0, 1, 2}));
  for (int i = 0; i <= 3; ++i) EXPECT_EQ(g_songmemptr[i] - g_songmemptr[0], i * 5 * kMb) << i;
  EXPECT_EQ(g_retrysong, 3);
  EXPECT_STREQ(g_loadednames[2], "sized2.wav");

  MarkGroupPlayed();
  ASSERT_EQ(FillSongBuffer(kBufferMemory), 0);
  EXPECT_EQ(Group(), (std::vector<int>{3, 4}));
  EXPECT_STREQ(g_loadedpaths[0], Home("sized3.wav").c_str());
}

// Songs are read whole, one after another without gaps.
TEST_F(SongBuffer, MemoryHoldsTheFilesBytes) {
  std::vector<std::string> songs = MakeSongs(3, 3001);
  UseList(songs);
  ASSERT_EQ(GetSongMem(), 0);
  ASSERT_EQ(FillSongBuffer(kBufferMemory), 0);
  ASSERT_EQ(g_nloaded, 3);
  for (int i = 0; i < 3; ++i) {
    std::vector<unsigned char> file = ReadFile(songs[i]);
    std::vector<unsigned char> held(g_songmemptr[i], g_songmemptr[i + 1]);
    EXPECT_EQ(held, file) << i;
  }
}

// Earlier songs filled the memory to its last byte: the next song does not fit, the
// group is played, and that song comes first next time.
TEST_F(SongBuffer, MemoryFullToTheLastByteEndsTheGroupNotTheSession) {
  SizedList({8 * kMb, 8 * kMb, kMb});
  ASSERT_EQ(GetSongMem(), 0);
  ASSERT_EQ(FillSongBuffer(kBufferMemory), 0);
  EXPECT_EQ(Group(), (std::vector<int>{0, 1}));
  EXPECT_EQ(g_songmemptr[2] - g_songmemptr[0], 16 * kMb);
  EXPECT_EQ(g_retrysong, 2);
  EXPECT_EQ(g_stopall, 0);
  EXPECT_EQ(LogText().find("FileToMem"), std::string::npos) << LogText();
}

// A song larger than the whole song memory (or virtual disk) plays from its own file:
// it joins the group without taking room, is logged once, and no box stops the
// session; the songs that fit are loaded as before. Sizes are 64-bit: 2 GiB is not a
// negative size.
TEST_F(SongBuffer, SongsLargerThanTheStorePlayFromTheirFiles) {
  struct Case {
    const char* what;
    int mode;
    std::vector<int64_t> sizes;
    std::vector<int> group;
    std::vector<bool> fromfile;  // memory mode: g_loadedfromfile of each loaded song
    int retry;                   // g_retrysong after the fill
  };
  const Case cases[] = {
      {"first song", kBufferMemory, {30 * kMb, kMb, kMb}, {0, 1, 2}, {true, false, false}, -1},
      {"middle song of 2 GiB + 1", kBufferMemory, {kMb, 2048 * kMb + 1, kMb}, {0, 1, 2},
       {false, true, false}, -1},
      {"every song", kBufferMemory, {2048 * kMb, 30 * kMb, 17 * kMb}, {0, 1, 2},
       {true, true, true}, -1},
      {"it takes no room from what fits", kBufferMemory, {8 * kMb, 20 * kMb, 8 * kMb, kMb},
       {0, 1, 2}, {false, true, false}, 3},
      {"virtual disk: first song", kBufferVirtualDisk, {30 * kMb, kMb}, {0, 1}, {false, false},
       -1},
      {"virtual disk: every song", kBufferVirtualDisk, {17 * kMb, 2048 * kMb}, {0, 1},
       {false, false}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SizedList(c.sizes);
    g_sets.buffermode = c.mode;
    if (c.mode == kBufferVirtualDisk) UseVirtualDisk();
    g_stopall = 0;
    g_playing = 1;
    g_retrysong = -1;
    ASSERT_EQ(GetSongMem(), 0);
    svLogClear();
    ASSERT_EQ(FillSongBuffer(c.mode), 0);
    EXPECT_FALSE(Aborted());
    EXPECT_TRUE(NewWarnings().empty());
    EXPECT_EQ(Group(), c.group);
    EXPECT_EQ(g_retrysong, c.retry);
    const bool memory = c.mode == kBufferMemory;
    const int64_t store = memory ? 16 * kMb : int64_t{g_sets.buffersize} * kMb;
    for (std::size_t i = 0; i < c.group.size(); ++i) {
      SCOPED_TRACE(i);
      const int64_t size = c.sizes[static_cast<std::size_t>(c.group[i])];
      const std::string path = Home("sized" + std::to_string(c.group[i]) + ".wav");
      EXPECT_EQ(g_loadedfromfile[i], c.fromfile[i]);
      EXPECT_EQ(LoadedSongFromFile(path.c_str()), c.fromfile[i]);
      EXPECT_STREQ(g_loadednames[i], fs::path(path).filename().c_str());
      if (memory) {
        EXPECT_EQ(g_songmemptr[i + 1] - g_songmemptr[i], c.fromfile[i] ? 0 : size);
      } else {  // only what fits is copied
        EXPECT_EQ(fs::exists(TempFolder() + "/" + g_loadednames[i]), size <= store);
      }
      const std::string line = "FillSongBuffer '" + path + "' (" + std::to_string(size) +
                               " bytes) is larger than the " +
                               (memory ? "song memory" : "virtual disk") + " (" +
                               std::to_string(store) + " bytes), played from its file";
      EXPECT_EQ(Count(LogText(), line), size > store ? 1 : 0) << LogText();
    }
  }
}

// A list of nothing but songs larger than the song memory: the first few are logged and
// the rest counted, so the error-burst limit (on here) does not stop the session.
TEST_F(SongBuffer, ManySongsLargerThanTheMemoryDoNotReachTheBurstLimit) {
  SizedList(std::vector<int64_t>(120, 17 * kMb));
  BurstLimitOn();
  ASSERT_EQ(GetSongMem(), 0);
  ASSERT_EQ(FillSongBuffer(kBufferMemory), 0);
  EXPECT_EQ(g_stopall.load(), 0);
  EXPECT_EQ(g_nloaded, 120);
  EXPECT_TRUE(std::all_of(g_loadedfromfile, g_loadedfromfile + 120, [](bool b) { return b; }));
  EXPECT_EQ(Count(LogText(), "is larger than the song memory"), 5) << LogText();
  EXPECT_EQ(Count(LogText(), "FillSongBuffer 115 more songs larger than the song memory, "
                             "played from their files"),
            1);
  EXPECT_TRUE(NewWarnings().empty());
}

TEST_F(SongBuffer, AllPlayedWarnsAndStops) {
  SizedList({kMb, kMb});
  l_songrec = {1, 1};
  g_nplayed = 2;
  ASSERT_EQ(GetSongMem(), 0);
  EXPECT_EQ(FillSongBuffer(kBufferMemory), 1);
  EXPECT_TRUE(Aborted());
  ASSERT_EQ(NewWarnings().size(), 1u);
  EXPECT_EQ(NewWarnings()[0],
            "All songs in the list have played\n\nTo play the list again, either :\n\n- Zero "
            "List from the Tools menu, or\n\n- Set the LoopList checkbox.");
}

// Two songs of one name in a group are copied as the name and the name with "1"; the
// next fill empties the folder first.
TEST_F(SongBuffer, VirtualDiskCopiesGetUniqueNames) {
  std::vector<std::string> lines;
  for (const char* dir : {"a", "b", "c"}) {
    fs::create_directories(Home(dir));
    lines.push_back(Home(std::string(dir) + "/same.wav"));
  }
  for (std::size_t i = 0; i < lines.size(); ++i) WriteWav(lines[i], 100 + i, static_cast<int>(i));
  UseList(lines);
  UseVirtualDisk();
  fs::create_directories(TempFolder());
  WriteSized(TempFolder() + "/stale.wav", 10);

  ASSERT_EQ(FillSongBuffer(kBufferVirtualDisk), 0);
  EXPECT_EQ(Group(), (std::vector<int>{0, 1, 2}));
  EXPECT_STREQ(g_loadednames[0], "same.wav");
  EXPECT_STREQ(g_loadednames[1], "same.wav1");
  EXPECT_STREQ(g_loadednames[2], "same.wav2");
  std::set<std::string> files;
  for (const auto& e : fs::directory_iterator(TempFolder())) files.insert(e.path().filename());
  EXPECT_EQ(files, (std::set<std::string>{"same.wav", "same.wav1", "same.wav2"}));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(ReadFile(TempFolder() + "/" + g_loadednames[i]), ReadFile(lines[i])) << i;
  // The play thread reads the list's own path.
  EXPECT_STREQ(g_loadedpaths[1], lines[1].c_str());
}

// The virtual disk's size is the buffer size setting; a song that does not fit is not
// retried (only memory mode retries).
TEST_F(SongBuffer, VirtualDiskRoomIsTheBufferSize) {
  SizedList({10 * kMb, 7 * kMb, kMb});
  UseVirtualDisk();
  ASSERT_EQ(FillSongBuffer(kBufferVirtualDisk), 0);
  EXPECT_EQ(Group(), (std::vector<int>{0}));
  EXPECT_EQ(g_retrysong, -1);
}

// Direct mode holds one song per group. With Repeat Played on and Random off it goes
// on from the song loaded last, and Previous and Next wrap around the list.
TEST_F(SongBuffer, DirectModeGoesOnFromTheSongLoadedLast) {
  struct Case {
    const char* what;
    int last;     // entry 0 of l_songsindex before the fill
    int back, fwd;
    int chosen;   // the group's song; -1: nothing left
  };
  const Case cases[] = {
      {"first song of a session", -1, 0, 0, 0},
      {"the song after the last one", 1, 0, 0, 2},
      {"Previous plays the song before", 2, 1, 0, 1},
      {"Previous on the first song plays the last", 0, 1, 0, 3},
      {"Previous before any song plays the last", -1, 1, 0, 3},
      {"Next plays the song after", 1, 0, 1, 2},
      {"Next after a stale index past the list starts at the top", 9, 0, 1, 0},
      {"after the last song nothing is left without Loop List", 3, 0, 0, -1},
  };
  SizedList({kMb, kMb, kMb, kMb});
  g_sets.buffermode = kBufferDirect;
  g_sets.repeatplayed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_stopall = 0;
    l_songsindex[0] = c.last;
    g_directback = c.back;
    g_directfwd = c.fwd;
    int rc = FillSongBuffer(kBufferDirect);
    EXPECT_EQ(g_directback, 0);
    EXPECT_EQ(g_directfwd, 0);
    if (c.chosen < 0) {
      EXPECT_EQ(rc, 1);
      EXPECT_EQ(g_nloaded, 0);
      continue;
    }
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(Group(), std::vector<int>{c.chosen});
  }
}

// A requested song is loaded alone and the request is done with.
TEST_F(SongBuffer, RequestedSongIsLoadedAlone) {
  SizedList({kMb, kMb, kMb, kMb});
  ASSERT_EQ(GetSongMem(), 0);
  g_request = 2 + 2;
  ASSERT_EQ(FillSongBuffer(kBufferMemory), 0);
  EXPECT_EQ(Group(), std::vector<int>{2});
  EXPECT_EQ(g_request, 0);
}

// A line that is not playable is logged once per fill, however many songs come after
// it, so rescans cannot trip the error-burst limit.
TEST_F(SongBuffer, UnplayableLineIsLoggedOncePerFill) {
  std::vector<std::string> songs = MakeSongs(6, 100);
  std::vector<std::string> lines = {"# a comment", Home("missing.wav")};
  lines.insert(lines.end(), songs.begin(), songs.end());
  UseList(lines);
  ASSERT_EQ(g_nsongs, 6);
  g_sets.random = 1;  // every song looked up anew
  ASSERT_EQ(GetSongMem(), 0);
  svLogClear();
  ASSERT_EQ(FillSongBuffer(kBufferMemory), 0);
  EXPECT_EQ(g_nloaded, 6);
  std::set<int> group(l_songsindex, l_songsindex + 6);
  EXPECT_EQ(group.size(), 6u);
  const std::string line = "FillSongBuffer file not playable or not found: '" + Home("missing.wav") + "'";
  EXPECT_EQ(Count(LogText(), line), 1) << LogText();
  EXPECT_EQ(Count(LogText(), "comment"), 0);
  // Each loaded path is the song of its index.
  for (int i = 0; i < 6; ++i) EXPECT_STREQ(g_loadedpaths[i], songs[l_songsindex[i]].c_str());
}

// A list of many missing songs: they are logged up to five and then counted, so the
// error-burst limit (on here) does not stop the session, and the songs load.
TEST_F(SongBuffer, ManyMissingEntriesDoNotReachTheBurstLimit) {
  std::vector<std::string> songs = MakeSongs(3, 100);
  std::vector<std::string> lines;
  for (int i = 0; i < 150; ++i) lines.push_back(Home("gone" + std::to_string(i) + ".wav"));
  lines.insert(lines.end(), songs.begin(), songs.end());
  UseList(lines);
  ASSERT_EQ(g_nsongs, 3);
  BurstLimitOn();
  ASSERT_EQ(GetSongMem(), 0);
  ASSERT_EQ(FillSongBuffer(kBufferMemory), 0);
  EXPECT_EQ(g_stopall.load(), 0);
  EXPECT_EQ(g_nloaded, 3);
  EXPECT_EQ(Count(LogText(), "FillSongBuffer file not playable or not found: '"), 5) << LogText();
  EXPECT_EQ(Count(LogText(), "FillSongBuffer 145 more lines not playable or not found"), 1);
}

// A song that cannot be read whole (here a file whose reads end before its size, as a
// failing disk's do) is logged and skipped; the others of the group load and play.
TEST_F(SongBuffer, UnreadableSongIsSkippedAndTheOthersLoad) {
  const char* shortreads = "/sys/kernel/uevent_seqnum";  // size 4096, a few bytes to read
  struct stat st {};
  if (stat(shortreads, &st) != 0 || st.st_size <= 64) GTEST_SKIP() << "no " << shortreads;
  std::vector<std::string> songs = MakeSongs(3, 100);
  fs::remove(songs[1]);
  fs::create_symlink(shortreads, songs[1]);
  UseList(songs);
  ASSERT_EQ(g_nsongs, 3);
  ASSERT_EQ(GetSongMem(), 0);
  svLogClear();
  ASSERT_EQ(FillSongBuffer(kBufferMemory), 0);
  EXPECT_FALSE(Aborted());
  EXPECT_EQ(Group(), (std::vector<int>{0, 2}));
  EXPECT_NE(LogText().find("FillSongBuffer FileToMem failed '" + songs[1] + "', song skipped"),
            std::string::npos)
      << LogText();
  // A list of nothing but such songs warns instead of failing without a word.
  UseList({songs[1]});
  ASSERT_EQ(FillSongBuffer(kBufferMemory), 1);
  ASSERT_FALSE(NewWarnings().empty());
  EXPECT_EQ(NewWarnings().back(), "No song of the list could be read.\n\nSee the log for the songs skipped.");
}

// The list no longer holds as many songs as it did when it was opened.
TEST_F(SongBuffer, ListEndingBeforeTheSongWarnsAndStops) {
  std::vector<std::string> songs = MakeSongs(3, 100);
  UseList(songs);
  fs::remove(songs[2]);
  ASSERT_EQ(GetSongMem(), 0);
  EXPECT_EQ(FillSongBuffer(kBufferMemory), 1);
  EXPECT_TRUE(Aborted());
  ASSERT_EQ(NewWarnings().size(), 1u);
  EXPECT_EQ(NewWarnings()[0], "FillSongBuffer song file\n\n'" + songs[2] +
                                  "'\n\ncould not be found for index 3 in\n\n'" + listpath_ +
                                  "'\n\nRe-open a song list or restart Sonivar");
}

TEST_F(SongBuffer, FillRefusesWhatItCannotWorkWith) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    int mode;
    const char* logged;
  };
  const Case cases[] = {
      {"unknown mode", [] {}, 7, "FillSongBuffer error bad dest"},
      {"no play marks", [] { l_songrec.clear(); }, kBufferDirect,
       "FillSongBuffer error NULL l_songrec"},
      {"no songs", [] { g_nsongs = 0; }, kBufferDirect,
       "FillSongBuffer no playable songs in song list"},
      {"no list file", [] { g_songlistfile.reset(); }, kBufferDirect,
       "FillSongBuffer null file pointer for '"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SizedList({kMb});
    svLogClear();
    c.arrange();
    EXPECT_EQ(FillSongBuffer(c.mode), 1);
    EXPECT_NE(LogText().find(c.logged), std::string::npos) << LogText();
  }
}

// The file readers check their arguments, report sizes in 64 bits and close the file
// on every return.
TEST_F(SongBuffer, FileReadersCheckArgumentsAndCloseTheirFiles) {
  WriteSized(Home("one.wav"), 1000);
  WriteSized(Home("two.txt"), 10);
  UseVirtualDisk();
  std::vector<unsigned char> dest(2000);
  struct Case {
    const char* what;
    std::function<int(int64_t*)> call;
    int rc;
    int64_t size;
    const char* logged;  // "" nothing
  };
  char name[64] = "one.wav";
  const std::string one = Home("one.wav"), txt = Home("two.txt"), none = Home("none.wav");
  const Case cases[] = {
      {"mem: empty path", [&](int64_t* s) { return FileToMem("", dest.data(), 2000, s); }, 1, 0,
       "FileToMem null from filename"},
      {"mem: no destination", [&](int64_t* s) { return FileToMem(one.c_str(), nullptr, 2000, s); },
       1, 0, "FileToMem null tomem"},
      {"mem: missing file", [&](int64_t* s) { return FileToMem(none.c_str(), dest.data(), 2000, s); },
       1, 0, "FileToMem failed on svfopen '"},
      {"mem: fits", [&](int64_t* s) { return FileToMem(one.c_str(), dest.data(), 1000, s); }, 0,
       1000, ""},
      {"mem: one byte short", [&](int64_t* s) { return FileToMem(one.c_str(), dest.data(), 999, s); },
       kDoesNotFit, 1000, ""},
      {"mem: no room left", [&](int64_t* s) { return FileToMem(one.c_str(), dest.data(), 0, s); },
       kDoesNotFit, 1000, ""},
      {"vdisk: empty path", [&](int64_t* s) { return FileToVDisk("", name, 64, 2000, s); }, 1, 0,
       "FileToVDisk null from filename"},
      {"vdisk: empty name",
       [&](int64_t* s) {
         char empty[4] = "";
         return FileToVDisk(one.c_str(), empty, 4, 2000, s);
       },
       1, 0, "FileToVDisk null tomem"},
      {"vdisk: missing file", [&](int64_t* s) { return FileToVDisk(none.c_str(), name, 64, 2000, s); },
       1, 0, "FileToVDisk failed to open '"},
      {"vdisk: does not fit", [&](int64_t* s) { return FileToVDisk(one.c_str(), name, 64, 10, s); },
       kDoesNotFit, 1000, ""},
      {"vdisk: not a song file", [&](int64_t* s) { return FileToVDisk(txt.c_str(), name, 64, 2000, s); },
       1, 10, "FileToVDisk not a song file '"},
  };
  fs::create_directories(TempFolder());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    svLogClear();
    int fds = OpenDescriptors();
    int64_t size = -5;
    EXPECT_EQ(c.call(&size), c.rc);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(OpenDescriptors(), fds);
    if (*c.logged)
      EXPECT_NE(LogText().find(c.logged), std::string::npos) << LogText();
    else
      EXPECT_EQ(LogText(), "");
  }
}

TEST_F(SongBuffer, SetVirtualDiskStoresTheChosenFolder) {
  std::snprintf(g_sets.vdiskfolder, sizeof g_sets.vdiskfolder, "/old");
  headless::ScriptDirDialog(std::nullopt);
  EXPECT_EQ(OnMenuSetVirtualDisk(), 1);
  EXPECT_STREQ(g_sets.vdiskfolder, "/old");
  // A folder too long for the setting is refused, not cut.
  headless::ScriptDirDialog("/" + std::string(300, 'x'));
  EXPECT_EQ(OnMenuSetVirtualDisk(), 1);
  EXPECT_STREQ(g_sets.vdiskfolder, "/old");
  EXPECT_EQ(NewWarnings().size(), 1u);
  headless::ScriptDirDialog(Home("vdisk"));
  EXPECT_EQ(OnMenuSetVirtualDisk(), 0);
  EXPECT_STREQ(g_sets.vdiskfolder, Home("vdisk").c_str());
  auto dialogs = headless::CallsNamed("DirDialog");
  ASSERT_EQ(dialogs.size(), 3u);
  EXPECT_EQ(dialogs[0].text, "Select a folder on a virtual disk");
  // The folder does not exist yet: the check fails until it does.
  EXPECT_EQ(VDiskCheck(), 1);
  fs::create_directories(Home("vdisk"));
  EXPECT_EQ(VDiskCheck(), 0);
  EXPECT_EQ(VDiskTempFolder(), Home("vdisk") + "/svvdisktmp1");
}
