// ReplayGain: the values read from each tag form (tests/media/make_replaygain_fixtures.sh
// tags the songs and lists what the reader must find), from disk and from memory; the
// parsing of the values; the factor the modes choose; and a tagged song converted through
// a file stage at the gain its tags give.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "decoder_fixture.h"
#include "decoders/decoder_table.h"
#include "decoders/replay_gain.h"
#include "platform/app_paths.h"
#include "output/output_stage.h"
#include "screen/ids.h"
#include "settings/loudness_cache.h"
#include "songlist/song_info.h"
#include "support/headless_access.h"
#include "support/neutral_playback.h"
#include "support/neutral_settings.h"
#include "support/wav_sound.h"

namespace {

std::string RgDir() { return std::string(SV_MEDIA_DIR) + "/replaygain"; }

// One line of replaygain.tsv; NaN for "-".
struct Tagged {
  std::string file;
  // Gains sit at the even indexes and peaks at the odd ones, so ExpectInfo reaches part k (0
  // track, 1 album) at 2 * k and its peak at 2 * k + 1.
  double value[4];  // track gain, track peak, album gain, album peak
};

// A missing list only records a failure here, because the ASSERT macros cannot be used in a
// function that returns a value. The caller then gets an empty vector and has to check its size.
std::vector<Tagged> TaggedSongs() {
  std::vector<Tagged> out;
  std::ifstream in(RgDir() + "/replaygain.tsv");
  EXPECT_TRUE(in.good()) << "the ReplayGain media were not made (target sonivar_replaygain_media)";
  // Each line must hold a file name without spaces and four more fields. A header or a blank line
  // would make std::stod throw.
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    Tagged t;
    fields >> t.file;
    for (double& v : t.value) {
      std::string text;
      fields >> text;
      v = text == "-" ? NAN : std::stod(text);
    }
    out.push_back(t);
  }
  return out;
}

// A NaN gain in want means the part must be absent, whatever its peak says, so a peak without a
// gain is not compared.
void ExpectInfo(const ReplayGainInfo& got, const Tagged& want) {
  EXPECT_EQ(got.has_track, !std::isnan(want.value[0]));
  EXPECT_EQ(got.has_album, !std::isnan(want.value[2]));
  const double peaks[2] = {got.track_peak, got.album_peak};
  const double gains[2] = {got.track_gain_db, got.album_gain_db};
  const bool has[2] = {got.has_track, got.has_album};
  for (int k = 0; k < 2; ++k) {
    if (!has[k]) continue;
    EXPECT_NEAR(gains[k], want.value[2 * k], 1e-9);
    // No peak (or a rejected one) reads as 0.
    EXPECT_NEAR(peaks[k], std::isnan(want.value[2 * k + 1]) ? 0.0 : want.value[2 * k + 1], 1e-9);
  }
}

TEST(ReplayGainRead, EveryTagFormFromDiskAndFromMemory) {
  const std::vector<Tagged> songs = TaggedSongs();
  // The count is tied to the rows of replaygain.tsv, so a song added there needs a new number
  // here. It also keeps an empty list from passing with no song checked.
  ASSERT_EQ(songs.size(), 11u);
  for (const Tagged& t : songs) {
    SCOPED_TRACE(t.file);
    const std::string path = RgDir() + "/" + t.file;
    ReplayGainInfo disk;
    ASSERT_TRUE(ReadReplayGain(path.c_str(), &disk));
    ExpectInfo(disk, t);
    const std::vector<unsigned char> bytes = ReadBytes(path);
    // A fresh struct, so that values left by the read from disk cannot make the read from memory
    // look right.
    ReplayGainInfo memory;
    ASSERT_TRUE(ReadReplayGain(path.c_str(), bytes, &memory));
    ExpectInfo(memory, t);
  }
}

TEST(ReplayGainRead, UnreadableSongsGiveNoGain) {
  TempHome home;
  const std::string junk = home / "junk.flac";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read below.
  std::ofstream(junk) << "not a song at all";
  const std::string missing = home / "missing.mp3";
  ReplayGainInfo info;
  // Set beforehand to show that a failed read clears the result instead of leaving the values of
  // an earlier song in it.
  info.has_track = true;
  EXPECT_FALSE(ReadReplayGain(missing.c_str(), &info));
  EXPECT_FALSE(info.has_track);
  EXPECT_FALSE(ReadReplayGain(junk.c_str(), &info));
  // The right FLAC marker with almost nothing after it: the signature alone must not count as a
  // readable song.
  const unsigned char bytes[] = {'f', 'L', 'a', 'C', 0, 0};
  EXPECT_FALSE(ReadReplayGain("x.flac", bytes, &info));
  EXPECT_FALSE(ReadReplayGain("x.flac", {}, &info));
  EXPECT_FALSE(info.has_track || info.has_album);
}

