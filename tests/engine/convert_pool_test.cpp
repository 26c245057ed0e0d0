// The conversion pool: songs of different formats converted on one thread and on three
// must give byte for byte the files each gives converted alone, named as the player
// names its output files; a song that fails is reported, leaves no file, and the
// others are written.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "cd/cd_drives.h"
#include "cd/scsi_transport.h"
#include "cd/sim_drive.h"
#include "platform/app_paths.h"
#include "core/decode_session.h"
#include "engine/convert_pool.h"
#include "engine/player_output.h"
#include "engine/song_tags.h"
#include "decoders/song_metadata_reader.h"
#include "engine/startup.h"
#include "output/file_output.h"
#include "settings/replay_gain_settings.h"
#include "support/log_lines.h"
#include "support/neutral_playback.h"
#include "support/temp_home.h"

namespace {

namespace fs = std::filesystem;

std::vector<char> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Media(const char* name) { return std::string(SV_MEDIA_DIR) + "/" + name; }

class ConvertPoolTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(StartupHeadless(), 0); }

  // Converts songs on threads threads into the folder out (made); the songs each report
  // named, with its result.
  std::map<std::string, bool> Convert(const std::vector<std::string>& songs, int type,
                                      const std::string& out, int threads,
                                      ConvertSummary* summary = nullptr) {
    fs::create_directories(out);
    const std::vector<ConvertJob> jobs = ConvertJobs(songs, type, out);
    std::map<std::string, bool> reported;
    std::mutex lock;
    const ConvertSummary s =
        ConvertSongs(jobs, type, threads, nullptr, [&](size_t i, ConvertResult result) {
          std::lock_guard<std::mutex> hold(lock);
          EXPECT_NE(result, ConvertResult::kStopped);
          const bool ok = result == ConvertResult::kWritten;
          EXPECT_TRUE(reported.emplace(jobs[i].song, ok).second) << jobs[i].song << " reported twice";
        });
    if (summary != nullptr) *summary = s;
    return reported;
  }

  TempHome home_;
};

TEST_F(ConvertPoolTest, OneThreadAndThreeGiveTheFilesEachSongGivesAlone) {
  const char* files[] = {"sine_s16_44100_2.flac", "sine_22050_1.mp3", "sweep60_8000_1.ogg",
                         "sine_s16_44100_1.wav"};
  std::vector<std::string> songs;
  for (const char* f : files) songs.push_back(Media(f));
  for (int type : {kOutputWav, kOutputFlac}) {
    SCOPED_TRACE(OutputExtension(type));
    const std::string base = home_ / (std::string("out") + OutputExtension(type));
    ConvertSummary one, three;
    const std::map<std::string, bool> r1 = Convert(songs, type, base + "/1", 1, &one);
    const std::map<std::string, bool> r3 = Convert(songs, type, base + "/3", 3, &three);
    EXPECT_EQ(one.written, 4);
    EXPECT_EQ(three.written, 4);
    EXPECT_EQ(three.failed, 0);
    EXPECT_GT(three.soundseconds, 1.0);
    EXPECT_DOUBLE_EQ(one.soundseconds, three.soundseconds);
    for (const std::string& song : songs) {
      SCOPED_TRACE(song);
      EXPECT_TRUE(r1.at(song));
      EXPECT_TRUE(r3.at(song));
      Convert({song}, type, base + "/alone", 4);
      // The player's rule: the song's file name with the type's extension.
      const std::string name = fs::path(song).filename().string() + OutputExtension(type);
      const std::vector<char> alone = Bytes(base + "/alone/" + name);
      EXPECT_GT(alone.size(), 1000u);
      EXPECT_TRUE(Bytes(base + "/1/" + name) == alone);
      EXPECT_TRUE(Bytes(base + "/3/" + name) == alone);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(base + "/3"), fs::directory_iterator()), 4);
  }
}

