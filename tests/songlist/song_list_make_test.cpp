// Song list files and list making: the playability tests, lists made from files,
// folders, other lists and CD drives, and the save dialog of a named list.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "engine/list_commands.h"
#include "songlist/lists_fixture.h"
#include "songlist/list_file.h"
#include "songlist/song_list_make.h"

namespace {

class ListMake : public ListsTest {
 protected:
  // svSongListMake over the given items; the resulting list path in *name.
  static int Make(const std::vector<std::string>& items, std::string* name) {
    std::vector<const char*> p;
    for (const std::string& item : items) p.push_back(item.c_str());
    return svSongListMake(static_cast<int>(p.size()), p.data(), name);
  }
};

TEST_F(ListMake, PlayableByNameAndNow) {
  AddCdDrive(1, 'E', 5);
  const std::string here = Songs({"a.MP3"})[0];
  struct Case {
    std::string path;
    bool byname, now;
  };
  const Case cases[] = {
      {here, true, true},
      {Home("gone.flac"), true, false},
      {Home("x.fla"), true, false},
      {".mp3", false, false},  // the extension alone is not a song
      {Home("cover.jpg"), false, false},
      {Home("list.svf"), false, false},
      {"/music/Track03.cda", true, false},  // a track name off any Audio CD
      {"E:/Track05.cda", true, true},
      {"E:/Track06.cda", true, false},  // past the disc's last track
      {"E:/notes", true, true},         // anything on an Audio CD
      {"F:/Track01.cda", true, false},  // no such drive
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FileIsPlayable(c.path.c_str()), c.byname);
    EXPECT_EQ(FileIsPlayableNow(c.path.c_str()), c.now);
  }
  EXPECT_TRUE(LogHas("FileIsPlayable not a playable file or on an Audio CD '" + Home("cover.jpg") + "'"));
}

TEST_F(ListMake, OneSongListIsUsedAsItIs) {
  const std::string list = List("mine.svf", {Songs({"a.mp3"})[0]});
  std::string name;
  ASSERT_EQ(Make({list}, &name), 0);
  EXPECT_EQ(name, list);
  EXPECT_FALSE(Exists(g_tmplistpath));  // nothing was written

  // Together with a file that is no song, the one list still gives every song.
  const std::string text = Home("readme.txt");
  Write(text, "words");
  name.clear();
  ASSERT_EQ(Make({list, text}, &name), 0);
  EXPECT_EQ(name, list);
  EXPECT_FALSE(Exists(g_droplistpath));
}

TEST_F(ListMake, DroppedListsGiveOneListOfAllTheirSongsInNameOrder) {
  std::vector<std::string> s = Songs({"s1.mp3", "s2.ogg", "s3.wav"});
  // CR LF lines, an empty line and a comment: only the songs are copied.
  Write(Home("b.svf"), "# comment\r\n" + s[2] + "\r\n\r\n" + Home("notes.txt") + "\r\n");
  Write(Home("A.svf"), s[0] + "\n" + s[1]);  // no line end after the last line
  DropFilesMakeList({Home("b.svf"), Home("A.svf")});
  EXPECT_EQ(FileLines(g_droplistpath), (std::vector<std::string>{s[0], s[1], s[2]}));
  EXPECT_FALSE(Exists(g_tmplistpath));
  // Without a main window (as at startup) the new list is opened at once.
  EXPECT_STREQ(g_songlistpath, g_droplistpath.c_str());
  EXPECT_EQ(g_nsongs, 3);
  EXPECT_TRUE(WindowExists(WINDOWMAIN));
  EXPECT_TRUE(LogHas("FileIsPlayable not a playable file or on an Audio CD '" + Home("notes.txt") + "'"));
}

TEST_F(ListMake, TheSpecialListsGiveNothing) {
  const std::string song = Songs({"keep.mp3"})[0];
  Write(g_droplistpath, song + "\n");
  std::string name;
  EXPECT_EQ(Make({g_droplistpath, g_tmplistpath}, &name), 1);
  EXPECT_TRUE(LogHas("svSongListMake no items for a new songlist"));
  EXPECT_EQ(Read(g_droplistpath), song + "\n");  // the old list is still there

  // A list of no songs does not replace the dropped-files list either.
  const std::string empty = List("empty.svf", {"# nothing"});
  EXPECT_EQ(Make({empty, Home("x.txt")}, &name), 1);
  EXPECT_EQ(Read(g_droplistpath), song + "\n");
}