TEST(ReplayGainParse, GainsAndPeaks) {
  // The rows fix the accepted form: a decimal number with a point, an optional dB in upper or
  // lower case, and spaces around it. The limits of 64 dB either way are included, so 64 passes
  // and 64.01 does not.
  const struct {
    const char* text;
    bool ok;
    double db;
  } gains[] = {
      {"-6.02 dB", true, -6.02}, {"+1.5 dB", true, 1.5},  {"3.1", true, 3.1},
      {" -0.00 db ", true, 0.0}, {"-12.5DB", true, -12.5}, {"64 dB", true, 64.0},
      {"-64.0 dB", true, -64.0}, {"64.01 dB", false, 0},  {"-100 dB", false, 0},
      {"nan dB", false, 0},      {"inf", false, 0},       {"dB", false, 0},
      {"", false, 0},            {"loud", false, 0},      {"-6.02 dB x", false, 0},
      {"+-3 dB", false, 0},      {"1,5 dB", false, 0},    {"0x10", false, 0},
  };
  for (const auto& c : gains) {
    SCOPED_TRACE(c.text);
    // No row parses to 99, so finding it afterwards proves that a rejected text leaves the output
    // untouched.
    double db = 99;
    EXPECT_EQ(ParseReplayGainDb(c.text, &db), c.ok);
    EXPECT_DOUBLE_EQ(db, c.ok ? c.db : 99);
  }
  // Peaks take no unit and no negative number, while values above 1 are valid, as are surrounding
  // blanks and line ends.
  const struct {
    const char* text;
    bool ok;
    double peak;
  } peaks[] = {
      {"0.988", true, 0.988}, {"1.2", true, 1.2},  {"0", true, 0.0},   {" 0.5\n", true, 0.5},
      {"-0.5", false, 0},     {"nan", false, 0},   {"1e9", false, 0},  {"0.5 dB", false, 0},
      {"", false, 0},
  };
  for (const auto& c : peaks) {
    SCOPED_TRACE(c.text);
    double peak = 99;
    EXPECT_EQ(ParseReplayGainPeak(c.text, &peak), c.ok);
    EXPECT_DOUBLE_EQ(peak, c.ok ? c.peak : 99);
  }
}