TEST_F(ConvertPoolTest, AFailingSongIsReportedAndTheOthersAreWritten) {
  const std::string in = home_ / "in";
  fs::create_directories(in + "/again");
  { std::ofstream(in + "/broken.flac") << "not a FLAC stream at all"; }
  fs::copy_file(Media("sine_s16_44100_1.wav"), in + "/again/sine_s16_44100_1.wav");
  const std::vector<std::string> songs = {Media("sine_s16_44100_1.wav"), in + "/broken.flac",
                                          Media("sine_22050_1.mp3"),
                                          in + "/again/sine_s16_44100_1.wav", in + "/missing.wav"};
  const std::string out = home_ / "out";
  ConvertSummary summary;
  const std::map<std::string, bool> reported = Convert(songs, kOutputWav, out, 3, &summary);
  const std::map<std::string, bool> want = {
      {songs[0], true}, {songs[1], false}, {songs[2], true}, {songs[3], false}, {songs[4], false}};
  EXPECT_EQ(reported, want);
  EXPECT_EQ(summary.written, 2);
  EXPECT_EQ(summary.failed, 3);
  EXPECT_TRUE(fs::exists(out + "/sine_s16_44100_1.wav.wav"));
  EXPECT_TRUE(fs::exists(out + "/sine_22050_1.mp3.wav"));
  EXPECT_FALSE(fs::exists(out + "/broken.flac.wav"));
  EXPECT_FALSE(fs::exists(out + "/missing.wav.wav"));
  EXPECT_TRUE(LogHas("ConvertJobs output file used twice '" + out + "/sine_s16_44100_1.wav.wav'"));
}

TEST_F(ConvertPoolTest, NamesFollowThePlayersRule) {
  const struct {
    const char* song;
    int type;
    const char* file;
  } cases[] = {
      {"/m/a b.mp3", kOutputFlac, "a b.mp3.flac"},
      {"/m/song.ogg", kOutputAif, "song.ogg.aif"},
      {"D:/Track03.cda", kOutputOgg, "D__Track03.cda.ogg"},
  };
  for (const auto& c : cases) {
    const std::vector<ConvertJob> jobs = ConvertJobs({c.song}, c.type, "/o");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].output, std::string("/o/") + c.file) << c.song;
    std::string player;
    EXPECT_EQ(OutputFilePath("/o", fs::path(c.song).filename().string(), c.type, &player), 0);
    if (c.song[0] == '/') {
      EXPECT_EQ(jobs[0].output, player);
    }
  }
  // A name too long for a file name is cut as the player cuts it.
  const std::string longsong = "/m/" + std::string(300, 'x') + ".wav";
  const std::vector<ConvertJob> jobs = ConvertJobs({longsong}, kOutputWav, "/o");
  EXPECT_EQ(jobs[0].output, "/o/" + std::string(250, 'x') + ".wav");
}

// The gain of a song goes to its file only when the settings apply ReplayGain to file
// output, as for the player's file output.
TEST_F(ConvertPoolTest, TheGainFollowsTheFileOutputSetting) {
  const std::string song = Media("replaygain/rg.flac");
  for (bool tofile : {false, true}) {
    g_replaygain = ReplayGainSettings{kReplayGainTrack, 0.0, false, tofile};
    const std::vector<ConvertJob> jobs = ConvertJobs({song}, kOutputWav, home_ / "out");
    EXPECT_NEAR(jobs[0].gain, tofile ? 0.50003453 : 1.0, 1e-6) << tofile;
  }
}

// A converted file carries the song's tags and cover, as the player's files do.
TEST_F(ConvertPoolTest, FilesKeepTheSongsTags) {
  const std::string song = Media("replaygain/tags.flac");
  const SongMetadata source = ReadSongMetadata(song.c_str());
  ASSERT_EQ(source.title, "Tagged Sine");
  ASSERT_FALSE(source.cover.empty());
  for (int type : {kOutputFlac, kOutputWav}) {
    const std::string out = home_ / ("out" + std::to_string(type));
    const std::map<std::string, bool> reported = Convert({song}, type, out, 2);
    ASSERT_TRUE(reported.at(song)) << type;
    const std::vector<ConvertJob> jobs = ConvertJobs({song}, type, out);
    const SongMetadata got = ReadSongMetadata(jobs[0].output.c_str());
    EXPECT_EQ(got.title, source.title) << type;
    EXPECT_EQ(got.artist, source.artist) << type;
    EXPECT_EQ(got.cover, source.cover) << type;
  }
}

