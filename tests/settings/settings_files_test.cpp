// The settings files of the song lists: the file layout, loading with its fallbacks and
// the rules of the temporary lists, saving by replacement, and the checks after a load.
#include <cstddef>
#include <functional>

#include "engine/settings_commands.h"
#include "songlist/lists_fixture.h"

namespace {

// Drives the load, save and validate functions through their global state and compares the result
// with raw bytes on disk, so a change in the record's layout shows up here. A test usually calls
// UseList to get songs, a current list and a settings path, then puts values in g_sets (the live
// settings), g_savedsets (the image SaveSettings writes) and l_songrec (one mark a song). It then
// loads or saves and reads the file back with StoredMarks and StoredRecord. The order matters:
// UseList resets the settings path and g_nsongs, so a test overrides either of them after that
// call.
class SettingsFiles : public ListsTest {
 protected:
  // Makes a list of n existing songs current (not opened) and sets g_nsongs.
  std::string UseList(const std::string& listpath, int n) {
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i) {
      lines.push_back(Home("songs/s" + std::to_string(i) + ".mp3"));
      Write(lines.back(), "x");
    }
    // Empties the list file first, since the loop below appends and a test may call UseList again
    // on the same path. Each pass opens and closes its own stream, so the lines are on disk when
    // the loop ends.
    Write(listpath, "");
    for (const std::string& l : lines) std::ofstream(listpath, std::ios::app) << l << "\n";
    // Must come before SetSettingsPath, which derives the settings path from the current list:
    // rt.svf gives rt.svs in the settings folder.
    SetCurrentList(listpath);
    EXPECT_EQ(SetSettingsPath(), 0);
    // Set by hand because the list is never opened. l_songrec is left alone, so a test that saves
    // without loading first has to fill it itself.
    g_nsongs = n;
    return g_settingspath;
  }
  // A settings file of the given marks and record (version as in the record).
  static void WriteSettingsFile(const std::string& path, const std::vector<uint16_t>& marks,
                                const Settings& record) {
    // Marks are raw 16-bit values in the machine's byte order with no count stored before them;
    // the reader has to work out the count from the file size.
    std::string bytes(reinterpret_cast<const char*>(marks.data()), marks.size() * 2);
    bytes.append(reinterpret_cast<const char*>(&record), sizeof record);
    Write(path, bytes);
  }
  static std::vector<uint16_t> StoredMarks(const std::string& path) {
    std::string bytes = Read(path);
    // What precedes the record is marks, 2 bytes each: a file 6 bytes longer than the record holds
    // 3. The file must be at least as long as the record, or the unsigned subtraction wraps round
    // to a huge count.
    std::vector<uint16_t> marks((bytes.size() - kSettingsRecordSize) / 2);
    std::memcpy(marks.data(), bytes.data(), marks.size() * 2);
    return marks;
  }
  static bool SameRecord(const Settings& a, const Settings& b) {
    // Stricter than comparing fields: bytes behind the end of a text count too.
    return std::memcmp(&a, &b, sizeof a) == 0;
  }
  // The default settings file with one distinctive value, to tell it from the factory.
  static void DefaultsWithBuffer(int32_t mb) {
    FactorySettings();
    g_sets.buffersize = mb;
    // A failed ASSERT leaves this helper but not the calling test. g_sets keeps the distinctive
    // value afterwards, so a caller that wants to see it come from the file must change g_sets
    // again.
    ASSERT_EQ(SaveSettingsAsDefault(), 0);
  }
};