TEST(ReplayGainFactor, ModesPreampAndClipping) {
  // The members are given by position: has track, has album, track gain, track peak, album gain,
  // album peak.
  const ReplayGainInfo both{true, true, -6.0, 0.5, -3.0, 0.9};
  const ReplayGainInfo trackonly{true, false, -6.0, 0.5, 0, 0};
  const ReplayGainInfo albumonly{false, true, 0, 0, -3.0, 0.9};
  // One struct serves both sides of the limit: the track part has a peak of 1.2, while the album
  // peak of 0 means unknown and so cannot limit anything.
  const ReplayGainInfo loud{true, true, 10.0, 1.2, 4.0, 0.0};
  const ReplayGainInfo none{};
  auto db = [](double d) { return std::pow(10.0, d / 20.0); };
  // Worked rows: a preamp of 4.5 on -6 dB gives -1.5 dB, and one of 40 counts as 15 and gives 9
  // dB. For loud, 10 dB is a factor of 3.16, which times the peak 1.2 exceeds 1, so the factor
  // drops to 1 / 1.2. The preamp does nothing when the mode is off or the song has no gain.
  const struct {
    const char* name;
    ReplayGainInfo info;
    int mode;
    double preamp;
    bool clip;
    // Matters only in auto mode. The album row sets it to show that an explicit mode ignores the
    // play order.
    bool random;
    double want;
  } cases[] = {
      {"off", both, kReplayGainOff, 5, true, false, 1.0},
      {"track", both, kReplayGainTrack, 0, true, false, db(-6)},
      {"album", both, kReplayGainAlbum, 0, true, true, db(-3)},
      {"auto in order: album", both, kReplayGainAuto, 0, true, false, db(-3)},
      {"auto in random: track", both, kReplayGainAuto, 0, true, true, db(-6)},
      {"album mode, track only", trackonly, kReplayGainAlbum, 0, true, false, db(-6)},
      {"track mode, album only", albumonly, kReplayGainTrack, 0, true, false, db(-3)},
      {"no tags", none, kReplayGainTrack, 6, true, false, 1.0},
      {"preamp", both, kReplayGainTrack, 4.5, true, false, db(-1.5)},
      {"preamp held to 15 dB", both, kReplayGainTrack, 40, false, false, db(9)},
      {"clipping prevented", loud, kReplayGainTrack, 0, true, false, 1 / 1.2},
      {"clipping allowed", loud, kReplayGainTrack, 0, false, false, db(10)},
      {"no peak: no limit", loud, kReplayGainAlbum, 0, true, false, db(4)},
      {"peak within: no limit", both, kReplayGainTrack, 6, true, false, db(0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ReplayGainSettings settings{c.mode, c.preamp, c.clip, false};
    EXPECT_NEAR(ReplayGainFactor(c.info, settings, c.random), c.want, 1e-12);
  }
}

// ---- Converted at the gain ----

class ReplayGainConvertTest : public DecoderTest {
 protected:
  void SetUp() override {
    NeutralSettings();
    SetNeutralPlayback(&g_sets);
    DecoderTest::SetUp();
  }

  // The 16-bit samples of the song converted to WAV through a file stage, with the
  // session's gain set as the owner sets it: from the song's tags and the settings.
  std::vector<int16_t> Convert(const std::string& file, const ReplayGainSettings& settings,
                               int fromfile, double* gain = nullptr) {
    const std::string path = RgDir() + "/" + file;
    DecodeSession s;
    std::vector<unsigned char> bytes;
    ReadySession(s, path, fromfile, bytes);
    ReplayGainInfo info;
    // The tags come by the same route as the sound, from disk or from the session's memory, so
    // ReadySession has to run first.
    EXPECT_TRUE(fromfile != 0 ? ReadReplayGain(path.c_str(), &info)
                              : ReadReplayGain(path.c_str(), s.memory, &info));
    // The false stands for playing in order, which makes auto mode choose the album gain. The gain
    // must be in the session before the decoder runs.
    s.gain = ReplayGainFactor(info, settings, false);
    if (gain != nullptr) *gain = s.gain;
    OutputStage stage(OutputTarget::File(kOutputWav, home_ / (file + ".wav")), StageOwnerWords{});
    EXPECT_EQ(stage.SetUp(), 0);
    s.output = &stage;
    // Called directly on the test's own thread, so the whole song is decoded when it returns and
    // no join is needed.
    DecoderForType(s.type).thread(s);
    // The file is closed before its bytes are read, and its path is asked of the stage before
    // TearDown.
    stage.Close(1);
    const std::vector<uint8_t> wav = ReadBytes(stage.OutputFile());
    stage.TearDown();
    const std::vector<uint8_t> sound = WavSound(wav, 44100);
    // Two bytes make one sample. The copy is skipped for an empty result, since memcpy must not be
    // given a null pointer even for zero bytes.
    std::vector<int16_t> out(sound.size() / 2);
    if (!out.empty()) std::memcpy(out.data(), sound.data(), out.size() * 2);
    return out;
  }

  static int Peak(const std::vector<int16_t>& v) {
    int peak = 0;
    // Widened to int, where the magnitude of -32768 fits; as a 16-bit value 32768 would not.
    for (int16_t x : v) peak = std::max(peak, std::abs(int{x}));
    return peak;
  }
};

// An absent part is left out, and so is a peak of 0, while the sign is printed even for a gain of
// zero. With neither part the line is empty.
TEST(ReplayGainInfoLine, EachPartWithItsPeak) {
  const struct {
    ReplayGainInfo info;
    const char* line;
  } cases[] = {
      {{}, ""},
      {{true, true, -6.02, 0.5, -3.0, 0.7},
       "ReplayGain: track -6.02 dB (peak 0.500000), album -3.00 dB (peak 0.700000)"},
      {{true, false, 1.5, 0, 0, 0}, "ReplayGain: track +1.50 dB"},
      {{false, true, 0, 0, 0.0, 1.2}, "ReplayGain: album +0.00 dB (peak 1.200000)"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplayGainInfoLine(c.info), c.line);
}

// The song-info view shows the line after the format's own; the catalog leaves it out.
TEST_F(ReplayGainConvertTest, SongInfoViewShowsTheValues) {
  const std::string path = RgDir() + "/rg.flac";
  headless::Reset();
  headless::SetWindow(WINDOWLIST, true);
  const int kListControl = 6084;
  // Without a file the rows go to the window's list; the second call below passes a file and the
  // text goes there instead.
  DumpSongInfo(path.c_str(), nullptr, 1);
  std::vector<std::string> rows = headless::ListRows(WINDOWLIST, kListControl);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back(),
            "ReplayGain: track -6.02 dB (peak 0.500000), album -3.00 dB (peak 0.700000), "
            "from the tags");
  const std::string catalog = home_ / "catalog.txt";
  {
    // The end of this block closes the file, so the buffered text is on disk before ReadBytes
    // looks at it.
    std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(catalog.c_str(), "w"), std::fclose);
    DumpSongInfo(path.c_str(), out.get(), 1);
  }
  const std::vector<unsigned char> bytes = ReadBytes(catalog);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("ReplayGain"), std::string::npos);
  headless::Reset();
}


