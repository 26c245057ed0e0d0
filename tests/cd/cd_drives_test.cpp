// The drive layer on simulated drives: letters, Audio CD detection, track positions from
// the TOC, the active drive, eject, and a machine without drives.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "cd/cd_tracks.h"
#include "cd_fixture.h"
#include "cd/cd_drives.h"
#include "platform/file_utils.h"

namespace {

using CdDrives = CdTest;

TEST_F(CdDrives, TwoDrivesDiscInTheSecond) {
  // /dev/sr1 and /dev/sr3: letters E and G.
  SimDrive gap = SimEmpty("GAP");
  gap.exists = false;
  sim_.drives = {gap, SimEmpty("FIRST"), gap, SimDisc("SECOND", {0, 13000, 26000}, 30000)};
  ASSERT_EQ(CdaInitCDRom(), 0);
  ASSERT_EQ(g_cddrivecount, 2);
  EXPECT_EQ(g_cddrives[1].letter, 'E');
  EXPECT_EQ(g_cddrives[2].letter, 'G');
  EXPECT_STREQ(g_cddrives[2].root, "G:/");
  EXPECT_EQ(g_cddrives[1].hasaudio, 0);
  EXPECT_EQ(g_cddrives[2].hasaudio, 1);
  EXPECT_EQ(g_cddrives[2].tracklast, 3);
  EXPECT_EQ(IsAudioCd("G:/Track01.cda"), 2);
  EXPECT_EQ(IsAudioCd("E:/Track01.cda"), 0);
  EXPECT_EQ(CdaDriveTrackCount(2), 3);
  EXPECT_EQ(CdaDriveTrackSeconds(2, 2), 173);
  EXPECT_EQ(CdaDriveTrackSeconds(2, 3), 53);
  EXPECT_EQ(CdaDriveTrackSeconds(2, 4), -1);
  EXPECT_EQ(CdaDriveTrackSeconds(1, 1), -1);
  EXPECT_EQ(CdaDriveTrackSeconds(3, 1), -1);
  // The engine switched to the pass-through layer once and kept that in svcda.ini.
  std::vector<unsigned char> b = ReadBytes(Ini());
  EXPECT_NE(std::string(b.begin(), b.end()).find("nTransportLayer=1"), std::string::npos);

  ASSERT_EQ(CdaSetActiveDriveLetter('G'), 0);
  EXPECT_EQ(g_cdactive, 2);
  EXPECT_EQ(g_cddrives[2].active, 1);
  g_cddrives[2].track = 2;
  ASSERT_EQ(CdaGetTrackStartEnd(2), 0);
  EXPECT_EQ(g_cddrives[2].lbastart, 13000);
  EXPECT_EQ(g_cddrives[2].lbalast, 26000);
  int first = 0, last = 0;
  EXPECT_EQ(CdaGetCdInfo(2, &first, &last), 0);
  EXPECT_EQ(last, 3);
}

TEST_F(CdDrives, RefusedLettersAndIndexes) {
  sim_.drives = {SimDisc("A", {0, 100}, 200), SimEmpty("B")};
  struct Case {
    int result;
    const char* log;
  };
  // The calls run while the table is built, in this order, so the log lines are there before the
  // loop looks for them. 'C' lies below the first CD letter, 'F' is a possible letter without a
  // drive, and indexes run from 1 to 16.
  const Case cases[] = {
      {CdaSetActiveDriveLetter('C'), "CdaSetActiveDriveLetter bad driveletter 'C' (67)"},
      {CdaSetActiveDriveLetter('F'), "CdaSetActiveDriveLetter 'F:' not found"},
      {CdaGetCdInfo(17, nullptr, nullptr), "CdaGetCdInfo bad drive index=17"},
      {CdaGetTrackStartEnd(0), "CdaGetTrackStartEnd bad drive index=0"},
      {CdaEject(0), "CdaEject bad drive index=0"},
  };
  for (const Case& c : cases) {
    EXPECT_NE(c.result, 0) << c.log;
    EXPECT_TRUE(LogHas(c.log)) << c.log;
  }
  EXPECT_EQ(GetNextCDDriveLetter(0), 0);
  EXPECT_TRUE(LogHas("GetNextCDDriveLetter bad drive index"));
  // After the scan record 1 holds 'D': the next free CD letter is the second drive's.
  EXPECT_EQ(GetNextCDDriveLetter(1), 'E');
}

// Track bounds and lengths are the TOC's sectors, not whole seconds: 1033, 1068 and 916
// sectors are 13773, 14240 and 12213 ms. On an enhanced CD the last audio track ends
// where its session does: 11400 sectors before the data track when the drive shows the
// second session, else at the data track. Only such a disc makes the sessions asked for.
TEST_F(CdDrives, TrackBoundsAreTheTocsSectors) {
  struct Case {
    const char* what;
    std::vector<int32_t> tracks;
    int32_t leadout;
    int32_t datatrack, session2;
    std::vector<int32_t> starts, ends;  // per track
    std::vector<int64_t> ms;
    int sessionasks;
  };
  const Case cases[] = {
      {"audio disc", {0, 1033, 2101}, 3017, 0, 0, {0, 1033, 2101}, {1033, 2101, 3017}, {13773, 14240, 12213}, 0},
      {"enhanced CD", {0, 1033, 20000}, 30000, 3, 3, {0, 1033, 20000}, {1033, 8600, 30000}, {13773, 100893, 133333}, 1},
      {"data track, one session", {0, 1033, 20000}, 30000, 3, 0, {0, 1033, 20000}, {1033, 20000, 30000},
       {13773, 252893, 133333}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim_.drives = {SimDisc("BOUNDS", c.tracks, c.leadout)};
    if (c.datatrack != 0) sim_.drives[0].datatracks = {c.datatrack};
    sim_.drives[0].session2 = c.session2;
    sim_.log.clear();
    ASSERT_EQ(CdaInitCDRom(), 0);
    const auto sessionasks = [this] {
      int asks = 0;
      for (const SimCommand& cmd : sim_.log) asks += cmd.cdb[0] == 0x43 && (cmd.cdb[2] & 0x0F) == 1 ? 1 : 0;
      return asks;
    };
    EXPECT_EQ(sessionasks(), c.sessionasks);
    ASSERT_EQ(CdaSetActiveDriveLetter('D'), 0);
    for (int t = 1; t <= 3; ++t) {
      g_cddrives[1].track = t;
      ASSERT_EQ(CdaGetTrackStartEnd(1), 0);
      EXPECT_EQ(g_cddrives[1].lbastart, c.starts[static_cast<size_t>(t) - 1]) << t;
      EXPECT_EQ(g_cddrives[1].lbalast, c.ends[static_cast<size_t>(t) - 1]) << t;
      EXPECT_EQ(CdaDriveTrackMs(1, t), c.ms[static_cast<size_t>(t) - 1]) << t;
      EXPECT_EQ(CdaDriveTrackSeconds(1, t), c.ms[static_cast<size_t>(t) - 1] / 1000) << t;
    }
    EXPECT_EQ(CdaDriveTrackMs(1, 4), -1);
    for (int t = 1; t <= 4; ++t) EXPECT_EQ(CdaDriveTrackIsData(1, t), t == c.datatrack) << t;
    // The rescan of CdaSetActiveDriveLetter finds the same disc: no second question.
    EXPECT_EQ(sessionasks(), c.sessionasks) << "after the rescan";
    CdaShutdown();
  }
}

// The times of sectors: rounded to the nearest ms, and back to the very sector.
TEST(CdTimes, SectorsAndMsRoundTrip) {
  EXPECT_EQ(CdSectorsToMs(1), 13);
  EXPECT_EQ(CdSectorsToMs(2), 27);
  EXPECT_EQ(CdSectorsToMs(75), 1000);
  EXPECT_EQ(CdSectorsToMs(1068), 14240);
  EXPECT_EQ(CdSectorsToMs(449999), 5999987);
  EXPECT_EQ(CdMsToSectors(1005), 75);
  EXPECT_EQ(CdMsToSectors(1007), 76);
  for (int64_t n = 0; n < 100000; ++n) ASSERT_EQ(CdMsToSectors(CdSectorsToMs(n)), n) << n;
}

// An Audio CD needs more than one track here. The scan returns 1 as it does without drives, yet
// the record and its track count are filled in.
TEST_F(CdDrives, SingleTrackDiscIsNoAudioCd) {
  sim_.drives = {SimDisc("DATA", {0}, 5000)};
  EXPECT_EQ(CdaInitCDRom(), 1);
  EXPECT_EQ(g_cddrives[1].tracklast, 1);
  EXPECT_EQ(g_cddrives[1].hasaudio, 0);
}

// Record 16 belongs to the sixteenth drive, sr15, so its letter is 'D' + 15 = 'S'. The log gives
// the number found, while g_cddrivecount holds the number kept.
TEST_F(CdDrives, SeventeenDrivesUseSixteen) {
  for (int i = 0; i < 17; ++i) sim_.drives.push_back(SimDisc("D" + std::to_string(i), {0, 100}, 200));
  ASSERT_EQ(CdaInitCDRom(), 0);
  EXPECT_EQ(g_cddrivecount, 16);
  EXPECT_TRUE(LogHas("CdaInitCDRom found 17 cdrom drives, limited to first 16"));
  EXPECT_EQ(g_cddrives[16].letter, 'S');
}

TEST_F(CdDrives, EjectOpensTheTrayOrNamesTheDrive) {
  sim_.drives = {SimDisc("EJECTS", {0, 100}, 200), SimDisc("REFUSES", {0, 100}, 200)};
  sim_.drives[1].locked = true;
  ASSERT_EQ(CdaEject(1), 0);
  EXPECT_TRUE(sim_.drives[0].trayopen);
  const std::vector<uint8_t> ops = sim_.Opcodes(0);
  // The two last commands are indexed from the end, so there must be at least two.
  ASSERT_GE(ops.size(), 2u);
  EXPECT_EQ(ops[ops.size() - 2], 0x1E);  // unlocked first
  EXPECT_EQ(ops.back(), 0x1B);
  // The second drive refuses: its tray stays locked, as no unlock is sent before the eject.
  ASSERT_EQ(CdaInitCDRom(), 0);
  // The CR_ functions count drives from 0 and the Cda functions from 1, so this selects the drive
  // that CdaEject(2) addresses. The settings are read, changed and written back to leave the other
  // fields as they were.
  CR_SelectDrive(1);
  DriveParams p;
  CR_GetDriveParams(&p);
  p.bLockDuringRead = 0;
  p.DriveType = 19;
  CR_SetCDROMParameters(&p);
  // A drive that refuses to open still gives 0; the refusal shows in the log alone.
  ASSERT_EQ(CdaEject(2), 0);
  EXPECT_FALSE(sim_.drives[1].trayopen);
  EXPECT_TRUE(LogHas("CdaEject CR_EjectCD failed drive=2 'SONIVAR REFUSES         '"));
}

TEST_F(CdDrives, NoDriveAtAll) {
  EXPECT_EQ(CdaInitCDRom(), 1);
  EXPECT_EQ(g_cddrivecount, 0);
  const std::vector<std::string> once{"CdaInitCDRom no cdrom drive found"};
  EXPECT_EQ(LogMessages(), once);
  // Every later scan of the run fails the same way without a line of its own, on
  // either path that scans.
  EXPECT_EQ(CdaInitCDRom(), 1);
  EXPECT_EQ(CdaSetActiveDriveLetter('D'), 1);
  EXPECT_EQ(LogMessages(), (std::vector<std::string>{
                               once[0], "CdaSetActiveDriveLetter CdaInitCDRom failed driveletter 'D' (68)"}));
  EXPECT_EQ(IsAudioCd("D:/Track01.cda"), 0);
  EXPECT_EQ(CdaDriveTrackSeconds(1, 1), -1);
  // The next run logs it again.
  CdaShutdown();
  EXPECT_EQ(CdaInitCDRom(), 1);
  const std::vector<std::string> log = LogMessages();
  EXPECT_EQ(std::count(log.begin(), log.end(), once[0]), 2);
}

}  // namespace

namespace {

// The text description of SONIVAR_CD_SIM: drives, discs, and the lines it refuses.
TEST_F(CdDrives, SimulationDescription) {
  WriteBytes(home_ / "sim.txt",
             "# two drives\ndrive SONIVAR Virtual CD 1\ntracks 0 13000 26000\nleadout 40000\n"
             "data 3\nsession2 3\nflaky 100 3 # three sectors\nunreadable 200 1\nc2\n\ndrive SONIVAR Empty\n");
  SimTransport t;
  ASSERT_EQ(SimLoadDescription((home_ / "sim.txt").c_str(), t), 0);
  ASSERT_EQ(t.drives.size(), 2u);
  EXPECT_EQ(t.drives[0].vendor, "SONIVAR ");
  EXPECT_EQ(t.drives[0].product, "Virtual CD 1");
  EXPECT_EQ(t.drives[0].tracks, (std::vector<int32_t>{0, 13000, 26000}));
  EXPECT_EQ(t.drives[0].leadout, 40000);
  EXPECT_EQ(t.drives[0].datatracks, std::set<int32_t>{3});
  EXPECT_EQ(t.drives[0].session2, 3);
  EXPECT_EQ(t.drives[0].flaky, (std::set<int32_t>{100, 101, 102}));
  EXPECT_EQ(t.drives[0].unreadable, std::set<int32_t>{200});
  EXPECT_TRUE(t.drives[0].c2);
  EXPECT_FALSE(t.drives[1].c2);
  EXPECT_TRUE(t.drives[0].disc);
  EXPECT_FALSE(t.drives[1].disc);
  sim_.drives = t.drives;
  ASSERT_EQ(CdaInitCDRom(), 0);
  EXPECT_EQ(g_cddrives[1].tracklast, 3);
  EXPECT_EQ(g_cddrives[2].hasaudio, 0);

  struct Case {
    const char* text;
    const char* log;
  };
  const Case cases[] = {
      {"tracks 0 100\n", "SimLoadDescription bad line 1"},
      {"drive X\ntracks 0 abc\n", "SimLoadDescription bad line 2"},
      {"drive X\ntracks 0 -5\n", "SimLoadDescription bad line 2"},
      {"drive X\nleadout 0\n", "SimLoadDescription bad line 2"},
      {"drive X\nspin 3\n", "SimLoadDescription bad line 2"},
      {"drive X\ntracks 0 500\nleadout 400\n", "SimLoadDescription lead-out before the last track"},
      {"drive X\ntracks 0 100 # two#\ntracks 1 2#3\n", "SimLoadDescription bad line 3"},
      {"cdtext 0 title \"A\"\n", "SimLoadDescription bad line 1"},
      {"drive X\ncdtext 100 title \"A\"\n", "SimLoadDescription bad line 2"},
      {"drive X\ncdtext 1 name \"A\"\n", "SimLoadDescription bad line 2"},
      {"drive X\ncdtext 1 title A\n", "SimLoadDescription bad line 2"},
      {"drive X\ncdtext 1 title \"A\n", "SimLoadDescription bad line 2"},
      {"drive X\ncdtext 1 title \"A\" B\n", "SimLoadDescription bad line 2"},
      {"drive X\ncdtext 1 title \"\xE2\x82\xAC\"\n", "SimLoadDescription bad line 2"},
      {"drive X\ncdtext 1 genre 8 \"\"\n", "SimLoadDescription bad line 2"},
      {"drive X\ncdtext 0 genre \"Jazz\"\n", "SimLoadDescription bad line 2"},
      {"drive X\ndata 0\n", "SimLoadDescription bad line 2"},
      {"drive X\nsession2 3 4\n", "SimLoadDescription bad line 2"},
      {"flaky 1 2\n", "SimLoadDescription bad line 1"},
      {"drive X\nflaky 5\n", "SimLoadDescription bad line 2"},
      {"drive X\nflaky 5 0\n", "SimLoadDescription bad line 2"},
      {"drive X\nunreadable -1 2\n", "SimLoadDescription bad line 2"},
      {"drive X\nunreadable 1 2 3\n", "SimLoadDescription bad line 2"},
      {"drive X\nflaky 449999 2\n", "SimLoadDescription bad line 2"},
      {"drive X\nflaky 1 2#3\n", "SimLoadDescription bad line 2"},
  };
  for (const Case& c : cases) {
    WriteBytes(home_ / "bad.txt", c.text);
    SimTransport bad;
    EXPECT_EQ(SimLoadDescription((home_ / "bad.txt").c_str(), bad), 1) << c.text;
    EXPECT_TRUE(LogHas(c.log)) << c.text;
  }
}

// What is not a small regular file is refused at once, without reading it: an endless
// device, a folder, a file over the bound.
TEST_F(CdDrives, SimulationDescriptionOnlyFromASmallFile) {
  std::filesystem::create_directory(std::string(home_ / "folder"));
  WriteBytes(home_ / "big.txt", std::string(static_cast<size_t>(kSimDescriptionMaxBytes) + 1, '#'));
  struct Case {
    std::string path;
    std::string log;
  };
  const Case cases[] = {
      {"/dev/zero", "SimLoadDescription not a regular file '/dev/zero'"},
      {home_ / "folder",
       "SimLoadDescription not a regular file '" + (home_ / "folder") + "'"},
      {home_ / "big.txt",
       "SimLoadDescription larger than 1048576 bytes '" + (home_ / "big.txt") + "'"},
  };
  for (const Case& c : cases) {
    SimTransport t;
    const size_t before = LogMessages().size();
    EXPECT_EQ(SimLoadDescription(c.path.c_str(), t), 1) << c.path;
    EXPECT_TRUE(t.drives.empty()) << c.path;
    const std::vector<std::string> log = LogMessages();
    ASSERT_EQ(log.size(), before + 1) << c.path;
    EXPECT_NE(log.back().find(c.log), std::string::npos) << log.back();
  }
  // Exactly at the bound it is still read.
  WriteBytes(home_ / "big.txt", std::string(static_cast<size_t>(kSimDescriptionMaxBytes), '#'));
  SimTransport t;
  EXPECT_EQ(SimLoadDescription((home_ / "big.txt").c_str(), t), 0);
}

// More drives than devices: the ones that can never be reached are named once.
TEST_F(CdDrives, SimulationDescriptionMoreDrivesThanDevices) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "drive D" + std::to_string(i) + "\ntracks 0 100\nleadout 200\n";
  WriteBytes(home_ / "sim.txt", text);
  SimTransport t;
  ASSERT_EQ(SimLoadDescription((home_ / "sim.txt").c_str(), t), 0);
  EXPECT_TRUE(LogHas("SimLoadDescription 2000 drives described, the first 23 used, 1977 more ignored '" +
                     (home_ / "sim.txt") + "'"));
  sim_.drives = t.drives;
  ASSERT_EQ(CdaInitCDRom(), 0);
  EXPECT_TRUE(LogHas("CdaInitCDRom found 23 cdrom drives, limited to first 16"));
}

// Comments after a line's items, and the CD-Text lines; the README's own example.
TEST_F(CdDrives, SimulationDescriptionCommentsAndCdText) {
  WriteBytes(home_ / "sim.txt",
             "# one line per item; '#' starts a comment\n"
             "drive SONIVAR Virtual CD 1     # a drive: its 24-character identification follows\n"
             "tracks 0 13000 26000           # start sectors (LBA) of tracks 1, 2, 3 ...\n"
             "leadout 40000                  # start of the lead-out: the disc's end\n"
             "data 3                         # track 3 is a data track (an enhanced CD's)\n"
             "session2 3                     # a second session begins with track 3\n"
             "cdtext 0 title \"Album Title\"   # CD-Text of the disc: track 0 is the album\n"
             "cdtext 0 performer \"Band\"\n"
             "cdtext 2 title \"Second Song\"\n"
             "drive SONIVAR Empty drive      # a second drive ...\n"
             "nodisc                         # ... without a disc\n"
             "drive SONIVAR CD#2\t\n"
             "tracks 0 100\t# tab before the comment\n"
             "cdtext 1 title \"Caf\xC3\xA9 # 1 \\\"live\\\" \\\\ \" # a comment\n"
             "cdtext 0 genre 14 \"\"\n");
  SimTransport t;
  ASSERT_EQ(SimLoadDescription((home_ / "sim.txt").c_str(), t), 0);
  ASSERT_EQ(t.drives.size(), 3u);
  EXPECT_EQ(t.drives[0].product, "Virtual CD 1");
  EXPECT_EQ(t.drives[0].tracks, (std::vector<int32_t>{0, 13000, 26000}));
  EXPECT_EQ(t.drives[0].leadout, 40000);
  ASSERT_EQ(t.drives[0].cdtext.size(), 3u);
  EXPECT_EQ(t.drives[0].cdtext[0].track, 0);
  EXPECT_EQ(t.drives[0].cdtext[0].type, 0x80);
  EXPECT_EQ(t.drives[0].cdtext[0].text, "Album Title");
  EXPECT_EQ(t.drives[0].cdtext[1].type, 0x81);
  EXPECT_EQ(t.drives[0].cdtext[2].track, 2);
  EXPECT_EQ(t.drives[0].cdtext[2].text, "Second Song");
  EXPECT_EQ(t.drives[1].product, "Empty drive");
  EXPECT_FALSE(t.drives[1].disc);
  EXPECT_EQ(t.drives[2].product, "CD#2");
  EXPECT_EQ(t.drives[2].tracks, (std::vector<int32_t>{0, 100}));
  ASSERT_EQ(t.drives[2].cdtext.size(), 2u);
  EXPECT_EQ(t.drives[2].cdtext[0].text, "Caf\xE9 # 1 \"live\" \\ ") << "ISO-8859-1, as the disc has it";
  EXPECT_EQ(t.drives[2].cdtext[1].type, 0x87);
  EXPECT_EQ(t.drives[2].cdtext[1].genrecode, 14);
  // The drive answers with the texts.
  sim_.drives = t.drives;
  ASSERT_EQ(CdaInitCDRom(), 0);
  CdText text;
  ASSERT_TRUE(CdaDiscText(1, &text));
  EXPECT_EQ(text.tracks[0].title, "Album Title");
  EXPECT_EQ(text.tracks[2].title, "Second Song");
  ASSERT_TRUE(CdaDiscText(3, &text));
  EXPECT_EQ(text.tracks[1].title, "Caf\xC3\xA9 # 1 \"live\" \\ ");
  EXPECT_EQ(text.genre, "Jazz");
}

}  // namespace

