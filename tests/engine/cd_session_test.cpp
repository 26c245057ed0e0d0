// Audio CD play sessions, headless: Play CD makes the Audio CD list from the TOC of a
// simulated disc and plays its tracks into the fake sound device; the title of a disc
// with CD-Text; Next, Eject and a Play CD with no disc left.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <fstream>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "cd/cd_drives.h"
#include "decoders/cda_play.h"
#include "cd/scsi_transport.h"
#include "cd/sim_drive.h"
#include "engine/list_views.h"
#include "engine/transport_windows.h"
#include "engine_fixture.h"
#include "platform/app_paths.h"
#include "support/headless_access.h"
#include "support/log_lines.h"
#include "support/neutral_playback.h"

using namespace engine_test;

namespace {

// Three tracks of 1033, 1068 and 916 sectors (13.8, 14.2 and 12.2 s) on the disc in
// /dev/sr0 (drive D:): none a whole number of seconds long or starting at one.
constexpr int32_t kTrackStart[] = {0, 1033, 2101};
constexpr int32_t kLeadOut = 3017;
constexpr int32_t kSectorBytes = 2352;

// What the drive sends for sectors from..to-1.
std::vector<uint8_t> Sectors(int32_t from, int32_t to) {
  std::vector<uint8_t> v(static_cast<size_t>(to - from) * kSectorBytes);
  for (size_t k = 0; k < v.size(); ++k)
    v[k] = SimSectorByte(from + static_cast<int32_t>(k / kSectorBytes), static_cast<int32_t>(k % kSectorBytes));
  return v;
}

std::vector<uint8_t> Track(int track) {
  const int32_t end = track < 3 ? kTrackStart[track] : kLeadOut;
  return Sectors(kTrackStart[track - 1], end);
}

class CdSession : public EngineTest {
 protected:
  void SetUp() override {
    SimDrive d;
    d.product = "SESSION";
    d.tracks.assign(std::begin(kTrackStart), std::end(kTrackStart));
    d.leadout = kLeadOut;
    d.cdtext = cdtext_;
    sim_.drives = {d};
    // The startup scans the drives: the simulated one is in place before it.
    UseScsiTransport(&sim_);
    EngineTest::SetUp();
  }
  void TearDown() override {
    EngineTest::TearDown();
    UseScsiTransport(nullptr);
    CdaForgetDrives();
  }

  // Play CD, with the Audio CD list's settings made neutral before the first song.
  void PlayCd() {
    OnMenuPlayCD();
    SetNeutralPlayback(&g_sets);
    // The Audio CD list's own settings repeat played songs: the session would not end.
    g_sets.repeatplayed = 0;
    g_sets.random = 0;
    g_sets.logflags = 0;
  }