// A song without ReplayGain tags takes what the loudness scan measured of it, while its
// cache entry matches the file; its tags win over the scan; the view says which.
TEST_F(ReplayGainConvertTest, SongWithoutTagsUsesTheLoudnessScan) {
  // The home folder is switched to the test's own and the cached entries are dropped after it, so
  // that results from another folder play no part. The end of the test drops them again before
  // switching back.
  const std::string kepthome = g_homedir;
  g_homedir = home_.path();
  LoudnessCacheForget();
  // The untagged song is copied because the test changes it later; the tagged one is only read in
  // place.
  const std::string untagged = home_ / "rg_none.flac", tagged = RgDir() + "/rg.flac";
  const std::vector<unsigned char> song = ReadBytes(RgDir() + "/rg_none.flac");
  {
    std::ofstream out(untagged, std::ios::binary);
    out.write(reinterpret_cast<const char*>(song.data()), static_cast<std::streamsize>(song.size()));
  }
  ReplayGainInfo info;
  EXPECT_EQ(SongReplayGain(untagged.c_str(), {}, &info), ReplayGainSource::kNone);
  LoudnessEntries entries;
  // Both songs get a valid entry with the same numbers, so the tagged one has a scan result that
  // its tags must beat: -6.02 dB against -4.5 dB.
  for (const std::string& path : {untagged, tagged}) {
    LoudnessEntry e;
    ASSERT_TRUE(LoudnessFileStamp(path.c_str(), &e.size, &e.mtime));
    e.trackgain = -4.5;
    e.trackpeak = 0.5;
    e.albumgain = -2.25;
    e.albumpeak = 0.6;
    entries[path] = e;
  }
  ASSERT_EQ(StoreLoudness(entries), 0);

  // An empty span makes the read go to disk. With the bytes given, the scan's entry must still be
  // found through the path.
  for (std::span<const unsigned char> bytes : {std::span<const unsigned char>{},
                                               std::span<const unsigned char>(song)}) {
    SCOPED_TRACE(bytes.empty() ? "disk" : "memory");
    ASSERT_EQ(SongReplayGain(untagged.c_str(), bytes, &info), ReplayGainSource::kScan);
    EXPECT_DOUBLE_EQ(info.track_gain_db, -4.5);
    EXPECT_DOUBLE_EQ(info.album_peak, 0.6);
    const ReplayGainSettings track{kReplayGainTrack, 0, true, false};
    // -4.5 dB is a factor of about 0.596; with the peak of 0.5 that stays far below 1, so clipping
    // prevention does not alter it.
    EXPECT_NEAR(ReplayGainFactor(info, track, false), std::pow(10.0, -4.5 / 20), 1e-9);
  }
  EXPECT_EQ(ReplayGainInfoLine(info, ReplayGainSource::kScan),
            "ReplayGain: track -4.50 dB (peak 0.500000), album -2.25 dB (peak 0.600000), "
            "from the loudness scan");
  ASSERT_EQ(SongReplayGain(tagged.c_str(), {}, &info), ReplayGainSource::kTags);
  EXPECT_DOUBLE_EQ(info.track_gain_db, -6.02);

  // The file changed since the scan: its entry is stale.
  {
    // One appended byte changes the size, so the stamp differs even if the modification time is
    // too coarse to show the write.
    std::ofstream out(untagged, std::ios::binary | std::ios::app);
    out << "x";
  }
  EXPECT_EQ(SongReplayGain(untagged.c_str(), {}, &info), ReplayGainSource::kNone);
  LoudnessCacheForget();
  g_homedir = kepthome;
}