namespace {

// The play thread scans the drives again before each track (CdaSetActiveDriveLetter),
// while the GUI thread reads the records and the TOC at any time and scans them itself
// when no track plays. Here both run at once, many times over: every scan holds the
// drive lock, and a reader sees a drive either as the last scan left it or not known,
// never a record or an engine that a scan is still rebuilding. (Run it under
// ThreadSanitizer: build/tsan.)
TEST_F(CdDrives, ScansOnTwoThreadsAtOnce) {
  sim_.drives = {SimEmpty("FIRST"), SimDisc("SECOND", {0, 13000, 26000}, 30000)};
  sim_.keeplog = false;
  ASSERT_EQ(CdaInitCDRom(), 0);
  constexpr int kRounds = 150;
  std::atomic<int> failed{0};
  std::thread play([&failed] {
    for (int i = 0; i < kRounds; ++i) {
      if (CdaSetActiveDriveLetter('E') != 0) ++failed;
      // Every tenth round the engine starts afresh, as a scan after a failed start does.
      if (i % 10 == 9) {
        CdaShutdown();
        CdaForgetDrives();
      }
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    const int seconds = CdaDriveTrackSeconds(2, 2);
    EXPECT_TRUE(seconds == 173 || seconds == -1) << seconds;
    const int drive = IsAudioCd("E:/Track02.cda");
    EXPECT_TRUE(drive == 2 || drive == 0) << drive;
    const int tracks = CdaDriveTrackCount(2);
    EXPECT_TRUE(tracks == 3 || tracks == 0) << tracks;
    if (i % 3 == 0 && CdaInitCDRom() != 0) ++failed;
  }
  play.join();
  EXPECT_EQ(failed, 0);
  ASSERT_EQ(CdaInitCDRom(), 0);
  EXPECT_EQ(CdaDriveTrackSeconds(2, 2), 173);
  EXPECT_EQ(IsAudioCd("E:/Track02.cda"), 2);
}

}  // namespace