TEST_F(ListMake, FolderTreeIsWalkedInNameOrderThroughLinksWithoutLooping) {
  namespace fs = std::filesystem;
  Songs({"music/b.mp3", "music/A.ogg", "music/sub/c.flac", "music/Sub2/d.wav", "elsewhere/e.mp3"});
  Write(Home("music/cover.jpg"), "picture");
  Write(Home("music/sub/notes.cue"), "cue");
  fs::create_directory_symlink(Home("elsewhere"), Home("music/linked"));
  fs::create_directory_symlink(Home("music"), Home("music/sub/up"));  // back to an ancestor
  std::string name;
  ASSERT_EQ(Make({Home("music")}, &name), 0);
  EXPECT_EQ(name, g_droplistpath);
  EXPECT_EQ(FileLines(name), (std::vector<std::string>{
                             Home("music/A.ogg"), Home("music/b.mp3"), Home("music/linked/e.mp3"),
                             Home("music/sub/c.flac"), Home("music/Sub2/d.wav")}));
  // The pictures and cue sheets of a music folder are not worth a log line each.
  EXPECT_FALSE(LogHas("cover.jpg"));
  EXPECT_FALSE(LogHas("notes.cue"));
  EXPECT_EQ(LogCount("skipped '" + Home("music/sub/up") + "'"), 1);
}

// A tree deeper than the walk goes (1,100 levels, as a hostile folder may be): the walk
// stops at its limit with a line and keeps what it found above it.
TEST_F(ListMake, DeepFolderTreeStopsAtTheDepthLimit) {
  Songs({"deep/top.mp3"});
  // Made one level at a time below the last: a whole path this long is refused by mkdir.
  int dir = open(Home("deep").c_str(), O_DIRECTORY | O_RDONLY);
  ASSERT_GE(dir, 0);
  for (int level = 0; level < 1100; ++level) {
    ASSERT_EQ(mkdirat(dir, "d", 0755), 0) << level;
    int below = openat(dir, "d", O_DIRECTORY | O_RDONLY);
    close(dir);
    dir = below;
    ASSERT_GE(dir, 0);
  }
  int song = openat(dir, "bottom.mp3", O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(song, 0);
  close(song);
  close(dir);
  std::string name;
  ASSERT_EQ(Make({Home("deep")}, &name), 0);
  EXPECT_EQ(FileLines(name), (std::vector<std::string>{Home("deep/top.mp3")}));
  EXPECT_EQ(LogCount("svSongListResolveFolder folders nested deeper than 128 levels, skipped '"), 1);
}

// The temporary list cannot be written (a full disk: here it leads to /dev/full): the
// user is told, and neither it nor a list is left behind.
TEST_F(ListMake, ListThatCannotBeWrittenIsRemovedAndShown) {
  const std::string song = Songs({"a.mp3"})[0];
  std::filesystem::create_symlink("/dev/full", g_tmplistpath);
  std::string name;
  EXPECT_EQ(Make({song}, &name), 1);
  std::error_code ec;
  EXPECT_FALSE(std::filesystem::is_symlink(g_tmplistpath, ec));
  EXPECT_FALSE(std::filesystem::exists(g_droplistpath));
  ASSERT_EQ(headless::Warnings().size(), 1u);
  EXPECT_EQ(headless::Warnings()[0], "Cannot write the song list '" + g_tmplistpath +
                                         "':\n\nNo space left on device");
}

TEST_F(ListMake, PathsWithLineBreaksAreSkipped) {
  Songs({"box/ok.mp3", "box/bad\nname.mp3"});
  std::string name;
  ASSERT_EQ(Make({Home("box")}, &name), 0);
  EXPECT_EQ(FileLines(name), (std::vector<std::string>{Home("box/ok.mp3")}));
  EXPECT_TRUE(LogHas("cannot be kept in a list, skipped '" + Home("box/bad?name.mp3") + "'"));
}

TEST_F(ListMake, RelativeItemsAreKeptAsFullPaths) {
  Songs({"rel/x.mp3"});
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(home_.path().c_str()), 0);
  std::string name;
  const int made = Make({"./rel/x.mp3"}, &name);
  ASSERT_EQ(chdir(cwd), 0);
  ASSERT_EQ(made, 0);
  EXPECT_EQ(FileLines(name), (std::vector<std::string>{Home("rel/x.mp3")}));
}

