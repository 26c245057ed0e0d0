// Playlists of other players: reading M3U, M3U8 and PLS files into songs, lists made of
// them wherever items become a list, and the current list saved as M3U8.
#include <algorithm>
#include <optional>

#include "engine/list_commands.h"
#include "engine/save_list_as.h"
#include "songlist/lists_fixture.h"
#include "songlist/playlist_file.h"
#include "songlist/song_list_make.h"

namespace {

// Every test finds five songs on disk: four under pl/, where the playlists are written, and one
// under abs/, which a playlist reaches only by a ../ name or a full path. Expected songs are given
// as names under the home folder and compared as full paths, so both which songs are found and
// their order count.
class Playlists : public ListsTest {
 protected:
  void SetUp() override {
    ListsTest::SetUp();
    // The last name is "été" in UTF-8 bytes. The UTF-8 cases and the Latin-1 cases below must all
    // end at this one file, so its spelling here fixes what a converted name has to look like.
    Songs({"pl/a.mp3", "pl/b c.mp3", "pl/sub/d.ogg", "abs/e.flac", "pl/\xC3\xA9t\xC3\xA9.mp3"});
  }
  static std::vector<std::string> PathsOf(const Playlist& list) {
    std::vector<std::string> paths;
    for (const PlaylistEntry& e : list.entries) paths.push_back(e.path);
    return paths;
  }
  std::vector<std::string> Homes(const std::vector<std::string>& names) const {
    std::vector<std::string> paths;
    for (const std::string& name : names) paths.push_back(Home(name));
    return paths;
  }
  // The pointers passed on belong to items, so they hold only for the length of the call. An empty
  // name asks for the dropped-files list and comes back holding its path, which is why the tests
  // clear name before they make another list.
  static int Make(const std::vector<std::string>& items, std::string* name) {
    std::vector<const char*> p;
    for (const std::string& item : items) p.push_back(item.c_str());
    return svSongListMake(static_cast<int>(p.size()), p.data(), name);
  }
};

TEST_F(Playlists, TextsGiveTheirLocalSongsAndOneLineForTheRest) {
  struct Case {
    const char* name;  // under pl/
    std::string text;
    std::vector<std::string> songs;  // under the home folder
    const char* skipped;             // "<n> entr..." of the log line, null when none
  };
  const std::string e = Home("abs/e.flac");
  // In remote.m3u only a.mp3 of the eight lines is kept: two web addresses, the rtsp one, the
  // missing file, the other host, the drive path and the URI with %00 make the 7 entries. In
  // order.pls the File numbers set the order, and NumberOfEntries=2 does not cut off the third. In
  // other.pls the File1 of the foreign section and the title without a file are not counted, so 3
  // remain: file2, File4 and the empty File5.
  const Case cases[] = {
      {"plain.m3u", "#EXTM3U\n#EXTINF:12,A\na.mp3\n" + e + "\n# a comment\n\n",
       {"pl/a.mp3", "abs/e.flac"}, nullptr},
      {"dots.m3u", "./sub/../a.mp3\n../abs/e.flac\n", {"pl/a.mp3", "abs/e.flac"}, nullptr},
      {"uri.m3u",
       "file://" + Home("pl/b%20c.mp3") + "\nFILE://localhost" + Home("pl/sub/d%2Eogg") + "\nfile:" + e + "\n",
       {"pl/b c.mp3", "pl/sub/d.ogg", "abs/e.flac"}, nullptr},
      {"remote.m3u",
       "http://radio.example/live.mp3\nhttps://x.example/a.ogg\nrtsp://cam/a\nmissing.mp3\na.mp3\n"
       "file://otherhost/pl/a.mp3\nC:\\Music\\a.mp3\nfile:///a%00b.mp3\n",
       {"pl/a.mp3"}, "7 entries"},
      {"crlf.m3u", "#EXTM3U\r\n#EXTINF:1,A\r\na.mp3\r\nsub/d.ogg\r\n\r\n", {"pl/a.mp3", "pl/sub/d.ogg"}, nullptr},
      {"cr.m3u", "a.mp3\rsub/d.ogg\r", {"pl/a.mp3", "pl/sub/d.ogg"}, nullptr},
      {"bom.m3u8", "\xEF\xBB\xBF#EXTM3U\nsub/d.ogg\n  a.mp3\t\n", {"pl/sub/d.ogg", "pl/a.mp3"}, nullptr},
      {"utf8.m3u", "\xC3\xA9t\xC3\xA9.mp3\n", {"pl/\xC3\xA9t\xC3\xA9.mp3"}, nullptr},
      {"latin1.m3u", "\xE9t\xE9.mp3\n", {"pl/\xC3\xA9t\xC3\xA9.mp3"}, nullptr},
      // M3U8 is UTF-8: Latin-1 bytes there are taken as they are, and name no file.
      {"latin1.m3u8", "\xE9t\xE9.mp3\na.mp3\n", {"pl/a.mp3"}, "1 entry"},
      {"order.pls",
       "[playlist]\r\nFile3=" + e + "\r\nTitle3=E\r\nFile1=a.mp3\r\nLength1=5\r\nFile2=sub/d.ogg\r\n"
       "NumberOfEntries=2\r\nVersion=2\r\n",
       {"pl/a.mp3", "pl/sub/d.ogg", "abs/e.flac"}, nullptr},
      {"other.pls",
       "[other]\nFile1=a.mp3\n[playlist]\nfile2=http://radio.example/s\nFILE10=sub/d.ogg\nFile4=gone.mp3\n"
       "Title7=no file\nFile5=\n",
       {"pl/sub/d.ogg"}, "3 entries"},
      {"latin1.pls", "[playlist]\nFile1=\xE9t\xE9.mp3\n", {"pl/\xC3\xA9t\xC3\xA9.mp3"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    svLogClear();
    const std::string path = Home(std::string("pl/") + c.name);
    Write(path, c.text);
    Playlist list;
    // Skipped entries are no failure: the result is 0 even for the playlists that lose some of
    // their lines.
    ASSERT_EQ(ReadPlaylist(path.c_str(), &list), 0);
    EXPECT_EQ(PathsOf(list), Homes(c.songs));
    const std::string tail = " of '" + path + "' skipped: not found or not local";
    if (c.skipped != nullptr) {
      EXPECT_EQ(LogCount("ReadPlaylist " + std::string(c.skipped) + tail), 1);
    }
    // This matches the summary line whatever its number, so a second line with another count fails
    // here, as does any such line for a playlist that loses nothing.
    EXPECT_EQ(LogCount(tail), c.skipped != nullptr ? 1 : 0);
  }
}

// The text goes straight to the parser with /m as the folder for relative names. None of these
// files exist, and the entries still come back: looking for the file on disk is not part of
// parsing.
TEST_F(Playlists, TitlesAndLengthsStayWithTheirEntries) {
  struct Case {
    const char* text;
    PlaylistFormat format;
    std::vector<PlaylistEntry> entries;
  };
  // A length of -1 stands for unknown, and it is also what an entry without any information gets.
  // In the PLS case the lines for number 2 come first and its File2 line comes last, yet the three
  // values are joined by their number and entry 1 leads the result.
  const Case cases[] = {
      {"#EXTM3U\n#EXTINF:215,Artist - Song\n/m/a.mp3\n/m/b.mp3\n", PlaylistFormat::kM3u,
       {{"/m/a.mp3", "Artist - Song", 215}, {"/m/b.mp3", "", -1}}},
      // Attributes before the title, a comma inside their quotes, an unknown length.
      {"#EXTINF:-1 tvg-name=\"x, y\" group=\"g\",  The Title \nc.mp3\n", PlaylistFormat::kM3u8,
       {{"/m/c.mp3", "The Title", -1}}},
      // The length and title of a URL that is skipped go with it.
      {"#EXTINF:5,Radio\nhttp://r.example/\nd.mp3\n", PlaylistFormat::kM3u, {{"/m/d.mp3", "", -1}}},
      {"#extinf:7,\xC9t\xE9\nd.mp3\n", PlaylistFormat::kM3u, {{"/m/d.mp3", "\xC3\x89t\xC3\xA9", 7}}},
      {"[playlist]\nLength2=-1\nTitle2=Two\nFile2=b.mp3\nFile1=a.mp3\nTitle1=One\nLength1=61\n",
       PlaylistFormat::kPls, {{"/m/a.mp3", "One", 61}, {"/m/b.mp3", "Two", -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParsePlaylistText(c.text, c.format, "/m").entries, c.entries);
  }
}

TEST_F(Playlists, FileUrisDecodeToLocalPaths) {
  struct Case {
    const char* uri;
    std::optional<std::string> path;
  };
  // Escapes are decoded byte by byte, so %C3%A9 gives the two UTF-8 bytes of é and %2f a plain
  // slash. An escaped NUL or line feed refuses the whole URI: the first would end a C string
  // early, the second would split the path in a list that holds one path per line.
  const Case cases[] = {
      {"file:///music/a%20b.mp3", "/music/a b.mp3"},
      {"file://localhost/x%2fy", "/x/y"},
      {"FILE://LocalHost/%C3%A9.ogg", "/\xC3\xA9.ogg"},
      {"file:/plain/100%.mp3", "/plain/100%.mp3"},  // a % that starts no escape stays
      {"file:///a%4", "/a%4"},
      {"file://server/share/a.mp3", std::nullopt},
      {"file://localhost", std::nullopt},
      {"file:relative.mp3", std::nullopt},
      {"file:///a%00.mp3", std::nullopt},
      {"file:///a%0Ab.mp3", std::nullopt},
      {"http://example.com/a.mp3", std::nullopt},
      {"/music/a.mp3", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    std::string path;
    const bool local = FileUriToPath(c.uri, &path);
    EXPECT_EQ(local, c.path.has_value());
    // When the two disagree, the check above has already reported it; the guard keeps an empty
    // optional from being read.
    if (local && c.path) {
      EXPECT_EQ(path, *c.path);
    }
  }
}

TEST_F(Playlists, UnreadablePlaylistIsLogged) {
  Playlist list;
  const std::string gone = Home("pl/gone.m3u");
  EXPECT_EQ(ReadPlaylist(gone.c_str(), &list), 1);
  EXPECT_TRUE(LogHas("ReadPlaylist svfopen failed on '" + gone + "'"));
  std::string name;
  // The failed playlist is the only item, so no list can be made and the caller sees 1. The log
  // then has two lines, one from the reader and one naming the item that was being resolved.
  EXPECT_EQ(Make({gone}, &name), 1);
  EXPECT_TRUE(LogHas("svSongListResolveItem svSongListAddFromPlaylist failed on '" + gone + "'"));
}

// A playlist item anywhere items become a list: its songs make the dropped-files list,
// as a drop of those songs would, with the other items around it in their places.
TEST_F(Playlists, PlaylistItemsMakeAListOfTheirSongs) {
  // The web address in the middle is dropped without ending the list, so the songs on both sides
  // of it must come out in this order.
  const std::string m3u = List("pl/mix.m3u", {"#EXTM3U", "#EXTINF:3,B", "b c.mp3", "http://r.example/", "a.mp3"});
  const std::string e = Home("abs/e.flac");
  const std::vector<std::string> songs = Homes({"pl/b c.mp3", "pl/a.mp3"});
  std::string name;
  ASSERT_EQ(Make({m3u}, &name), 0);
  EXPECT_EQ(name, g_droplistpath);
  EXPECT_EQ(FileLines(name), songs);
  EXPECT_EQ(LogCount("ReadPlaylist 1 entry of '" + m3u + "' skipped: not found or not local"), 1);

  name.clear();
  // A song placed before the playlist stays before its songs: the result is e.flac, then b c.mp3,
  // then a.mp3.
  ASSERT_EQ(Make({e, m3u}, &name), 0);
  EXPECT_EQ(FileLines(name), (std::vector<std::string>{e, songs[0], songs[1]}));

  // Dropped on a window.
  DropFilesMakeList({m3u});
  EXPECT_STREQ(g_songlistpath, g_droplistpath.c_str());
  EXPECT_EQ(g_nsongs, 2);

  // Chosen with Open Song List.
  SetCurrentList("");
  ShowMainWindow();
  const std::string pls = Home("pl/radio.pls");
  // File2 is written before File1 so that the expected order, d.ogg and then a.mp3, can come only
  // from the numbers.
  Write(pls, "[playlist]\nFile2=a.mp3\nFile1=sub/d.ogg\nNumberOfEntries=2\n");
  headless::ScriptFileDialog(pls);
  OnMenuOpenSongList();
  EXPECT_STREQ(g_songlistpath, g_droplistpath.c_str());
  EXPECT_EQ(g_nsongs, 2);
  EXPECT_EQ(FileLines(g_droplistpath), Homes({"pl/sub/d.ogg", "pl/a.mp3"}));

  // A playlist of nothing that plays here makes no list.
  const std::string remote = List("pl/remote.m3u8", {"https://r.example/a.mp3"});
  name.clear();
  EXPECT_EQ(Make({remote}, &name), 1);
  EXPECT_TRUE(LogHas("svSongListMake no items for a new songlist"));
  // The dropped-files list still has the two songs of radio.pls: a make that finds nothing must
  // not empty the list that is already there, which is also the current one.
  EXPECT_EQ(FileLines(g_droplistpath), Homes({"pl/sub/d.ogg", "pl/a.mp3"}));
}

TEST_F(Playlists, NestedPlaylistsGoOneLevelDeepAndNeverRound) {
  const std::string inner = List("pl/inner.m3u", {"sub/d.ogg", "deeper.m3u"});
  const std::string deeper = List("pl/deeper.m3u", {"a.mp3"});
  // The outer list gives a.mp3, then inner.m3u one level down gives d.ogg, but deeper.m3u inside
  // it is one level too many and its a.mp3 is not added a second time. The outer list's own name
  // is skipped as well, and reading goes on to e.flac.
  const std::string outer = List("pl/outer.m3u8", {"a.mp3", "inner.m3u", "outer.m3u8", "../abs/e.flac"});
  std::string name;
  ASSERT_EQ(Make({outer}, &name), 0);
  EXPECT_EQ(FileLines(name), Homes({"pl/a.mp3", "pl/sub/d.ogg", "abs/e.flac"}));
  EXPECT_EQ(LogCount("svSongListAddFromPlaylist playlists nested deeper than 1 levels, skipped '" + deeper + "'"), 1);
  EXPECT_EQ(LogCount("svSongListAddFromPlaylist playlist names itself, skipped '" + outer + "'"), 1);

  // One that names itself gives its songs once.
  const std::string self = List("pl/self.m3u", {"self.m3u", "a.mp3"});
  name.clear();
  ASSERT_EQ(Make({self}, &name), 0);
  EXPECT_EQ(FileLines(name), Homes({"pl/a.mp3"}));
}

TEST_F(Playlists, PlaylistsInsideAFolderAreLeftOut) {
  // An album folder's playlist names the same songs again.
  List("pl/sub/album.m3u", {"d.ogg"});
  // With both playlists followed, d.ogg would be in the list three times; the folder scan must
  // give it once.
  Write(Home("pl/sub/album.pls"), "[playlist]\nFile1=d.ogg\n");
  std::string name;
  ASSERT_EQ(Make({Home("pl/sub")}, &name), 0);
  EXPECT_EQ(FileLines(name), Homes({"pl/sub/d.ogg"}));
  // Leaving them out is normal for a folder, so the log does not mention them, unlike a playlist
  // skipped for its nesting.
  EXPECT_FALSE(LogHas("album"));
}

TEST_F(Playlists, TitlesAndLengthsAreWrittenWhereKnown) {
  // The four entries cover each mix of known and unknown. A length without a title borrows the
  // file's name without its extension, a title without a length is written with -1, and an entry
  // with neither gets no #EXTINF line. The line break inside a title becomes a space, since the
  // rest would otherwise be read as an entry of its own.
  const std::vector<PlaylistEntry> entries = {
      {"/m/a.mp3", "Artist - Song", 215}, {"/m/b.flac", "", 9}, {"/m/c.ogg", "Two\nlines", -1}, {"/m/d.wav", "", -1}};
  EXPECT_EQ(M3u8Text(entries), "#EXTM3U\n#EXTINF:215,Artist - Song\n/m/a.mp3\n#EXTINF:9,b\n/m/b.flac\n"
                               "#EXTINF:-1,Two lines\n/m/c.ogg\n/m/d.wav\n");
  // Reading back does not give quite the same entries: b.flac now has the title "b" and the broken
  // title is one line. All paths are absolute, so the folder passed here has no effect.
  EXPECT_EQ(ParsePlaylistText(M3u8Text(entries), PlaylistFormat::kM3u8, "/").entries,
            (std::vector<PlaylistEntry>{{"/m/a.mp3", "Artist - Song", 215},
                                        {"/m/b.flac", "b", 9},
                                        {"/m/c.ogg", "Two lines", -1},
                                        {"/m/d.wav", "", -1}}));
}

// The current list mixes a comment and a CD track in with four songs, so an export can be told
// from a plain copy: a playlist holds only the songs, while a copied song list keeps every line.
class SaveAsPlaylist : public Playlists {
 protected:
  void SetUp() override {
    Playlists::SetUp();
    // The drive is added before the list is opened, because the list names a track on it.
    AddCdDrive(1, 'D', 3);
    songs_ = Homes({"pl/a.mp3", "pl/b c.mp3", "pl/\xC3\xA9t\xC3\xA9.mp3", "abs/e.flac"});
    std::vector<std::string> lines = {"# comment", songs_[0], "D:/Track02.cda", songs_[1], songs_[2], songs_[3]};
    list_ = List("svsonglists/cur.svf", lines);
    SetCurrentList(list_);
    ASSERT_EQ(OpenSongList(), 0);
  }
  // What an exported playlist must name, in list order; the CD track is deliberately not among
  // them.
  std::vector<std::string> songs_;
  std::string list_;
};

TEST_F(SaveAsPlaylist, M3u8IsWrittenAndReadsBackAsTheSameSongs) {
  // A WAV song whose header gives its length: 2 s of 8 kHz mono 8-bit sound.
  std::string bytes = "RIFF" + std::string("\xa4\x3e\x00\x00", 4) + "WAVEfmt " +
                      std::string("\x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00\x40\x1f\x00\x00\x01\x00\x08\x00", 20) +
                      "data" + std::string("\x80\x3e\x00\x00", 4) + std::string(16000, '\x80');
  // 16000 bytes of sound at 8000 bytes a second last 2 seconds, the number expected in the #EXTINF
  // line.
  Write(Home("abs/two.wav"), bytes);
  songs_.push_back(Home("abs/two.wav"));
  // The list is rewritten but not opened again. The export still has to include the new song, so
  // it must read the list file and not what was loaded earlier.
  List("svsonglists/cur.svf", {songs_[0], "D:/Track02.cda", songs_[1], songs_[2], songs_[3], songs_[4]});
  // The extension selects the export in either case of its letters, and both names must produce
  // the same text.
  for (const char* file : {"out.m3u8", "out.M3U"}) {
    SCOPED_TRACE(file);
    const std::string target = g_songlistsdir + "/" + file;
    headless::ScriptFileDialog(target);
    ASSERT_EQ(SaveSongListAs(), 0);
    EXPECT_STREQ(g_songlistpath, list_.c_str());  // an export: the list stays current
    EXPECT_FALSE(Exists(target + ".svf"));
    const std::string text = Read(target);
    // The first four songs have neither title nor length and stand as bare paths. Only the WAV
    // file has a known length, so it gets an information line with its file name as the title.
    EXPECT_EQ(text, "#EXTM3U\n" + songs_[0] + "\n" + songs_[1] + "\n" + songs_[2] + "\n" + songs_[3] + "\n" +
                        "#EXTINF:2,two\n" + songs_[4] + "\n");
    Playlist back;
    ASSERT_EQ(ReadPlaylist(target.c_str(), &back), 0);
    EXPECT_EQ(PathsOf(back), songs_);
    EXPECT_EQ(back.skipped, 0);
  }
  // And a list made of it holds the same songs.
  std::string name;  // empty: the dropped-files list
  ASSERT_EQ(Make({g_songlistsdir + "/out.m3u8"}, &name), 0);
  EXPECT_EQ(FileLines(name), songs_);
}

TEST_F(SaveAsPlaylist, OtherNamesStillSaveASongList) {
  const std::string target = g_songlistsdir + "/copy.pls";
  headless::ScriptFileDialog(target);
  ASSERT_EQ(SaveSongListAs(), 0);
  // Only the M3U names export. Any other extension, even that of a playlist format that can be
  // read, gets .svf added, and the new file becomes the current list.
  EXPECT_STREQ(g_songlistpath, (target + ".svf").c_str());
  EXPECT_EQ(Read(target + ".svf"), Read(list_));
}

TEST_F(SaveAsPlaylist, ExistingPlaylistIsReplacedOnlyWhenTheUserSaysSo) {
  const std::string target = g_songlistsdir + "/old.m3u8";
  Write(target, "#EXTM3U\n/old.mp3\n");
  headless::ScriptFileDialog(target);
  headless::ScriptMessageAnswer(SV_NO);
  EXPECT_EQ(SaveSongListAs(), 1);
  EXPECT_EQ(Read(target), "#EXTM3U\n/old.mp3\n");
  headless::ScriptFileDialog(target);
  headless::ScriptMessageAnswer(SV_YES);
  ASSERT_EQ(SaveSongListAs(), 0);
  // One header line and four songs make 5 lines; these songs have no known title or length, so
  // there are no information lines to count.
  EXPECT_EQ(FileLines(target).size(), 1u + songs_.size());
}

TEST_F(SaveAsPlaylist, PlaylistThatCannotBeWrittenIsLogged) {
  const std::string target = Home("no/such/folder/out.m3u8");
  headless::ScriptFileDialog(target);
  EXPECT_EQ(SaveSongListAs(), 1);
  // The folder does not exist, so opening the file fails with errno 2, no such file or directory.
  EXPECT_TRUE(LogHas("WritePlaylist cannot write errno=2 '" + target + "'"));
  EXPECT_FALSE(Exists(target + ".tmp"));
}

}  // namespace
