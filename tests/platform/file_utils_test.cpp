/*
 * Runs the text, path, line-reading and file helpers against tables of inputs with their expected
 * results, and against real files made below the fixture's home_ folder. Plain TEST cases cover
 * functions that need no files or log; the others derive from FileUtilsTest, whose Make writes a
 * file and whose Contents reads one back for comparison. Many failures are checked by the return
 * value and by the logged text with its errno number, so rewording a log message breaks tests here
 * as well. The drive table and SONIVAR_HOME are shared by the whole process, so the tests that
 * change them set them again before they end.
 */
#include "core/song_types.h"
#include "platform/file_utils.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "cd/cd_drives.h"
#include "platform_fixture.h"

namespace {

namespace fs = std::filesystem;

class FileUtilsTest : public PlatformTest {
 protected:
  // Parent folders are created as needed, and a file already at that path is replaced. Binary mode
  // keeps CR, LF and zero bytes exactly as given. The returned full path can go straight to the
  // function under test.
  std::string Make(const std::string& name, const std::string& content) const {
    std::string path = home_ / name;
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  // A file that cannot be opened reads as an empty string, so comparing with non-empty content
  // also proves that the file exists.
  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

// ---- Texts ------------------------------------------------------------------------------

TEST(FormatTest, Seconds) {
  // Hours appear from 3600 seconds on and are not padded: 3723 = 1 * 3600 + 2 * 60 + 3 gives
  // "1:02:03". The largest value checks that nothing overflows: 2147483647 = 596523 * 3600 + 14 *
  // 60 + 7. Negative times have no text but "?".
  struct {
    int32_t seconds;
    const char* text;
  } cases[] = {{0, "0:00"},        {59, "0:59"},       {60, "1:00"},
               {3599, "59:59"},    {3600, "1:00:00"},  {3723, "1:02:03"},
               {-1, "?"},          {INT32_MIN, "?"},   {INT32_MAX, "596523:14:07"}};
  for (const auto& c : cases) EXPECT_EQ(FormatSeconds(c.seconds), c.text) << c.seconds;
}

TEST(FormatTest, Milliseconds) {
  // Tenths are cut, not rounded: 99 ms stays ".0", and 59999 ms stays "59.9" instead of carrying
  // into the next minute. Hours have at least two digits and grow when needed, as 360000000 ms =
  // 100 hours shows.
  struct {
    int32_t ms;
    const char* text;
  } cases[] = {{3723456, "01:02:03.4"}, {0, "00:00:00.0"},   {99, "00:00:00.0"},
               {59999, "00:00:59.9"},   {360000000, "100:00:00.0"}, {-1, "?"},
               {INT32_MAX, "596:31:23.6"}};
  for (const auto& c : cases) EXPECT_EQ(FormatMilliseconds(c.ms), c.text) << c.ms;
}

// The comparison ignores case and takes the whole extension, so ".aiff" does not pass for ".aif".
// A file name that consists of the extension alone does not have it, and an empty or null argument
// gives false.
TEST(ExtensionTest, HasExtension) {
  struct {
    const char* path;
    const char* ext;
    bool has;
  } cases[] = {
      {"/music/Song.MP3", ".mp3", true}, {"a.mp3", ".MP3", true},   {".mp3", ".mp3", false},
      {"a.mp3x", ".mp3", false},         {"amp3", ".mp3", false},   {"a.aiff", ".aif", false},
      {"", ".mp3", false},               {"a.mp3", "", false},      {nullptr, ".mp3", false},
      {"a.mp3", nullptr, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HasExtension(c.path, c.ext), c.has)
        << (c.path ? c.path : "null") << " " << (c.ext ? c.ext : "null");
}

TEST(ExtensionTest, AudioExtensionsAreTheSongFileTypes) {
  for (const char* path : {"a.mp1", "a.MP2", "a.mp3", "a.ogg", "a.wma", "a.aif", "a.aiff", "a.wav",
                           "a.aac", "a.m2a", "a.m4a", "a.mp4", "a.fla", "a.FLAC"})
    EXPECT_TRUE(HasAudioExtension(path)) << path;
  // Song lists, playlists and CD tracks are no audio files here, although they can lead to songs;
  // a caller has to handle them separately.
  for (const char* path : {"a.svf", "a.svs", "a.m3u", "D:/Track01.cda", "a.txt", ".mp3", ""})
    EXPECT_FALSE(HasAudioExtension(path)) << path;
}

// The last dot counts only when it stands after the last slash, so "/a.b/song" stays whole and
// "x.tar.gz" loses just ".gz". A leading dot is cut too, which leaves "/a/" of "/a/.hidden";
// HasExtension treats such a name differently. The result is 1 even if there was nothing to cut,
// and 0 for an empty or null path.
TEST(ExtensionTest, CutExtensionCutsOnlyTheFileName) {
  struct {
    const char* path;
    const char* cut;
  } cases[] = {{"/a/b.c/song.mp3", "/a/b.c/song"}, {"/a.b/song", "/a.b/song"},
               {"song", "song"},                   {"x.tar.gz", "x.tar"},
               {"/a/.hidden", "/a/"}};
  for (const auto& c : cases) {
    // CutExtension shortens the text in place, so each case needs a writable copy of its literal.
    char path[64];
    std::snprintf(path, sizeof path, "%s", c.path);
    EXPECT_EQ(CutExtension(path), 1);
    EXPECT_STREQ(path, c.cut);
  }
  char empty[1] = "";
  EXPECT_EQ(CutExtension(empty), 0);
  EXPECT_EQ(CutExtension(nullptr), 0);
}

// The size includes the terminating zero: "list.svf" has 8 characters, so 9 bytes are enough and 8
// are not. A name that does not fit is refused with an empty result, not shortened.
TEST_F(FileUtilsTest, FilenameFromPathname) {
  struct {
    const char* path;
    size_t outsize;
    int result;
    const char* name;
  } cases[] = {{"/a/b/list.svf", 64, 0, "list.svf"}, {"list.svf", 64, 0, "list.svf"},
               {"/a/b/", 64, 1, ""},                 {"", 64, 1, ""},
               {nullptr, 64, 1, ""},                 {"/a/list.svf", 9, 0, "list.svf"},
               {"/a/list.svf", 8, 1, ""}};
  for (const auto& c : cases) {
    char out[64] = "";
    EXPECT_EQ(FilenameFromPathname(c.path, out, c.outsize), c.result) << (c.path ? c.path : "null");
    EXPECT_STREQ(out, c.name);
  }
  EXPECT_EQ(FilenameFromPathname("/a/list.svf", nullptr, 64), 1);
  // One entry is expected: the 8-byte case logs this text, and the call with a null buffer must
  // not add another.
  EXPECT_EQ(LogCount("FilenameFromPathname name does not fit 8 bytes '/a/list.svf'"), 1);
}

// StrEqualNoCase follows strcmp in that 0 means equal, so its result must not be read as a truth
// value. Null compares as different.
TEST(TextTest, NoCaseComparisons) {
  EXPECT_EQ(StrEqualNoCase("SvDrop.SVF", "svdrop.svf"), 0);
  EXPECT_EQ(StrEqualNoCase("svdrop", "svdrop.svf"), 1);
  EXPECT_EQ(StrEqualNoCase("", ""), 0);
  EXPECT_EQ(StrEqualNoCase(nullptr, "a"), 1);
  EXPECT_EQ(StrEqualNoCase("a", nullptr), 1);

  const char* text = "Play The Song";
  // The result points into the searched text itself, at the first matching character: "The" begins
  // 5 characters into "Play The Song".
  EXPECT_EQ(StrFindNoCase(text, "the"), text + 5);
  EXPECT_EQ(StrFindNoCase(text, "SONG"), text + 9);
  EXPECT_EQ(StrFindNoCase(text, "songs"), nullptr);
  EXPECT_EQ(StrFindNoCase(nullptr, "a"), nullptr);
  EXPECT_EQ(StrFindNoCase(text, nullptr), nullptr);
}

// Leading digits are read up to the first other character, and no digits at all count as a valid
// 0. A minus sign is not a digit, so "-5" gives 0. The two overflow forms differ: 2147483648
// passes the limit when its last digit is added, 21474836470 already when 2147483647 is multiplied
// by ten. On overflow the output keeps its old value.
TEST(TextTest, ParseDecimal) {
  struct {
    const char* text;
    int result;
    int32_t value;  // -7: left unchanged
  } cases[] = {{"123abc", 0, 123},       {"", 0, 0},          {"abc", 0, 0},
               {"-5", 0, 0},             {"007", 0, 7},       {"2147483647", 0, INT32_MAX},
               {"2147483648", 1, -7},    {"99999999999", 1, -7}, {"21474836470", 1, -7}};
  for (const auto& c : cases) {
    int32_t value = -7;
    EXPECT_EQ(ParseDecimal(c.text, &value), c.result) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
  int32_t value = 0;
  EXPECT_EQ(ParseDecimal(nullptr, &value), 1);
  EXPECT_EQ(ParseDecimal("1", nullptr), 1);
}

// ---- Line reader ---------------------------------------------------------------------------

class LineReaderTest : public FileUtilsTest {
 protected:
  // Every line of content as svfgets reads it with a buffer of size bytes, checking
  // that nothing is written past the buffer.
  std::vector<std::string> ReadAll(const std::string& content, size_t size) {
    std::string path = Make("lines.svf", content);
    FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr);
    // The 16 bytes behind the size passed to svfgets act as a guard: any '#' that has changed
    // after a line shows a write past the end.
    std::vector<char> memory(size + 16, '#');
    std::vector<std::string> lines;
    while (svfgets(memory.data(), size, f) != nullptr) {
      lines.emplace_back(memory.data());
      EXPECT_EQ(std::string(memory.begin() + static_cast<long>(size), memory.end()), std::string(16, '#'));
    }
    std::fclose(f);
    return lines;
  }
};

TEST_F(LineReaderTest, AnyRunOfCrAndLfEndsALine) {
  using Lines = std::vector<std::string>;
  // Blank lines disappear because a run of line ends counts as one, whatever its mix of CR and LF.
  // A "#comment" line comes back like the others, so skipping comments is left to the caller. The
  // last line needs no line end.
  EXPECT_EQ(ReadAll("a\r\n\r\nbb\rccc\n\n\n#comment\r\nlast", 64), (Lines{"a", "bb", "ccc", "#comment", "last"}));
  EXPECT_EQ(ReadAll("\r\n\nfirst\n", 64), (Lines{"first"}));
  EXPECT_EQ(ReadAll("", 64), Lines{});
  EXPECT_EQ(ReadAll("\r\n\r\n", 64), Lines{});
}

TEST_F(LineReaderTest, LinesLongerThanTheBufferAreSkippedWhole) {
  using Lines = std::vector<std::string>;
  // A 5-byte buffer holds 4 characters and the zero. The 10-character line is dropped as a whole;
  // handing it out in pieces would give a caller false lines such as "efgh".
  EXPECT_EQ(ReadAll("abcdefghij\nxy", 5), (Lines{"xy"}));
  EXPECT_EQ(ReadAll("abcd\r\nefgh", 5), (Lines{"abcd", "efgh"}));  // exactly full: kept
  EXPECT_EQ(ReadAll("ab\n", 2), Lines{});
  EXPECT_EQ(ReadAll("first\nabcdefghij", 6), (Lines{"first"}));  // the last line, no line end
  std::string longline(300, 'p');  // a song list line beyond a 260-byte buffer
  // The long line has 300 + 4 = 304 bytes and the buffer room for 260, the two numbers in the log
  // line. Its neighbours on both sides must still arrive.
  EXPECT_EQ(ReadAll("a.mp3\n" + longline + ".mp3\r\nb.mp3", 261), (Lines{"a.mp3", "b.mp3"}));
  EXPECT_TRUE(LogHas("svfgets line of 304 bytes longer than 260, skipped"));
}

// A size of 1 has room for the zero alone, so it is refused like 0. Refused calls must leave both
// the buffer and the file position as they were, which the last read proves by still getting the
// whole first line.
TEST_F(LineReaderTest, BadArgumentsReadNothing) {
  std::string path = Make("lines.svf", "abc\n");
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char buf[4] = "zz";
  EXPECT_EQ(svfgets(buf, 1, f), nullptr);
  EXPECT_EQ(svfgets(buf, 0, f), nullptr);
  EXPECT_EQ(svfgets(nullptr, 4, f), nullptr);
  EXPECT_EQ(svfgets(buf, 4, nullptr), nullptr);
  EXPECT_STREQ(buf, "zz");
  EXPECT_STREQ(svfgets(buf, 4, f), "abc");  // nothing was consumed
  std::fclose(f);
}

TEST_F(LineReaderTest, ReadErrorIsLogged) {
  FILE* f = std::fopen(home_.path().c_str(), "r");  // a folder: reads fail with EISDIR
  ASSERT_NE(f, nullptr);
  char buf[16];
  EXPECT_EQ(svfgets(buf, sizeof buf, f), nullptr);
  std::fclose(f);
  // 21 is EISDIR on Linux, where opening a folder for reading works and the error first appears at
  // the read.
  EXPECT_TRUE(LogHas("svfgets 1 fgetc errno=21"));
}

// ---- Files and folders ------------------------------------------------------------------------

TEST_F(FileUtilsTest, ExistenceTests) {
  std::string file = Make("a/file.txt", "x");
  std::string dir = home_ / "a";
  ASSERT_EQ(symlink(file.c_str(), (home_ / "link").c_str()), 0);
  EXPECT_TRUE(svFileExists(file.c_str()));
  EXPECT_FALSE(svDirExists(file.c_str()));
  EXPECT_TRUE(svDirExists(dir.c_str()));
  EXPECT_FALSE(svFileExists(dir.c_str()));
  // A symbolic link is judged by its target.
  EXPECT_TRUE(svFileExists((home_ / "link").c_str()));
  EXPECT_FALSE(svFileExists((home_ / "none").c_str()));
  EXPECT_FALSE(svFileExists(""));
  EXPECT_FALSE(svDirExists(nullptr));
  EXPECT_TRUE(LogHas("svFileExists null filepath"));
  EXPECT_TRUE(LogHas("svDirExists null dirname"));
}

TEST_F(FileUtilsTest, CreateDirMakesOneFolder) {
  std::string dir = home_ / "new";
  EXPECT_EQ(svCreateDir(dir.c_str()), 0);
  EXPECT_TRUE(svDirExists(dir.c_str()));
  EXPECT_EQ(svCreateDir(dir.c_str()), 1);  // exists already
  // The parent x does not exist, which is errno 2 (ENOENT); the folder that already exists gives
  // 17 (EEXIST).
  EXPECT_EQ(svCreateDir((home_ / "x/y").c_str()), 1);  // no parents
  EXPECT_EQ(svCreateDir(""), 1);
  EXPECT_TRUE(LogHas("svCreateDir failed errno=17 '" + dir + "'"));
  EXPECT_TRUE(LogHas("svCreateDir failed errno=2 '" + home_ / "x/y" + "'"));
  EXPECT_TRUE(LogHas("svCreateDir null dirname"));
}

TEST_F(FileUtilsTest, UnlinkReportsErrno) {
  std::string file = Make("f", "x");
  EXPECT_EQ(svunlink(file.c_str()), 0);
  // Cleared first, so that the ENOENT found below can come only from the second svunlink. Callers
  // may read errno after a failure, so the function has to leave it intact.
  errno = 0;
  EXPECT_EQ(svunlink(file.c_str()), -1);
  EXPECT_EQ(errno, ENOENT);
}

// The last part of the path must be "svvdisktmp" followed by a number, with a trailing slash
// allowed. The name further up the path is not enough, nor is a path that leaves such a folder
// through "..". This rule keeps the function from deleting a user's music, so loosening it is
// dangerous.
TEST_F(FileUtilsTest, ClearDirEmptiesOnlyVirtualDiskFolders) {
  struct {
    const char* folder;
    bool cleared;
  } cases[] = {{"vdisk/svvdisktmp1", true},     {"vdisk/svvdisktmp12/", true},
               {"music", false},                {"vdisk/svvdisktmp", false},
               {"vdisk/svvdisktmpx", false},    {"vdisk/svvdisktmp1/../music", false},
               {"svvdisktmp1/music", false}};
  for (const auto& c : cases) {
    std::string folder = home_ / c.folder;
    std::string a = Make(std::string(c.folder) + "/a.mp3", "a");
    std::string b = Make(std::string(c.folder) + "/b.ogg", "b");
    fs::create_directories(folder + "/sub");
    // The result is 0 although the subfolder cannot be unlinked; that failure is just logged, with
    // errno 21, as checked after the loop.
    EXPECT_EQ(svClearDir(folder.c_str()), c.cleared ? 0 : 1) << c.folder;
    EXPECT_EQ(svFileExists(a.c_str()), !c.cleared) << c.folder;
    EXPECT_EQ(svFileExists(b.c_str()), !c.cleared) << c.folder;
    EXPECT_TRUE(svDirExists((folder + "/sub").c_str())) << c.folder;  // never descended into
    EXPECT_EQ(LogHas("svClearDir 'svvdisktmp' not in '" + folder + "'"), !c.cleared) << c.folder;
  }
  EXPECT_TRUE(LogHas("svClearDir unlink errno=21 '" + home_ / "vdisk/svvdisktmp1/sub" + "'"));
  EXPECT_EQ(svClearDir(""), 1);
  EXPECT_EQ(svClearDir((home_ / "svvdisktmp9").c_str()), 1);  // missing
  EXPECT_TRUE(LogHas("svClearDir null dirpath"));
}

TEST_F(FileUtilsTest, FileCopyCopiesEveryByte) {
  std::string content;
  // Since 7 is odd, the low byte of i * 7 runs through all 256 values, zeros and line ends
  // included, so a copy that treats the data as text would show.
  for (int i = 0; i < 200000; ++i) content += static_cast<char>(i * 7);
  std::string from = Make("from.bin", content);
  std::string to = Make("to.bin", std::string(500000, 'x'));  // longer: must be cut
  EXPECT_EQ(svFileCopy(from.c_str(), to.c_str()), 0);
  EXPECT_EQ(Contents(to), content);
  EXPECT_EQ(svFileCopy(from.c_str(), (home_ / "new.bin").c_str()), 0);
  EXPECT_EQ(Contents(home_ / "new.bin"), content);
}

// Opening the target for writing would empty the source before a byte is read. Comparing the path
// texts is not enough, because a hard link, a symbolic link and a path with "." or ".." can each
// name the same file, so the files themselves must be compared.
TEST_F(FileUtilsTest, FileCopyRefusesToCopyAFileOntoItself) {
  std::string from = Make("dir/song.mp3", "precious");
  ASSERT_EQ(link(from.c_str(), (home_ / "hard.mp3").c_str()), 0);
  ASSERT_EQ(symlink(from.c_str(), (home_ / "soft.mp3").c_str()), 0);
  for (std::string to : {from, home_ / "hard.mp3", home_ / "soft.mp3", home_ / "dir/./song.mp3",
                         home_ / "dir/../dir/song.mp3"}) {
    EXPECT_EQ(svFileCopy(from.c_str(), to.c_str()), 1) << to;
    EXPECT_EQ(Contents(from), "precious") << to;
    EXPECT_TRUE(LogHas("svFileCopy '" + from + "' and '" + to + "' are the same file")) << to;
  }
}

// The result tells the stages apart: 1 for a missing argument or a file that cannot be opened, 2
// for a read that fails once the copy has begun.
TEST_F(FileUtilsTest, FileCopyFailures) {
  std::string from = Make("from.bin", "x");
  std::string missing = home_ / "missing.bin";
  std::string nofolder = home_ / "no/to.bin";
  EXPECT_EQ(svFileCopy("", from.c_str()), 1);
  EXPECT_EQ(svFileCopy(from.c_str(), nullptr), 1);
  EXPECT_EQ(svFileCopy(missing.c_str(), (home_ / "to.bin").c_str()), 1);
  // A missing source must not leave an empty target behind.
  EXPECT_FALSE(svFileExists((home_ / "to.bin").c_str()));
  EXPECT_EQ(svFileCopy(from.c_str(), nofolder.c_str()), 1);
  EXPECT_EQ(svFileCopy(home_.path().c_str(), (home_ / "to.bin").c_str()), 2);  // a folder reads fail
  for (std::string line : {std::string("svFileCopy null frompath"), std::string("svFileCopy null topath"),
                           "svFileCopy fopen errno=2 '" + missing + "'",
                           "svFileCopy fopen errno=2 '" + nofolder + "'",
                           "svFileCopy fread errno=21 '" + home_.path() + "'"})
    EXPECT_TRUE(LogHas(line)) << line;
}

TEST_F(FileUtilsTest, AudioCdIsFoundByItsDriveRoot) {
  CdaForgetDrives();
  // Drives are numbered from 1, because IsAudioCd returns the drive's index and uses 0 for "no
  // audio CD"; entry 0 is therefore left unfilled.
  auto drive = [](int i, char letter, int hasaudio) {
    g_cddrives[i].letter = letter;
    g_cddrives[i].present = 1;
    g_cddrives[i].hasaudio = hasaudio;
    std::snprintf(g_cddrives[i].root, sizeof g_cddrives[i].root, "%c:/", letter);
  };
  drive(1, 'D', 0);
  drive(2, 'E', 1);
  g_cddrivecount = 2;
  struct {
    const char* path;
    int drive;
  } cases[] = {{"E:/Track01.cda", 2}, {"E:/", 2},   {"E:", 2},          {"D:/Track01.cda", 0},
               {"F:/Track01.cda", 0}, {"/home/e", 0}, {"E:x/Track01.cda", 0}, {"e:/Track01.cda", 0}};
  // With or without a file name, the path must begin with the drive's root: "E:" and "E:/" match,
  // while "E:x/" and a lower-case "e:/" do not. D: is known but has no audio, so it gives 0.
  for (const auto& c : cases) EXPECT_EQ(IsAudioCd(c.path), c.drive) << c.path;
  EXPECT_EQ(IsAudioCd(""), 0);
  EXPECT_TRUE(LogHas("IsAudioCd null fname"));
  // The entry of drive 2 is still filled in; the count alone must keep the search from reaching
  // it.
  g_cddrivecount = 1;  // drive 2 is no longer known
  EXPECT_EQ(IsAudioCd("E:/Track01.cda"), 0);
  CdaForgetDrives();
}

// ---- Folders of the program -----------------------------------------------------------------

TEST_F(FileUtilsTest, HomeFolderComesFromTheEnvironmentOrTheProgramFile) {
  char buf[kPathCapacity];
  ASSERT_NE(svgetsonivardir(buf, sizeof buf), nullptr);
  EXPECT_EQ(std::string(buf), home_.path());

  // Trailing slashes are removed, so callers can append "/name" without doubling them.
  setenv("SONIVAR_HOME", (home_.path() + "//").c_str(), 1);
  ASSERT_NE(svgetsonivardir(buf, sizeof buf), nullptr);
  EXPECT_EQ(std::string(buf), home_.path());

  std::string program = fs::read_symlink("/proc/self/exe").parent_path().string();
  // A variable set to an empty text must act like one that is not set: both fall back to the
  // folder of the running executable.
  for (const char* value : {"", static_cast<const char*>(nullptr)}) {
    if (value != nullptr)
      setenv("SONIVAR_HOME", value, 1);
    else
      unsetenv("SONIVAR_HOME");
    ASSERT_NE(svgetsonivardir(buf, sizeof buf), nullptr);
    EXPECT_EQ(std::string(buf), program);
  }
  setenv("SONIVAR_HOME", home_.path().c_str(), 1);
  EXPECT_EQ(svgetsonivardir(buf, home_.path().size()), nullptr);  // no room for the zero
  EXPECT_NE(svgetsonivardir(buf, home_.path().size() + 1), nullptr);
}

TEST_F(FileUtilsTest, CurrentFolder) {
  char buf[kPathCapacity];
  ASSERT_NE(svgetcwd(buf, sizeof buf), nullptr);
  EXPECT_EQ(std::string(buf), fs::current_path().string());
  // Even the root folder "/" needs two bytes with its zero, so one byte fails in whatever folder
  // the tests run.
  EXPECT_EQ(svgetcwd(buf, 1), nullptr);
  EXPECT_TRUE(LogHas("svgetcwd getcwd errno="));
}

TEST_F(FileUtilsTest, ShortcutFilesCannotBeResolved) {
  char path[64] = "/music/album.lnk";
  EXPECT_EQ(svWinResolveShortcut(path, sizeof path), 1);
  EXPECT_STREQ(path, "/music/album.lnk");
  EXPECT_TRUE(LogHas("svWinResolveShortcut"));
}

TEST_F(FileUtilsTest, OpenedFilesAreNotInheritedByPrograms) {
  std::string path = Make("f.txt", "x");
  FILE* f = svfopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  // With this flag the descriptor closes on exec, so a program started later does not hold the
  // file open.
  EXPECT_TRUE(fcntl(fileno(f), F_GETFD) & FD_CLOEXEC);
  std::fclose(f);
  EXPECT_EQ(svfopen(nullptr, "r"), nullptr);
}

}  // namespace