  // The lines of the Audio CD list file.
  static std::vector<std::string> ListLines() {
    std::vector<std::string> out;
    std::ifstream in(g_cdalistpath);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

  // Plays the device's queued blocks one per millisecond on a thread of its own, as a
  // real device would, while the object lives.
  std::optional<std::jthread> PlayBlocksFromNowOn() {
    return std::jthread([this](std::stop_token stop) {
      while (!stop.stop_requested()) {
        device_.CompleteOne();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }

  SimTransport sim_;
  std::vector<SimCdText> cdtext_;  // the disc's CD-Text; none unless a fixture sets it
};

// The disc with CD-Text: the album's title and performer, a title for tracks 1 and 2,
// a performer of its own for track 2; nothing for track 3.
class CdTextSession : public CdSession {
 protected:
  CdTextSession() {
    cdtext_ = {{0, 0x80, "Album Title"}, {0, 0x81, "Band"}, {1, 0x80, "First Song"},
               {2, 0x80, "Second Song"}, {2, 0x81, "Guest Singer"}};
  }
};

// An enhanced CD: its last track holds data, which is no song. Play CD lists and plays
// the two audio tracks only.
class EnhancedCdSession : public CdSession {
 protected:
  void SetUp() override {
    CdSession::SetUp();
    sim_.drives[0].datatracks = {3};
    CdaInitCDRom();  // the drive scanned again with its data track
  }
};

TEST_F(EnhancedCdSession, PlayCdLeavesTheDataTrackOut) {
  PlayCd();
  EXPECT_EQ(ListLines(), (std::vector<std::string>{"D:/Track01.cda", "D:/Track02.cda"}));
  EXPECT_EQ(g_nsongs, 2);
  Session s = Run();
  ASSERT_TRUE(s.finished);
  EXPECT_EQ(s.started, (std::vector<int>{0, 1}));
}

// Play CD lists the disc's three tracks, plays each from its first sector to its last,
// and marks each played: the device gets the disc's audio, byte for byte, as one stream
// (the device is opened once and never drained between the tracks).
TEST_F(CdSession, PlayCdPlaysTheTracksOfTheDisc) {
  PlayCd();
  EXPECT_EQ(g_songlistpath, g_cdalistpath);
  EXPECT_EQ(ListLines(), (std::vector<std::string>{"D:/Track01.cda", "D:/Track02.cda", "D:/Track03.cda"}));
  EXPECT_EQ(g_nsongs, 3);
  Session s = Run();
  ASSERT_TRUE(s.finished);
  EXPECT_EQ(s.started, (std::vector<int>{0, 1, 2}));
  const std::vector<uint8_t> got = device_.stream();
  const std::vector<uint8_t> want = Sectors(0, kLeadOut);
  EXPECT_EQ(got.size(), want.size());
  EXPECT_TRUE(got == want) << "the device did not get the disc's sectors";
  EXPECT_EQ(device_.rate(), 44100);
  EXPECT_EQ(device_.opens(), 1);
  EXPECT_EQ(device_.discarded(), 0);
  EXPECT_EQ(l_songrec, (std::vector<uint16_t>{1, 1, 1}));
  EXPECT_EQ(g_nplayed, 3);
}

// Play CD with secure reading set in svcda.ini: the flaky sectors of tracks 1 and 3 are
// read again until two reads agree, the device gets the disc's audio, and each track
// logs its checksums with its re-reads, nothing unsure.
TEST_F(CdSession, SecureReadingPlaysTheDiscsAudio) {
  sim_.drives[0].flaky = {500, 2502, 2503};
  CdaShutdown();  // the next scan starts the reading engine with the settings below
  std::ofstream(g_settingsdir + "/svcda.ini") << "[CD-ROM]\nnTransportLayer=1\n[CDROM_DEFAULTS]\nbSecureRead=1\n";
  PlayCd();
  Session s = Run();
  ASSERT_TRUE(s.finished);
  EXPECT_EQ(s.started, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(device_.stream() == Sectors(0, kLeadOut)) << "the device did not get the disc's sectors";
  std::vector<std::string> tails;
  for (const std::string& line : LogLines())
    if (const size_t at = line.find("CdaReadTrack track "); at != std::string::npos) {
      const size_t rereads = line.find(" rereads ", at);
      tails.push_back(line.substr(at + 19, 2) + (rereads == std::string::npos ? line : line.substr(rereads)));
    }
  EXPECT_EQ(tails, (std::vector<std::string>{"1  rereads 2 unsure 0", "2  rereads 0 unsure 0",
                                             "3  rereads 2 unsure 0"}));
}

// In title mode 1 each track is named by its disc's CD-Text, the performer the track's
// own or else the album's; a track without a title by its file name.
TEST_F(CdTextSession, TitleNamesEachTrackByTheDiscsText) {
  PlayCd();
  g_sets.titlemode = 1;
  std::vector<std::string> titles;
  Session s = Run([&](Session& s) {
    if (s.started.size() == titles.size()) return;
    WaitForSongNames();
    titles.push_back(headless::WindowTitle(WINDOWMAIN));
  });
  ASSERT_TRUE(s.finished);
  EXPECT_EQ(titles, (std::vector<std::string>{"Band - First Song", "Guest Singer - Second Song",
                                              "Track03.cda"}));
  EXPECT_EQ(g_state.names.album, "Album Title");
}

// The List window's columns of the Audio CD list: each track's names from the disc's
// CD-Text (the file name for a title it lacks, the album's performer for one it lacks),
// its number and length from the TOC; no fill reads them.
TEST_F(CdTextSession, SongListColumnsNameTheTracksByTheDiscsText) {
  PlayCd();
  g_sets.listflags = kListWindowShown | kListViewSongList;
  if (!WindowExists(WINDOWLIST)) {
    ASSERT_EQ(ListWindowMake(), 0);
  }
  FillListWindow();
  const std::vector<std::vector<std::string>> rows = headless::TableRows(WINDOWLIST, ID_LISTCTRL);
  ASSERT_EQ(rows.size(), 3u);
  const std::vector<std::string> want[] = {
      {"1", "First Song", "Band", "Album Title", "1", "0:14", "cda"},
      {"2", "Second Song", "Guest Singer", "Album Title", "2", "0:14", "cda"},
      {"3", "Track03.cda", "Band", "Album Title", "3", "0:12", "cda"},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], want[i]) << i;
  EXPECT_EQ(headless::WindowTitle(WINDOWLIST), g_title + " Song List") << "no fill";
  DoWindowList(0);
}

// Next while the first track plays: the second track starts at its own first sector and
// the session goes on to the end of the disc; every track started is marked.
TEST_F(CdSession, NextGoesToTheNextTrack) {
  PlayCd();
  device_.autocomplete = false;
  bool pressed = false;
  std::optional<std::jthread> device;
  Session s = Run([&](Session& s) {
    if (pressed || s.started.empty()) return;
    // The first track has started and no block has played: it is longer than the
    // block pool, so it cannot have been read to its end.
    OnButtonNext();
    pressed = true;
    device = PlayBlocksFromNowOn();
  });
  device.reset();
  ASSERT_TRUE(pressed);
  ASSERT_TRUE(s.finished);
  EXPECT_EQ(s.started, (std::vector<int>{0, 1, 2}));
  const std::vector<uint8_t> got = device_.stream();
  std::vector<uint8_t> tail = Track(2);
  const std::vector<uint8_t> third = Track(3);
  tail.insert(tail.end(), third.begin(), third.end());
  ASSERT_GE(got.size(), tail.size());
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), got.end() - static_cast<long>(tail.size())))
      << "tracks 2 and 3 were not played whole after the first";
  // What sounded of the first track, if anything did before Next cut it, is its start.
  const size_t head = got.size() - tail.size();
  const std::vector<uint8_t> first = Track(1);
  EXPECT_LT(head, first.size());
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + static_cast<long>(head), first.begin()));
  EXPECT_EQ(l_songrec, (std::vector<uint16_t>{1, 1, 1}));
}

