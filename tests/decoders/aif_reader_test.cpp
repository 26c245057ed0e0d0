// Reading WAV and AIFF songs with libsndfile, from disk and from the song memory: what
// is accepted, what comes out, and what is refused.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "decoder_fixture.h"
#include "decoders/aif_reader.h"
#include "decoders/decoder.h"
#include "decoders/memfile.h"

namespace {

bool IsWavOrAiff(const MediaFixture& f) {
  for (const char* ext : {".wav", ".aif", ".aiff"}) {
    std::string e(ext);
    if (f.file.size() > e.size() && f.file.compare(f.file.size() - e.size(), e.size(), e) == 0)
      return true;
  }
  return false;
}

std::vector<MediaFixture> WavAiff(const std::string& use) {
  std::vector<MediaFixture> out;
  for (const MediaFixture& f : MediaFixtures())
    if (f.use == use && IsWavOrAiff(f)) out.push_back(f);
  return out;
}

class AifReaderTest : public DecoderTest {
 protected:
  // Opens f from disk (fromfile 1) or from a song memory holding it between two others.
  int Open(const MediaFixture& f, int fromfile) {
    std::snprintf(rec_.path, sizeof rec_.path, "%s", f.path().c_str());
    rec_.fromfile = fromfile;
    if (fromfile == 0) {
      memory_ = std::make_unique<SongMemory>();
      memory_->AddString("/before.wav", "RIFF junk before");
      memory_->AddFile(f.path());
      memory_->AddString("/after.wav", std::string(64, '\x7f'));
    }
    rec_.memory = fromfile == 0 ? LoadedSongBytes(rec_.path) : std::span<const unsigned char>{};
    return AifOpenFile(rec_, reader_);
  }
  void TearDown() override { AifCloseFile(reader_); }

  // Every sample of the song; chunks records the frames of each read.
  std::vector<int16_t> ReadAll(std::vector<size_t>* chunks = nullptr) {
    std::vector<int16_t> out;
    int ch = rec_.channels;
    for (;;) {
      std::span<int16_t> c = AifReadChunk(reader_);
      if (c.empty()) break;
      if (chunks != nullptr) chunks->push_back(c.size() / static_cast<size_t>(ch));
      out.insert(out.end(), c.begin(), c.end());
    }
    return out;
  }