TEST_F(ListMake, AudioCdDriveRootGivesItsTracks) {
  AddCdDrive(1, 'D', 3);
  std::string name;
  ASSERT_EQ(Make({"D:/"}, &name), 0);
  EXPECT_EQ(name, g_cdalistpath);  // CD tracks only
  EXPECT_EQ(FileLines(name), (std::vector<std::string>{"D:/Track01.cda", "D:/Track02.cda", "D:/Track03.cda"}));

  // CD tracks with a song file make the dropped-files list.
  const std::string song = Songs({"one.mp3"})[0];
  name.clear();
  ASSERT_EQ(Make({"D:/", song}, &name), 0);
  EXPECT_EQ(name, g_droplistpath);
  EXPECT_EQ(FileLines(name).size(), 4u);
}

TEST_F(ListMake, OverlongListLineIsSkippedWhole) {
  // Read in pieces, its tail would be a song name of its own.
  const std::string longline = std::string(kPathCapacity - 1, 'x') + "/tail.mp3";
  const std::string list = List("long.svf", {longline});
  const std::string song = Songs({"other.mp3"})[0];
  std::string name;
  ASSERT_EQ(Make({list, song}, &name), 0);
  EXPECT_EQ(FileLines(name), (std::vector<std::string>{song}));
}

TEST_F(ListMake, ListWithBinaryJunkGivesOnlyItsSongs) {
  const std::string song = Songs({"fine.mp3"})[0];
  std::string junk;
  for (int i = 0; i < 3000; ++i) junk += static_cast<char>((i * 37 + 11) % 256);
  Write(Home("junk.svf"), junk + "\n" + song + "\n" + junk);
  const std::string other = Songs({"other.mp3"})[0];
  std::string name;
  ASSERT_EQ(Make({Home("junk.svf"), other}, &name), 0);
  std::vector<std::string> lines = FileLines(name);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(std::find(lines.begin(), lines.end(), song), lines.end());
  EXPECT_EQ(lines.back(), other);
}

TEST_F(ListMake, ProposedNameAsksWhereToSave) {
  Songs({"jazz/a.mp3"});
  const std::string target = g_songlistsdir + "/jazz.svf";
  struct Case {
    std::optional<std::string> dialog;  // the path chosen, nullopt: cancelled
    int answer;                          // to the overwrite question, 0 when none is asked
    int result;
    std::string content;  // of the target afterwards
  };
  const std::string made = Home("jazz/a.mp3") + "\n";
  const Case cases[] = {
      {std::nullopt, 0, 1, ""},
      {g_songlistsdir + "/jazz", 0, 0, made},  // ".svf" is added
      {target, SV_NO, 1, "old\n"},
      {target, SV_YES, 0, made},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog.value_or("(cancel)"));
    headless::Reset();
    std::filesystem::remove(target);
    if (c.answer != 0) {
      Write(target, "old\n");
      headless::ScriptMessageAnswer(c.answer);
    }
    headless::ScriptFileDialog(c.dialog);
    std::string name = Home("jazz");
    EXPECT_EQ(Make({Home("jazz")}, &name), c.result);
    EXPECT_EQ(Read(target), c.content);
    auto dialogs = headless::CallsNamed("FileDialog");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text, "Enter a new songlist name or select a list to overwrite");
    auto questions = headless::CallsNamed("ShowMessage");
    ASSERT_EQ(questions.size(), c.answer != 0 ? 1u : 0u);
    if (c.answer != 0) {
      EXPECT_EQ(questions[0].text, "This songlist already exists and will be overwritten\n\n'" + target + "'");
      EXPECT_EQ(headless::CallsNamed("ShowMessageCaption")[0].text, "Sonivar : CONTINUE ?");
    }
    if (c.result == 0) {
      EXPECT_EQ(name, target);
    }
  }
}

TEST_F(ListMake, MakeSongListMenuOpensTheNewList) {
  Songs({"rock/a.mp3", "rock/b.mp3"});
  ShowMainWindow();
  headless::ScriptDirDialog(Home("rock"));
  headless::ScriptFileDialog(g_songlistsdir + "/rock.svf");
  OnMenuMakeSongList();
  EXPECT_STREQ(g_songlistpath, (g_songlistsdir + "/rock.svf").c_str());
  EXPECT_EQ(g_nsongs, 2);
  EXPECT_EQ(headless::WindowTitle(WINDOWMAIN), "Sonivar rock  Stopped");
}

}  // namespace
