// "Save Song List As..." and the catalog.
#include "decoders/memfile.h"
#include "engine/list_commands.h"
#include "songlist/catalog.h"
#include "songlist/lists_fixture.h"
#include "engine/save_list_as.h"
#include "songlist/song_info.h"

namespace {

// Starts each test with an opened list of two songs whose play marks differ from those in its
// settings file. What a save writes, and into which settings file, can then be told from what was
// there before.
class SaveAs : public ListsTest {
 protected:
  void SetUp() override {
    ListsTest::SetUp();
    songs_ = Songs({"a.mp3", "b.mp3"});
    list_ = List("svsonglists/cur.svf", songs_);
    SetCurrentList(list_);
    ASSERT_EQ(OpenSongList(), 0);
    // Set after opening, because OpenSongList fills the marks from the settings file and would
    // replace them.
    l_songrec = {3, 0};
  }
  std::vector<std::string> songs_;
  std::string list_;
};

TEST_F(SaveAs, CopiesListAndSettingsAndOpensTheCopy) {
  ShowMainWindow();
  g_sets.random = 1;  // a live change that the copy must keep
  const std::string target = g_songlistsdir + "/copy.svf";
  // The name is given without an extension; the save adds .svf, so the target above is what must
  // appear on disk.
  headless::ScriptFileDialog(g_songlistsdir + "/copy");
  ASSERT_EQ(SaveSongListAs(), 0);
  EXPECT_EQ(Read(target), Read(list_));
  EXPECT_STREQ(g_songlistpath, target.c_str());
  EXPECT_EQ(g_settingspath, g_settingsdir + "/copy.svs");
  EXPECT_EQ(StoredRecord(g_settingspath).random, 1);
  // The live change belongs to the copy alone: the settings file of the list it was copied from
  // keeps its old value.
  EXPECT_EQ(StoredRecord(g_settingsdir + "/cur.svs").random, 0);
  EXPECT_EQ(l_songrec, (std::vector<uint16_t>{3, 0}));  // the marks went along
  EXPECT_EQ(FileLines(g_recentpath)[0], target);
  EXPECT_EQ(headless::WindowTitle(WINDOWMAIN), "Sonivar copy  Stopped");
}

TEST_F(SaveAs, OntoTheCurrentListUnderAnyNameOnlySavesItsSettings) {
  // The second name reaches the same file by way of "..", so comparing the two paths as text would
  // take it for another list.
  for (const std::string& name : {list_, g_songlistsdir + "/../svsonglists/cur.svf"}) {
    SCOPED_TRACE(name);
    g_sets.buffersize = 55;
    headless::ScriptFileDialog(name);
    headless::ScriptMessageAnswer(SV_YES);  // "overwrite?"
    ASSERT_EQ(SaveSongListAs(), 0);
    // A list copied onto itself could be cut to nothing before it is read, so the songs must still
    // be there.
    EXPECT_EQ(FileLines(list_), songs_);
    EXPECT_STREQ(g_songlistpath, list_.c_str());
    EXPECT_EQ(StoredRecord(g_settingspath).buffersize, 55);
  }
}

TEST_F(SaveAs, SameFileNameInAnotherFolderSharesTheSettingsFile) {
  const std::string target = Home("other/cur.svf");
  std::filesystem::create_directories(Home("other"));
  g_sets.tempo = 30;
  headless::ScriptFileDialog(target);
  ASSERT_EQ(SaveSongListAs(), 0);
  EXPECT_STREQ(g_songlistpath, target.c_str());
  // The settings file is named after the list's file name without its folder, so both lists use
  // cur.svs. Its size is two marks of 2 bytes each and one record, with nothing appended by the
  // second list.
  EXPECT_EQ(Size(g_settingsdir + "/cur.svs"), 2 * 2 + kSettingsRecordSize);
  EXPECT_EQ(g_sets.tempo, 30);
}

TEST_F(SaveAs, RefusedOverwriteChangesNothing) {
  const std::string target = List("svsonglists/taken.svf", {"/x.mp3"});
  headless::ScriptFileDialog(target);
  headless::ScriptMessageAnswer(SV_NO);
  EXPECT_EQ(SaveSongListAs(), 1);
  EXPECT_EQ(Read(target), "/x.mp3\n");
  EXPECT_STREQ(g_songlistpath, list_.c_str());
}

// A catalog is named after its list and lies in the home folder, not beside the list.
class Catalog : public ListsTest {
 protected:
  std::string CatalogText(const std::string& name) const { return Read(Home(name + ".txt")); }
};

TEST_F(Catalog, DescribesEverySongAndTheMissingOnes) {
  // The percent sign would come out garbled if the path were ever used as a printf format.
  Write(Home("m/100%.mp3"), std::string(1234, 'x'));
  Write(Home("m/big.mp3"), std::string(1234567, 'y'));
  const std::string list =
      List("svsonglists/cat.svf", {"# comment", Home("m/100%.mp3"), Home("m/gone.mp3"), Home("m/big.mp3")});
  SetCurrentList(list);
  ASSERT_EQ(OpenSongList(), 0);
  // Marks count only playable songs. The missing file takes neither a mark nor a number, so the 5
  // belongs to big.mp3, which is song 00002 although it is the third path in the list.
  l_songrec = {0, 5};
  ShowMainWindow();
  OnMenuMakeCatalog();
  // The songs hold no MPEG frame: their information says so after the size line.
  const std::string noheader =
      "Duration : 0:00\nLayer : 0\nMode : single channel\nBitrate : 0\nSamplerate : 0\n"
      "no id3 tag\n";
  // The blocks follow the order of the list, with the missing file in its place between the songs.
  // The largest file is a little over 1 MB and is shown as 2 MB, so that figure is not rounded to
  // the nearest.
  const std::string expected =
      "\nSonglist : " + list + "\n" +
      "\n00001 -----------------------------------------------\n" + Home("m/100%.mp3") + " +0\n" +
      "Size : 1,234 bytes\n" + noheader +
      "\n----------------------------------------------------\n" +
      "file not playable or not found:\n'" + Home("m/gone.mp3") + "'\n" +
      "\n00002 -----------------------------------------------\n" + Home("m/big.mp3") + " +5\n" +
      "Size : 1,234,567 bytes\n" + noheader +
      "\nLargest file 2 MB (1,234,567) '" + Home("m/big.mp3") + "'";
  EXPECT_EQ(CatalogText("cat"), expected);
  EXPECT_EQ(headless::WindowTitle(WINDOWMAIN), "cat  Catalog done");
  EXPECT_EQ(g_catalogrunning, 0);
}

TEST_F(Catalog, StopCancelsAndLeavesWhatWasWritten) {
  std::vector<std::string> s = Songs({"c1.mp3", "c2.mp3"});
  SetCurrentList(List("svsonglists/stop.svf", s));
  ASSERT_EQ(OpenSongList(), 0);
  ShowMainWindow();
  PostToGui([] { g_stopall = 1; });  // Stop pressed while the catalog runs
  OnMenuMakeCatalog();
  EXPECT_EQ(headless::WindowTitle(WINDOWMAIN), "stop  Catalog cancelled");
  // The stop is noticed before the first song is described, so only the heading is in the file,
  // and it is kept.
  EXPECT_EQ(CatalogText("stop"), "\nSonglist : " + std::string(g_songlistpath) + "\n");
  EXPECT_EQ(g_catalogrunning, 0);
}

TEST_F(Catalog, ListNamedLikeTheLogLeavesTheLogAlone) {
  svLog("an entry that must stay");
  // This list's usual catalog name would be svLog.txt, the log itself. The catalog keeps the
  // list's extension here and becomes svLog.svf.txt.
  SetCurrentList(List("svsonglists/svLog.svf", Songs({"l.mp3"})));
  ASSERT_EQ(OpenSongList(), 0);
  OnMenuMakeCatalog();
  EXPECT_TRUE(LogHas("an entry that must stay"));
  EXPECT_NE(Read(Home("svLog.svf.txt")).find("Songlist : "), std::string::npos);

  // The viewer finds the same file.
  OnMenuViewCatalog();
  EXPECT_EQ(headless::CallsNamed("svViewCatalog").size(), 1u);
}

TEST_F(Catalog, UnwritableCatalogEndsCleanly) {
  SetCurrentList(List("svsonglists/dir.svf", Songs({"d.mp3"})));
  ASSERT_EQ(OpenSongList(), 0);
  // A folder of that name makes opening the file for writing fail.
  std::filesystem::create_directories(Home("dir.txt"));  // the catalog's name is taken
  OnMenuMakeCatalog();
  EXPECT_TRUE(LogHas("OnMenuMakeCatalog svfopen failed on '" + Home("dir.txt") + "'"));
  // The running flag has to be cleared on the failing path too, or a catalog would seem to be in
  // progress from then on.
  EXPECT_EQ(g_catalogrunning, 0);
}

TEST_F(Catalog, ViewWithoutCatalogWarns) {
  // The list itself is never created: viewing needs only its name to work out which catalog to
  // look for.
  SetCurrentList(Home("svsonglists/none.svf"));
  OnMenuViewCatalog();
  ASSERT_EQ(headless::Warnings().size(), 1u);
  EXPECT_EQ(headless::Warnings()[0], "No catalog file '" + Home("none.txt") +
                                         "'\n\nMake one with the Make Catalog menu item.");
  EXPECT_TRUE(headless::CallsNamed("svViewCatalog").empty());
}

TEST_F(Catalog, SizeLinesFromDiskAndFromTheSongMemory) {
  EXPECT_EQ(FormatThousands(999), "999");
  EXPECT_EQ(FormatThousands(1000), "1,000");
  EXPECT_EQ(FormatThousands(999999), "999,999");
  EXPECT_EQ(FormatThousands(5000000000LL), "5000,000,000");

  // A loaded song of 2048 bytes in the song memory, shown as List window rows.
  static unsigned char memory[2048];
  const std::string path = Home("loaded.mp3");
  std::snprintf(g_loadedpaths[0], sizeof g_loadedpaths[0], "%s", path.c_str());
  g_songmemptr[0] = memory;
  // The start of the next song marks the end of this one, so the size is the distance between the
  // two pointers, 2048. No file was written at the path, so the number can come only from memory.
  g_songmemptr[1] = memory + sizeof memory;
  g_nloaded = 1;
  headless::SetWindow(WINDOWLIST, true);
  EXPECT_EQ(DumpSongInfo(path.c_str(), nullptr, 0), 2048);
  const std::vector<std::string> rows = headless::ListRows(WINDOWLIST, 6084);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], "Size : 2,048 bytes");
  // Unloads the song, since the pointers refer to this test's own buffer and the next call must
  // look on disk.
  g_nloaded = 0;

  EXPECT_EQ(DumpSongInfo(Home("absent.mp3").c_str(), nullptr, 1), 0);
  EXPECT_TRUE(LogHas("svfopen '" + Home("absent.mp3") + "'"));
}

}  // namespace