TEST_F(ReplayGainConvertTest, TaggedSongPlaysAtItsGainInEachMode) {
  const ReplayGainSettings off{kReplayGainOff, 0, true, false};
  const std::vector<int16_t> plain = Convert("rg.flac", off, 1);
  ASSERT_GT(plain.size(), 40000u);
  // The half-scale sine exactly as decoded.
  EXPECT_NEAR(Peak(plain), 16384, 200);
  const struct {
    const char* name;
    ReplayGainSettings settings;
    int fromfile;
    double want;
  } cases[] = {
      {"track, from disk", {kReplayGainTrack, 0, true, false}, 1, std::pow(10.0, -6.02 / 20)},
      {"track, from memory", {kReplayGainTrack, 0, true, false}, 0, std::pow(10.0, -6.02 / 20)},
      {"album", {kReplayGainAlbum, 0, true, false}, 1, std::pow(10.0, -3.0 / 20)},
      {"auto in order", {kReplayGainAuto, 0, true, false}, 0, std::pow(10.0, -3.0 / 20)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    double gain = 0;
    const std::vector<int16_t> got = Convert("rg.flac", c.settings, c.fromfile, &gain);
    EXPECT_NEAR(gain, c.want, 1e-12);
    // The loop below indexes both vectors by the same i, so a difference in length has to stop the
    // test here.
    ASSERT_EQ(got.size(), plain.size());
    int worst = 0;
    for (size_t i = 0; i < got.size(); ++i)
      worst = std::max(worst, std::abs(got[i] - int(std::lround(plain[i] * c.want))));
    // One step is allowed for rounding. At -3 dB, for example, a sample of 16384 should come out
    // as 11599.
    EXPECT_LE(worst, 1);
  }
  // -6.02 dB is half the amplitude.
  EXPECT_NEAR(Peak(Convert("rg.flac", {kReplayGainTrack, 0, true, false}, 1)), 8192, 100);
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
}

TEST_F(ReplayGainConvertTest, PreventClippingHoldsThePeakAndSaturationHoldsTheRest) {
  const std::vector<int16_t> plain = Convert("rg_clip.flac", {kReplayGainOff, 0, true, false}, 1);
  ASSERT_FALSE(plain.empty());
  // +10 dB on a half-scale sine with a peak of 1.2: prevent clipping plays it at 1/1.2.
  const std::vector<int16_t> held = Convert("rg_clip.flac", {kReplayGainTrack, 0, true, false}, 1);
  ASSERT_EQ(held.size(), plain.size());
  // The tagged peak of 1.2 is not the real one, which is about 0.5. A result near 16384 / 1.2 =
  // 13653 therefore shows that the limit comes from the tag and not from the sound.
  EXPECT_NEAR(Peak(held), Peak(plain) / 1.2, 2);
  // Without it the sine is cut at the 16-bit limits, never wrapped round.
  const std::vector<int16_t> cut = Convert("rg_clip.flac", {kReplayGainTrack, 0, false, false}, 0);
  ASSERT_EQ(cut.size(), plain.size());
  const double g = std::pow(10.0, 10.0 / 20);
  size_t clipped = 0;
  for (size_t i = 0; i < cut.size(); ++i) {
    // At the sine's top 16384 * 3.16 is about 51800, which must come out as 32767. A wrapped value
    // would have the wrong sign and miss by far more than 1.
    const double want = std::clamp(plain[i] * g, -32768.0, 32767.0);
    ASSERT_LE(std::abs(cut[i] - want), 1.0) << i;
    clipped += cut[i] == 32767 || cut[i] == -32768;
  }
  // A sine raised to 51800 is beyond the 16-bit limits for a little over half of its time, so a
  // quarter is a loose lower bound.
  EXPECT_GT(clipped, cut.size() / 4);
}

// The gain comes before the equalizer: +10 dB on the half-scale sine (no clipping
// prevention) saturates first, then the equalizer (flat, which lowers the level) takes
// the cut sine; the other way round the peak would be the lowered sine raised by 10 dB.
TEST_F(ReplayGainConvertTest, GainComesBeforeTheEqualizer) {
  // These settings are global and stay on for both conversions below, which differ only in the
  // gain.
  g_sets.eqflags = 1;
  g_sets.eqpreset = 0;
  for (int32_t& b : g_sets.eqpresets[0].bands) b = 32;
  g_sets.eqpresets[0].preamp = 0;
  const int eqonly = Peak(Convert("rg_clip.flac", {kReplayGainOff, 0, true, false}, 1));
  const int both = Peak(Convert("rg_clip.flac", {kReplayGainTrack, 0, false, false}, 1));
  // Switched off before the ASSERT lines, since a failing one leaves the function at once and the
  // equalizer would stay on.
  g_sets.eqflags = 0;
  ASSERT_GT(eqonly, 2000);
  // Below 9000, raising the level by 10 dB after the equalizer would reach at most about 28500 and
  // not saturate, so the two orders give clearly different peaks. The lower bound keeps the 3 %
  // tolerance well above rounding errors.
  ASSERT_LT(eqonly, 9000);
  // 32767 / 16384 = 2; gain after the equalizer would give 10^(10/20) = 3.16.
  EXPECT_NEAR(both, 2.0 * eqonly, 0.03 * eqonly);
}

}  // namespace