// Converting a list fills the tag cache as it reads each song's tags: a song without an
// entry, or with a stale one, gets the entry a fill makes; a fresh entry is kept.
TEST_F(ConvertPoolTest, ConvertedSongsGetTheirTagCacheEntries) {
  ResetSongTagsForTest();
  const std::string tagged = Media("replaygain/tags.flac");
  const std::string stale = Media("replaygain/tags.mp3");
  const std::string fresh = Media("sine_s16_44100_2.flac");
  TagEntry kept;
  ASSERT_TRUE(ReadTagEntry(fresh.c_str(), &kept));
  kept.title = "Kept";
  SongTagCache().Store(fresh, kept);
  TagEntry old;
  ASSERT_TRUE(ReadTagEntry(stale.c_str(), &old));
  old.mtime += 1;
  SongTagCache().Store(stale, old);
  const std::map<std::string, bool> reported =
      Convert({tagged, stale, fresh}, kOutputWav, home_ / "out", 2);
  for (const std::string& song : {tagged, stale, fresh}) {
    SCOPED_TRACE(song);
    EXPECT_TRUE(reported.at(song));
    TagEntry want, got;
    ASSERT_TRUE(ReadTagEntry(song.c_str(), &want));
    if (song == fresh) want.title = "Kept";
    ASSERT_TRUE(SongTagCache().Lookup(song, &got));
    EXPECT_EQ(got, want);
  }
  EXPECT_EQ(SongTagCache().Size(), 3u);
  ResetSongTagsForTest();
}

// A cancelled conversion starts no song and writes no file; a song that starts on a
// cancelled control is asked to stop at once, and Cancel reaches a song already running.
TEST_F(ConvertPoolTest, CancelStopsEverySong) {
  const std::vector<std::string> songs = {Media("sine_s16_44100_2.flac"), Media("sine_22050_1.mp3")};
  const std::string out = home_ / "out";
  fs::create_directories(out);
  const std::vector<ConvertJob> jobs = ConvertJobs(songs, kOutputFlac, out);
  ConvertControl cancelled;
  cancelled.Cancel();
  std::vector<ConvertResult> results;
  const ConvertSummary s = ConvertSongs(jobs, kOutputFlac, 2, &cancelled,
                                        [&](size_t, ConvertResult r) { results.push_back(r); });
  EXPECT_EQ(s.stopped, 2);
  EXPECT_EQ(s.written + s.failed, 0);
  EXPECT_EQ(results, (std::vector<ConvertResult>{ConvertResult::kStopped, ConvertResult::kStopped}));
  EXPECT_TRUE(fs::is_empty(out));

  DecodeSession running, late;
  ConvertControl control;
  control.Started(&running, "a");
  EXPECT_EQ(running.stop.load() & kStopRequested, 0u);
  control.Cancel();
  EXPECT_NE(running.stop.load() & kStopRequested, 0u);
  control.Started(&late, "b");
  EXPECT_NE(late.stop.load() & kStopRequested, 0u);
  control.Ended(&running, ConvertResult::kStopped, 0);
  control.Ended(&late, ConvertResult::kStopped, 0);
  const ConvertControl::Progress p = control.Snapshot();
  EXPECT_EQ(p.done, 2);
  EXPECT_EQ(p.started, 2);
  EXPECT_EQ(p.written, 0);
  EXPECT_EQ(p.current, "b");
}