TEST_F(SettingsFiles, FileHoldsTheMarksThenTheSavedImageFieldByField) {
  const std::string path = UseList(Home("svsonglists/rt.svf"), 3);
  l_songrec = {7, 0, 65535};
  g_savedsets = g_sets;
  // Distinct values in fields spread over the record, read back at their offsets.
  struct Field {
    // Bytes from the start of the record, not of the file.
    size_t offset;
    int32_t value;
    int32_t* field;
  };
  Settings& s = g_savedsets;
  // Offsets are written as start + size * index + offset inside the element. The last preset's
  // preamp is at 88 + 160 * 15 + 124 = 2612: presets start at 88, take 160 bytes each, and 31
  // bands of 4 bytes precede the preamp. listcolumns[1][3] is element 7, as a row has 4 columns.
  const Field fields[] = {
      {0, 1, &s.autostart},          {20, 0, &s.looplist},
      {52, 3, &s.eqpreset},          {88 + 160 * 15 + 124, -5, &s.eqpresets[15].preamp},
      {2648, 30, &s.pitchsemitones}, {2664 + 4, 9, &s.mainx[1]},
      {2776, 440, &s.listw[0]},      {3060, 123, &s.buffersize},
      {3068, 1, &s.altsizes},        {3076 + 280 * 8 + 16, 11, &s.outputs[8].param4},
      {5892, 0, &s.multipleinstances}, {5900 + 7 * 4, 500, &s.listcolumns[1][3]},
      {6004 + 4, 222, &s.fouth[1]},  {6012, 0, &s.usemousewheel},
  };
  for (const Field& f : fields) *f.field = f.value;
  std::snprintf(s.eqpresets[2].name, sizeof s.eqpresets[2].name, "Mine");
  std::snprintf(s.vdiskfolder, sizeof s.vdiskfolder, "/vdisk");
  g_sets.random = 1;  // not in the saved image: must not reach the file

  ASSERT_EQ(SaveSettings(), 0);
  const std::string bytes = Read(path);
  ASSERT_EQ(bytes.size(), 3u * 2 + kSettingsRecordSize);
  EXPECT_EQ(StoredMarks(path), (std::vector<uint16_t>{7, 0, 65535}));
  // Skips the 3 marks of 2 bytes.
  const char* record = bytes.data() + 6;
  for (const Field& f : fields) {
    int32_t v;
    // Copied rather than read through a cast pointer, because the record starts 6 bytes into the
    // buffer and may not be aligned for an int32_t.
    std::memcpy(&v, record + f.offset, 4);
    EXPECT_EQ(v, f.value) << "offset " << f.offset;
  }
  EXPECT_STREQ(record + 88 + 160 * 2 + 128, "Mine");
  EXPECT_STREQ(record + 2792, "/vdisk");
  // The length 16 is passed explicitly; without it the expected string would end at the first
  // zero, and the zero padding would go unchecked.
  EXPECT_EQ(std::string(record + 6016, 16), std::string("0.1.19\0\0\0\0\0\0\0\0\0\0", 16));
  int32_t random;
  std::memcpy(&random, record + 8, 4);
  EXPECT_EQ(random, 0);

  // Loaded back, the record is the same to the byte.
  const Settings written = g_savedsets;
  // Both copies are blanked so that the equality below can come only from the file.
  g_sets = Settings{};
  g_savedsets = Settings{};
  ASSERT_EQ(LoadSettings(), 0);
  EXPECT_TRUE(SameRecord(g_sets, written));
  EXPECT_TRUE(SameRecord(g_savedsets, written));
  EXPECT_EQ(l_songrec, (std::vector<uint16_t>{7, 0, 65535}));
  // Counts the songs with a non-zero mark, whatever its size: 7 and 65535 count, 0 does not.
  EXPECT_EQ(g_nplayed, 2);
  EXPECT_EQ(g_lastloadedpath, path);
}