// Eject is refused while the disc plays and while the session is still stopping (the
// track's thread may still read the disc); once stopped it opens the tray, and Play CD
// then finds no Audio CD and says so, and nothing plays.
TEST_F(CdSession, EjectOpensTheTrayAndPlayCdThenAsksForADisc) {
  PlayCd();
  device_.autocomplete = false;
  std::vector<std::string> refused;
  std::optional<std::jthread> device;
  Session s = Run([&](Session& s) {
    if (!refused.empty() || s.started.empty()) return;
    for (const char* when : {"playing", "stopping"}) {
      const std::size_t before = NewWarnings().size();
      OnMenuEjectCD();
      OnMenuPlayCD();
      const std::vector<std::string> w = NewWarnings();
      if (sim_.drives[0].trayopen) refused.push_back(std::string(when) + ": the tray opened");
      else if (w.size() != before + 1 || w.back() != "Eject CD : Stop first")
        refused.push_back(std::string(when) + ": no \"Stop first\"");
      else
        refused.push_back("");
      StopCommand();
    }
    device = PlayBlocksFromNowOn();
  });
  device.reset();
  ASSERT_TRUE(s.finished);
  EXPECT_EQ(refused, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(s.started, std::vector<int>{0});
  OnMenuEjectCD();
  EXPECT_TRUE(sim_.drives[0].trayopen);
  EXPECT_EQ(g_playstate, kPlayStopped);
  const int opens = device_.opens();
  const std::size_t warnings = NewWarnings().size();
  OnMenuPlayCD();
  EXPECT_EQ(headless::TakeTimer(TIMER_PLAYLOOP), -1) << "nothing may play";
  ASSERT_EQ(NewWarnings().size(), warnings + 1);
  EXPECT_EQ(NewWarnings().back(), "Insert an Audio CD");
  EXPECT_EQ(device_.opens(), opens);
}

}  // namespace