// Audio CD tracks of a simulated disc converted by the pool: the files carry the tags of
// the disc's TOC and CD-Text, as they read back from the files.
class ConvertCdTest : public ConvertPoolTest {
 protected:
  void SetUp() override {
    // Two-second tracks; the drives are not scanned yet, as in `sonivar --convert`.
    SimDrive text;
    text.product = "CD TEXT";
    text.tracks = {0, 150, 300};
    text.leadout = 450;
    text.cdtext = {{0, 0x80, "Album Title"}, {0, 0x81, "Band"}, {1, 0x80, "First Song"},
                   {2, 0x80, "Second Song"}, {2, 0x81, "Guest Singer"}};
    // Tracks of 1033, 1068 and 916 sectors: none starts or ends at a whole second.
    SimDrive plain = text;
    plain.product = "NO TEXT";
    plain.cdtext.clear();
    plain.tracks = {0, 1033, 2101};
    plain.leadout = 3017;
    sim_.drives = {text, plain};
    sim_.keeplog = false;
    UseScsiTransport(&sim_);
    ConvertPoolTest::SetUp();
  }
  void TearDown() override {
    CdaShutdown();
    UseScsiTransport(nullptr);
    CdaForgetDrives();
  }
  // The tags read back from the file song becomes, converted to type.
  SongMetadata Converted(const std::string& song, int type) {
    const std::string out = home_ / "out";
    const std::map<std::string, bool> reported = Convert({song}, type, out, 1);
    EXPECT_TRUE(reported.at(song)) << song;
    const std::vector<ConvertJob> jobs = ConvertJobs({song}, type, out);
    EXPECT_TRUE(fs::exists(jobs[0].output)) << jobs[0].output;
    return ReadSongMetadata(jobs[0].output.c_str());
  }

  // The tags of a track of the disc: number and total, and with the album's texts.
  static SongMetadata Tags(const char* title, const char* artist, unsigned track, bool album = true) {
    SongMetadata m;
    m.title = title;
    m.artist = artist;
    if (album) {
      m.album = "Album Title";
      m.albumartist = "Band";
    }
    m.track = track;
    m.tracktotal = 3;
    return m;
  }

  SimTransport sim_;
};

TEST_F(ConvertCdTest, TracksGetTheDiscsTexts) {
  for (int type : {kOutputFlac, kOutputOgg, kOutputWav, kOutputAif}) {
    SCOPED_TRACE(OutputExtension(type));
    EXPECT_EQ(Converted("D:/Track02.cda", type), Tags("Second Song", "Guest Singer", 2));
  }
  EXPECT_EQ(Converted("D:/Track01.cda", kOutputFlac), Tags("First Song", "Band", 1))
      << "the album's performer";
}

// Tracks of one disc on several threads take turns at the drive: each file is the one
// the track gives converted alone.
TEST_F(ConvertCdTest, TracksOnSeveralThreadsGiveTheFilesEachGivesAlone) {
  const std::vector<std::string> songs = {"D:/Track01.cda", "D:/Track02.cda", "E:/Track01.cda"};
  const std::map<std::string, bool> reported = Convert(songs, kOutputWav, home_ / "three", 3);
  for (const std::string& song : songs) {
    SCOPED_TRACE(song);
    EXPECT_TRUE(reported.at(song));
    Convert({song}, kOutputWav, home_ / "alone", 1);
    const std::string name = fs::path(ConvertJobs({song}, kOutputWav, "/")[0].output).filename().string();
    const std::vector<char> alone = Bytes(home_ / ("alone/" + name));
    EXPECT_GT(alone.size(), 150u * 2352);
    EXPECT_TRUE(Bytes(home_ / ("three/" + name)) == alone);
  }
}

// The sound of a WAV file: its data chunk.
std::vector<char> WavData(const std::string& path) {
  const std::vector<char> file = Bytes(path);
  for (size_t at = 12; at + 8 <= file.size();) {
    const auto* b = reinterpret_cast<const unsigned char*>(file.data() + at + 4);
    const size_t size = b[0] | b[1] << 8 | b[2] << 16 | static_cast<size_t>(b[3]) << 24;
    if (std::string(file.data() + at, 4) == "data") return {file.begin() + static_cast<long>(at + 8),
                                                             file.begin() + static_cast<long>(std::min(file.size(), at + 8 + size))};
    at += 8 + size + (size & 1);
  }
  return {};
}