TEST_F(SettingsFiles, UnusableFileGetsTheDefaultsAndIsWrittenAnew) {
  Settings foreign = g_sets;
  std::memcpy(foreign.version, "0.1.18", 6);
  Settings good = g_sets;
  // Neither 99 nor 1, so a file wrongly accepted would show up as 40.
  good.buffersize = 40;
  struct Case {
    const char* what;
    std::vector<uint16_t> marks;
    const Settings* record;  // nullptr: no file
  };
  const Case cases[] = {
      {"no file", {}, nullptr},
      {"another version", {1, 1, 1}, &foreign},
      {"a song added since", {1, 1}, &good},  // 2 marks, 3 songs now
      {"a short file", {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = UseList(Home("svsonglists/u.svf"), 3);
    // The cases share one path, and the previous one left a freshly written, valid file there.
    std::filesystem::remove(path);
    if (c.record) WriteSettingsFile(path, c.marks, *c.record);
    if (std::string(c.what) == "a short file") Write(path, "0.1.19");
    DefaultsWithBuffer(99);
    // Memory now differs from the default file, so the 99 expected below proves that the file was
    // read.
    g_sets.buffersize = 1;
    ASSERT_EQ(LoadSettings(), 0);
    EXPECT_EQ(g_sets.buffersize, 99);
    EXPECT_EQ(g_nplayed, 0);
    EXPECT_EQ(l_songrec, (std::vector<uint16_t>{0, 0, 0}));
    // The new file is sized for the 3 songs of now, not for the marks the old one held.
    EXPECT_EQ(Size(path), 3 * 2 + kSettingsRecordSize);
    EXPECT_EQ(StoredRecord(path).buffersize, 99);
    EXPECT_STREQ(StoredRecord(path).version, "0.1.19");
  }
}

TEST_F(SettingsFiles, SettingsChangedDuringPlayReachTheFileOnlyThroughSaveSettings) {
  const std::string path = UseList(Home("svsonglists/p.svf"), 2);
  ASSERT_EQ(LoadSettings(), 0);
  g_sets.random = 1;  // "Random" switched on while playing
  l_songrec[1] = 1;   // a song played
  // Writes the current marks but the settings from g_savedsets, which is why the live change to
  // random stays out of the file.
  ASSERT_EQ(SaveSettings(), 0);  // the player's save at the end of a group or at Stop
  EXPECT_EQ(StoredRecord(path).random, 0);
  EXPECT_EQ(StoredMarks(path), (std::vector<uint16_t>{0, 1}));

  ShowMainWindow();
  OnMenuSaveSettings();
  EXPECT_EQ(StoredRecord(path).random, 1);
  EXPECT_EQ(headless::WindowTitle(WINDOWMAIN), "Sonivar p  Settings saved");
}

TEST_F(SettingsFiles, DroppedFilesListStartsUnplayedAndKeepsItsSettingsInMemory) {
  const std::string path = UseList(g_droplistpath, 2);
  Settings stored = g_sets;
  stored.tempo = 33;
  WriteSettingsFile(path, {5, 5}, stored);
  ASSERT_EQ(LoadSettings(), 0);
  EXPECT_EQ(g_sets.tempo, 33);  // read the first time
  EXPECT_EQ(g_nplayed, 0);       // but its marks never count
  EXPECT_EQ(l_songrec, (std::vector<uint16_t>{0, 0}));

  // Reopened while its settings are loaded: the settings in memory stay.
  g_sets.tempo = 40;
  // The file still says tempo 33 and g_lastloadedpath still names it, so a load that read the disk
  // again would lose the 40. The marks are set to show that they are zeroed even so.
  l_songrec = {1, 1};
  ASSERT_EQ(LoadSettings(), 0);
  EXPECT_EQ(g_sets.tempo, 40);
  EXPECT_EQ(g_nplayed, 0);
  EXPECT_EQ(l_songrec, (std::vector<uint16_t>{0, 0}));

  // More songs than marks in its file: the settings are kept and the file rewritten.
  g_lastloadedpath.clear();
  // Clearing g_lastloadedpath forces a read from disk. With 2 stored marks for 4 songs an ordinary
  // list would fall back to the defaults; here tempo 33 must survive.
  g_nsongs = 4;
  ASSERT_EQ(LoadSettings(), 0);
  EXPECT_EQ(g_sets.tempo, 33);
  EXPECT_EQ(Size(path), 4 * 2 + kSettingsRecordSize);
}

TEST_F(SettingsFiles, InterruptedSaveLeavesTheOldFileWhole) {
  const std::string path = UseList(Home("svsonglists/i.svf"), 2);
  ASSERT_EQ(LoadSettings(), 0);
  const std::string before = Read(path);
  l_songrec = {9, 9};
  // Marks and record both change, so a partly written file would differ from the old bytes in
  // either part.
  g_savedsets.tempo = 44;
  ReplacingFileStopBeforeRenameForTest(true);
  EXPECT_EQ(SaveSettings(), 5);
  // Switched off before the next load and save, which would otherwise stop at the same point.
  ReplacingFileStopBeforeRenameForTest(false);
  EXPECT_EQ(Read(path), before);
  EXPECT_TRUE(Exists(path + ".tmp"));  // what the "crash" left behind

  // The next load reads the old file, and the next save goes through.
  ASSERT_EQ(LoadSettings(), 0);
  EXPECT_EQ(l_songrec, (std::vector<uint16_t>{0, 0}));
  // Set again because the load has just replaced them with the old file's zeros.
  l_songrec = {9, 9};
  ASSERT_EQ(SaveSettings(), 0);
  EXPECT_EQ(StoredMarks(path), (std::vector<uint16_t>{9, 9}));
  EXPECT_FALSE(Exists(path + ".tmp"));
}

TEST_F(SettingsFiles, FailuresAreLoggedWithTheirTexts) {
  struct Case {
    int nsongs;
    bool cdalist;
    std::function<int()> call;
    int result;
    // nullptr means the call must log nothing.
    const char* log;
  };
  // The calls work on the globals as UseList left them, so a case spoils just the one thing it
  // needs. Zero songs is an error except for the Audio CD list, where AllocSongRec returns 0.
  const Case cases[] = {
      {0, false, [] { return LoadSettings(); }, 1, "LoadSettings cannot load settings"},
      {2, false, [] { g_settingspath.clear(); return LoadSettings(); }, 2,
       "LoadSettings cannot load settings, no file name"},
      {0, false, [] { return SaveSettings(); }, 1, "SaveSettings failed"},
      {2, false, [] { l_songrec.clear(); return SaveSettings(); }, 2,
       "SaveSettings failed, NULL l_songrec pointer"},
      {2, false, [] { g_settingspath = "/no/such/folder/x.svs"; l_songrec = {0, 0}; return SaveSettings(); },
       3, "SaveSettings svfopen failed on '/no/such/folder/x.svs'"},
      {0, false, [] { return AllocSongRec(&l_songrec); }, 1, "AllocSongRec failed"},
      {0, true, [] { return AllocSongRec(&l_songrec); }, 0, nullptr},
      {2, false, [] { return AllocSongRec(nullptr); }, 1, "AllocSongRec null ppsongrec"},
      {2, false, [] { return ZeroSongRec(nullptr); }, 1, "cannot reset settings, null settings pointer"},
      {0, false, [] { return ZeroSongRec(&l_songrec); }, 1, "ZeroSongRec cannot reset settings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log ? c.log : "Audio CD list");
    svLogClear();
    UseList(c.cdalist ? g_cdalistpath : Home("svsonglists/f.svf"), 2);
    // Has to follow UseList, which sets the count to 2.
    g_nsongs = c.nsongs;
    EXPECT_EQ(c.call(), c.result);
    if (c.log) {
      EXPECT_EQ(LogCount(c.log), 1);
    } else {
      EXPECT_TRUE(LogLines().empty());
    }
  }
}

TEST_F(SettingsFiles, SettingsPathIsNamedAfterTheList) {
  struct Case {
    const char* list;
    int result;
    const char* settings;  // under the settings folder; "" none
  };
  // Only the last extension is replaced, so a.b.svf keeps its inner dot, and a name without one
  // simply gains .svs.
  const Case cases[] = {
      {"/lists/rock.svf", 0, "/rock.svs"},
      {"/lists/a.b.svf", 0, "/a.b.svs"},
      {"/lists/plain", 0, "/plain.svs"},
      {"/lists/", 2, ""},
      {"", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    SetCurrentList(c.list);
    EXPECT_EQ(SetSettingsPath(), c.result);
    // A failure must also empty the path: the case before "/lists/" left plain.svs in it.
    EXPECT_EQ(g_settingspath, *c.settings ? g_settingsdir + c.settings : "");
  }
  EXPECT_TRUE(LogHas("SetSettingsPath failed to get filename from '/lists/'"));
}

TEST_F(SettingsFiles, ValidationBringsFieldsBackIntoRange) {
  // The headless display is 1280 x 1024.
  struct Case {
    const char* what;
    std::function<void(Settings&)> set;
    std::function<bool(const Settings&)> good;
  };
  // Several values sit right at a limit. Preset 16 is one past the last index, 15. A main window
  // at 968 with width 311 ends at 1279 and stays, while 1000 + 280 = 1280 touches the edge and
  // gets width 312. The same left-over volume of 1500 is cut to 500 on the left, but stays on the
  // right once the volumes are split.
  const Case cases[] = {
      {"title mode", [](Settings& s) { s.titlemode = 7; }, [](const Settings& s) { return s.titlemode == 0; }},
      {"alt sizes", [](Settings& s) { s.altsizes = -1; }, [](const Settings& s) { return s.altsizes == 0; }},
      {"small buffer", [](Settings& s) { s.buffersize = 5; }, [](const Settings& s) { return s.buffersize == 16; }},
      {"big buffer", [](Settings& s) { s.buffersize = 2048; }, [](const Settings& s) { return s.buffersize == 16; }},
      {"volume", [](Settings& s) { s.volumeleft = 1500; }, [](const Settings& s) { return s.volumeleft == 500; }},
      {"split volume", [](Settings& s) { s.volumesplit = 1, s.volumeright = 1500; },
       [](const Settings& s) { return s.volumeright == 1500; }},
      {"preset", [](Settings& s) { s.eqpreset = 16; }, [](const Settings& s) { return s.eqpreset == 0; }},
      {"band", [](Settings& s) { s.eqpresets[4].bands[30] = 65; },
       [](const Settings& s) { return s.eqpresets[4].bands[30] == 32; }},
      {"preamp", [](Settings& s) { s.eqpresets[0].preamp = -17; },
       [](const Settings& s) { return s.eqpresets[0].preamp == 0; }},
      {"output", [](Settings& s) { s.output = 5; }, [](const Settings& s) { return s.output == 0; }},
      {"texts", [](Settings& s) { std::memset(s.vdiskfolder, 'v', sizeof s.vdiskfolder);
                                  // Fills both texts to their last byte, leaving no terminator;
                                  // validation has to put one at index 259 and at index 31.
                                  std::memset(s.eqpresets[1].name, 'n', 32); },
       [](const Settings& s) { return s.vdiskfolder[259] == '\0' && s.eqpresets[1].name[31] == '\0'; }},
      {"output slot", [](Settings& s) { s.outputs[7].format = 1; s.outputs[7].param1 = 0; },
       [](const Settings& s) { return s.outputs[7].format == 7 && s.outputs[7].param1 == 8; }},
      {"main width short of the edge", [](Settings& s) { s.mainx[0] = 968; s.mainw[0] = 311; },
       [](const Settings& s) { return s.mainx[0] == 968 && s.mainw[0] == 311; }},
      {"main width up to the edge", [](Settings& s) { s.mainx[1] = 1000; s.mainw[1] = 280; },
       [](const Settings& s) { return s.mainw[1] == 312; }},
      {"main height up to the edge", [](Settings& s) { s.mainh[1] = 1024 - 42; },
       [](const Settings& s) { return s.mainh[1] == 124; }},
      {"main off screen", [](Settings& s) { s.mainx[0] = 1300; s.mainy[0] = -5; },
       [](const Settings& s) { return s.mainx[0] == 1 && s.mainy[0] == 42; }},
      {"list columns", [](Settings& s) { s.listw[0] = 600; s.listcolumns[0][2] = 100; },
       [](const Settings& s) { return s.listcolumns[0][2] == 580; }},
      {"viewer", [](Settings& s) { s.viewx = -21; }, [](const Settings& s) { return s.viewx == 300; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case from valid settings, so that one case's damage cannot affect the next.
    FactorySettings();
    c.set(g_sets);
    ValidateSettings();
    EXPECT_TRUE(c.good(g_sets));
  }
  // The factory values pass unchanged.
  FactorySettings();
  // Compared byte for byte, so validation may not touch even the unused tail of a text when the
  // values are in range.
  const Settings factory = g_sets;
  ValidateSettings();
  EXPECT_TRUE(SameRecord(g_sets, factory));
}

}  // namespace