  PlayerState rec_;
  AifReader reader_;
  std::unique_ptr<SongMemory> memory_;
};

// Every accepted form, from disk and from memory: the rate, the channels played, the
// duration, chunks of 6912 frames, and the samples (top 16 bits of the reference; 8-bit
// data shifted up, unsigned re-centred; the first two of six channels).
TEST_F(AifReaderTest, AcceptedFormsReadExactly) {
  std::vector<MediaFixture> fixtures = WavAiff("play");
  std::set<std::string> names;
  for (const MediaFixture& f : fixtures) names.insert(f.file);
  for (const char* must : {"sine_s16_44100_2.wav", "sine_s24_44100_2.wav", "sine_u8_8000_1.wav",
                           "sine_s8_11025_1.aiff", "sine_sowt_44100_1.aiff", "tones_s16_8000_6.wav",
                           "noise_s32_22050_2.wav", "sweep_s24_96000_2.aiff"})
    EXPECT_EQ(names.count(must), 1u) << must;

  for (const MediaFixture& f : fixtures) {
    for (int fromfile : {1, 0}) {
      SCOPED_TRACE(f.file + (fromfile != 0 ? " from disk" : " from memory"));
      ASSERT_EQ(Open(f, fromfile), 0);
      EXPECT_NE(reader_.song.get(), nullptr);
      EXPECT_EQ(rec_.samplerate.load(), f.rate);
      EXPECT_EQ(rec_.channels.load(), f.channels == 1 ? 1 : 2);
      EXPECT_EQ(rec_.duration.load(), f.frames * 1000 / f.rate);
      EXPECT_EQ(rec_.position.load(), 0);
      std::vector<size_t> chunks;
      std::vector<int16_t> got = ReadAll(&chunks);
      EXPECT_EQ(got, Expected16(f));
      for (size_t i = 0; i + 1 < chunks.size(); ++i) EXPECT_EQ(chunks[i], 6912u) << "chunk " << i;
      if (!chunks.empty()) {
        EXPECT_EQ(chunks.back(), static_cast<size_t>((f.frames - 1) % 6912 + 1));
      }
      AifCloseFile(reader_);
      EXPECT_EQ(reader_.song.get(), nullptr);
    }
  }
  EXPECT_TRUE(LogMessages().empty());
  for (int h = 1; h < kMemFileSlots; ++h) EXPECT_EQ(MemFileSlotForTest(h).inuse.load(), 0);
}

TEST_F(AifReaderTest, TwentyFourBitKeepsTheDurationOfSixteenBit) {
  ASSERT_EQ(Open(Media("sine_s16_44100_2.wav"), 1), 0);
  int32_t d16 = rec_.duration;
  ASSERT_EQ(Open(Media("sine_s24_44100_2.wav"), 1), 0);
  EXPECT_EQ(rec_.duration.load(), d16);
  EXPECT_EQ(d16, 1000);
}

// Float and compressed data, other containers and big-endian RIFX are refused with the
// open step's line (RIFX, integer PCM in an order not taken, first names pcm_init).
TEST_F(AifReaderTest, OtherFormsAreRefused) {
  std::vector<MediaFixture> fixtures = WavAiff("refuse");
  EXPECT_EQ(fixtures.size(), 4u);
  for (const MediaFixture& f : fixtures) {
    for (int fromfile : {1, 0}) {
      SCOPED_TRACE(f.file + (fromfile != 0 ? " from disk" : " from memory"));
      ClearLog();
      EXPECT_EQ(Open(f, fromfile), 1);
      EXPECT_EQ(reader_.song.get(), nullptr);
      std::vector<std::string> want;
      if (f.file.find("rifx") != std::string::npos) want.push_back("AifOpenFile pcm_init format not implemented");
      want.push_back("AifOpenFile sf_open failed on '" + f.path() + "'");
      EXPECT_EQ(LogMessages(), want);
      EXPECT_TRUE(AifReadChunk(reader_).empty());
    }
  }
  for (int h = 1; h < kMemFileSlots; ++h) EXPECT_EQ(MemFileSlotForTest(h).inuse.load(), 0);
}

TEST_F(AifReaderTest, UnreadableSongsAreRefused) {
  MediaFixture missing;
  missing.file = "no_such_song.wav";
  EXPECT_EQ(Open(missing, 1), 1);
  // In memory mode a song that is not loaded fails at the memory file already.
  rec_.fromfile = 0;
  EXPECT_EQ(AifOpenFile(rec_, reader_), 1);
  // Garbage and a truncated header under a .wav name.
  SongMemory junk;
  junk.AddString("/junk.wav", std::string(5000, 'x'));
  junk.AddString("/short.wav", std::string("RIFF\x24\0\0\0WAVEfmt ", 16));
  std::snprintf(rec_.path, sizeof rec_.path, "/junk.wav");
  rec_.memory = LoadedSongBytes(rec_.path);
  EXPECT_EQ(AifOpenFile(rec_, reader_), 1);
  std::snprintf(rec_.path, sizeof rec_.path, "/short.wav");
  rec_.memory = LoadedSongBytes(rec_.path);
  EXPECT_EQ(AifOpenFile(rec_, reader_), 1);
  std::string path = missing.path();
  EXPECT_EQ(LogMessages(), (std::vector<std::string>{
                               "AifOpenFile sf_open failed on '" + path + "'",
                               "svCreateFile not loaded : '" + path + "'",
                               "AifOpenFile sf_open failed on '" + path + "'",
                               "AifOpenFile sf_open failed on '/junk.wav'",
                               "AifOpenFile sf_open failed on '/short.wav'",
                           }));
}

TEST_F(AifReaderTest, AnEmptyDataChunkOpensWithDurationZero) {
  ASSERT_EQ(Open(Media("empty_s16_8000_2.wav"), 0), 0);
  EXPECT_EQ(rec_.duration.load(), 0);
  EXPECT_TRUE(AifReadChunk(reader_).empty());
  EXPECT_EQ(AifCurrentFrame(reader_), 0);
}

// A seek lands on the frame asked for, from memory as from disk; one beyond the data
// is refused and the position stays.
TEST_F(AifReaderTest, SeekLandsOnTheFrame) {
  MediaFixture f = Media("sweep_s16_32000_2.aiff");
  std::vector<int16_t> all = Expected16(f);
  for (int fromfile : {1, 0}) {
    SCOPED_TRACE(fromfile);
    ASSERT_EQ(Open(f, fromfile), 0);
    int64_t half = f.frames / 2;
    ASSERT_EQ(AifSeekFrame(reader_, half), 0);
    EXPECT_EQ(AifCurrentFrame(reader_), half);
    std::span<int16_t> c = AifReadChunk(reader_);
    ASSERT_EQ(c.size(), 6912u * 2);
    EXPECT_TRUE(std::equal(c.begin(), c.end(), all.begin() + half * 2));
    int64_t at = AifCurrentFrame(reader_);
    EXPECT_EQ(AifSeekFrame(reader_, f.frames + 1), 1);
    EXPECT_EQ(AifCurrentFrame(reader_), at);
    EXPECT_EQ(AifSeekFrame(reader_, f.frames), 0);
    EXPECT_TRUE(AifReadChunk(reader_).empty());
  }
}

TEST(ScaleTime, ConvertsWithoutOverflow) {
  struct Case {
    int64_t value, num, den, result;
  };
  const Case cases[] = {
      {2646000, 30000, 60000, 1323000},  // 30 s into a 60 s song at 44100 Hz
      {44100, 1000, 44100, 1000},
      {44099, 1000, 44100, 999},         // truncated
      {INT64_MAX / 2, 1000, 1000, INT64_MAX / 2},
      {INT64_MAX, INT64_MAX, 1, INT64_MAX},  // too big: the largest value
      {5, 1000, 0, 0},                   // no length: 0, never a division by zero
      {0, 1000, 8000, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ScaleTime(c.value, c.num, c.den), c.result) << c.value;
}

}  // namespace