// Each track's file holds its sectors from the TOC, nothing muted, nothing of the next
// track: the files laid end to end are the disc's audio, byte for byte.
TEST_F(ConvertCdTest, FilesHoldTheTracksSectorsExactly) {
  const std::vector<std::string> songs = {"E:/Track01.cda", "E:/Track02.cda", "E:/Track03.cda"};
  const std::string out = home_ / "disc";
  SetNeutralPlayback(&g_sets);
  const std::map<std::string, bool> reported = Convert(songs, kOutputWav, out, 1);
  const std::vector<ConvertJob> jobs = ConvertJobs(songs, kOutputWav, out);
  const size_t sectors[] = {1033, 1068, 916};
  std::vector<char> disc;
  for (size_t i = 0; i < songs.size(); ++i) {
    EXPECT_TRUE(reported.at(songs[i])) << songs[i];
    const std::vector<char> data = WavData(jobs[i].output);
    EXPECT_EQ(data.size(), sectors[i] * 2352) << songs[i];
    disc.insert(disc.end(), data.begin(), data.end());
  }
  std::vector<char> want(3017u * 2352);
  for (size_t k = 0; k < want.size(); ++k)
    want[k] = static_cast<char>(SimSectorByte(static_cast<int32_t>(k / 2352), static_cast<int32_t>(k % 2352)));
  ASSERT_EQ(disc.size(), want.size());
  const auto diff = std::mismatch(disc.begin(), disc.end(), want.begin());
  EXPECT_TRUE(diff.first == disc.end()) << "the files are not the disc's sectors from byte " << (diff.first - disc.begin())
                                        << ": " << int(*diff.first) << " for " << int(*diff.second);
}

// Secure reading (set in svcda.ini): a flaky stretch of track 2 (across two chunks of
// 10) is read again until two reads agree and its file is the disc's audio; an
// unreadable stretch of track 3 is reported in the track's log line and the track is
// converted whole, all but those sectors right.
TEST_F(ConvertCdTest, SecureReadingRecoversFlakySectorsAndReportsUnreadableOnes) {
  for (int32_t s = 1040; s < 1045; ++s) sim_.drives[1].flaky.insert(s);
  sim_.drives[1].unreadable = {2200, 2201, 2202};
  std::ofstream(g_settingsdir + "/svcda.ini") << "[CDROM_DEFAULTS]\nbSecureRead=1\n";
  const std::vector<std::string> songs = {"E:/Track01.cda", "E:/Track02.cda", "E:/Track03.cda"};
  const std::string out = home_ / "secure";
  SetNeutralPlayback(&g_sets);
  const std::map<std::string, bool> reported = Convert(songs, kOutputWav, out, 1);
  const std::vector<ConvertJob> jobs = ConvertJobs(songs, kOutputWav, out);
  const int32_t starts[] = {0, 1033, 2101, 3017};
  const char* tails[] = {"rereads 0 unsure 0", "rereads 4 unsure 0", "rereads 16 unsure 3"};
  for (size_t i = 0; i < songs.size(); ++i) {
    SCOPED_TRACE(songs[i]);
    EXPECT_TRUE(reported.at(songs[i]));
    const std::vector<char> data = WavData(jobs[i].output);
    ASSERT_EQ(data.size(), static_cast<size_t>(starts[i + 1] - starts[i]) * 2352);
    int wrong = 0;
    for (int32_t s = starts[i]; s < starts[i + 1]; ++s) {
      bool same = true;
      for (int32_t b = 0; b < 2352; ++b)
        same = same && static_cast<uint8_t>(data[static_cast<size_t>(s - starts[i]) * 2352 + b]) == SimSectorByte(s, b);
      wrong += same ? 0 : 1;
    }
    EXPECT_EQ(wrong, i == 2 ? 3 : 0);
    int lines = 0;
    for (const std::string& line : LogLines()) {
      const size_t at = line.find("CdaReadTrack track " + std::to_string(i + 1) + " crc32 ");
      if (at == std::string::npos) continue;
      ++lines;
      EXPECT_EQ(line.substr(line.size() - std::strlen(tails[i])), tails[i]) << line;
    }
    EXPECT_EQ(lines, 1);
  }
}

TEST_F(ConvertCdTest, ADiscWithoutTextGivesTheNumbers) {
  EXPECT_EQ(Converted("E:/Track02.cda", kOutputFlac), Tags("", "", 2, false));
}

}  // namespace
