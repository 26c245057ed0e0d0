// File output: the writers checked byte for byte and with the reference tools (sox,
// flac, oggdec), the size limit, and the output file names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/app_paths.h"
#include "output/file_output.h"
#include "output/output.h"
#include "output/output_fixture.h"
#include "screen/widget_access.h"
#include "support/file_size_limit.h"

namespace {

constexpr int kRate = 44100;
constexpr int kFrames3s = 3 * kRate;  // 132300 frames, 529200 bytes

// A file that cannot be opened reads as an empty vector, so the size has to be checked before any
// byte is indexed.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The top byte is widened before its shift, because a plain byte promotes to int and a value of
// 0x80 or more would be shifted into the sign bit. There is no bounds check: b must hold at least
// at + 4 bytes.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24;
}
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }
uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}
std::string Tag(const std::vector<uint8_t>& b, size_t at) {
  return std::string(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4);
}

// Music-like stereo test signal: two sines and a little noise, different per channel.
std::vector<uint8_t> Music(int frames) {
  std::vector<uint8_t> pcm(size_t(frames) * 4);
  uint32_t noise = 12345;
  for (int f = 0; f < frames; ++f) {
    // Unsigned arithmetic wraps modulo 2^32, and the seed is set anew on each call, so equal frame
    // counts give equal signals on every run.
    noise = noise * 1664525u + 1013904223u;
    double t = double(f) / kRate;
    // The peak is at most 9000 + 3000 + 128 = 12128, and 7128 on the right, so the casts to
    // int16_t below cannot overflow. The noise takes different bits of one value for the two
    // channels, so swapped channels show up in a byte comparison.
    int l = int(9000 * std::sin(2 * M_PI * 440 * t) + 3000 * std::sin(2 * M_PI * 3100 * t)) +
            int(noise >> 24) - 128;
    int r = int(7000 * std::sin(2 * M_PI * 660 * t + 1.0)) + int((noise >> 16) & 255) - 128;
    int16_t s[2] = {int16_t(l), int16_t(r)};
    std::memcpy(&pcm[size_t(f) * 4], s, 4);
  }
  return pcm;
}

// Output of a shell command, "" when it failed.
std::string Shell(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // Output counts only when the command exits with 0. Tools that are silent on success are
  // therefore run with "&& echo ok", which gives the caller something to tell success from failure
  // by.
  return pclose(p) == 0 ? out : "";
}

// Fixture for the tests that write real files. WriteSong takes a song through the whole sequence
// of open, write, flush and close; tests that stop, fail or skip a step call the svOutput
// functions themselves.
class FileOutputTest : public OutputTest {
 protected:
  // Plays pcm as one song into a file of the given output type, as a decoder would.
  std::string WriteSong(int type, const std::vector<uint8_t>& pcm, const std::string& name,
                        int rate = kRate) {
    g_sets.output = type;
    NewSong(rate);
    Stage().SetOutputFile(home_ / name);
    EXPECT_EQ(svOutputOpen(g_state), 1);
    // 4608 bytes are 1152 stereo frames of 16 bits. The last chunk is shorter when the length is
    // no multiple: three seconds are 114 full chunks and one of 3888 bytes.
    for (size_t off = 0; off < pcm.size(); off += 4608) {
      int n = static_cast<int>(std::min<size_t>(4608, pcm.size() - off));
      // Each chunk is a copy, so pcm stays fit for the comparison with the file, whatever the
      // output stage does to the buffer it is handed.
      std::vector<uint8_t> chunk(pcm.begin() + long(off), pcm.begin() + long(off) + n);
      svOutputWrite(g_state, chunk.data(), n);
    }
    // Flush has to come before close: it sends on the part block still held, and 0 says that the
    // song ran to its end without being cut off.
    EXPECT_EQ(svOutputFlush(g_state), 0);
    svOutputClose(0);
    EXPECT_FALSE(svOutputFileIsOpen());
    return Stage().OutputFile();
  }
};

TEST_F(FileOutputTest, WavOfThreeSecondsIsExactlyTheDesignedFile) {
  std::vector<uint8_t> pcm = Music(kFrames3s);
  std::vector<uint8_t> f = ReadFile(WriteSong(kOutputWav, pcm, "a.wav"));
  // 44 header bytes and 529200 of samples. The RIFF size leaves out its own first 8 bytes, so it
  // is 529236, and the byte rate is 44100 * 4 = 176400.
  ASSERT_EQ(f.size(), 529244u);
  EXPECT_EQ(Tag(f, 0), "RIFF");
  EXPECT_EQ(Le32(f, 4), 529236u);
  EXPECT_EQ(Tag(f, 8), "WAVE");
  EXPECT_EQ(Tag(f, 12), "fmt ");
  EXPECT_EQ(Le32(f, 16), 16u);
  EXPECT_EQ(Le16(f, 20), 1);
  EXPECT_EQ(Le16(f, 22), 2);
  EXPECT_EQ(Le32(f, 24), 44100u);
  EXPECT_EQ(Le32(f, 28), 176400u);
  EXPECT_EQ(Le16(f, 32), 4);
  EXPECT_EQ(Le16(f, 34), 16);
  EXPECT_EQ(Tag(f, 36), "data");
  EXPECT_EQ(Le32(f, 40), 529200u);
  EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), f.begin() + 44));
  EXPECT_EQ(Shell("soxi -s " + home_ / "a.wav"), "132300\n");
  for (auto& busy : Pool().busy) EXPECT_EQ(busy.load(), 0) << "files never use the device";
  EXPECT_EQ(dev_.opens(), 0);
}

TEST_F(FileOutputTest, AiffOfThreeSecondsIsExactlyTheDesignedFile) {
  std::vector<uint8_t> pcm = Music(kFrames3s);
  for (const char* name : {"a.aif", "b.aif"}) {  // the second file has its own sizes
    SCOPED_TRACE(name);
    std::vector<uint8_t> f = ReadFile(WriteSong(kOutputAif, pcm, name));
    // 54 header bytes and 529200 of samples. The FORM size is the file less 8 bytes, 529246; the
    // SSND size is the samples plus its two 4-byte fields, offset and block size, 529208.
    ASSERT_EQ(f.size(), 529254u);
    EXPECT_EQ(Tag(f, 0), "FORM");
    EXPECT_EQ(Be32(f, 4), 529246u);
    EXPECT_EQ(Tag(f, 8), "AIFF");
    EXPECT_EQ(Tag(f, 12), "COMM");
    EXPECT_EQ(Be32(f, 16), 18u);
    EXPECT_EQ(f[20] << 8 | f[21], 2);
    EXPECT_EQ(Be32(f, 22), 132300u);
    EXPECT_EQ(f[26] << 8 | f[27], 16);
    const uint8_t rate[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(&f[28], rate, 10));
    EXPECT_EQ(Tag(f, 38), "SSND");
    EXPECT_EQ(Be32(f, 42), 529208u);
    EXPECT_EQ(Be32(f, 46), 0u);
    EXPECT_EQ(Be32(f, 50), 0u);
    // AIFF samples are big-endian, so the two bytes of each sample are swapped against pcm.
    for (size_t i = 0; i < pcm.size(); i += 2) {
      ASSERT_EQ(f[54 + i], pcm[i + 1]) << i;
      ASSERT_EQ(f[54 + i + 1], pcm[i]) << i;
    }
  }
  std::string raw = home_ / "a.raw";
  // An independent reader has to agree as well: sox turns the AIFF back into little-endian raw
  // samples, which must equal the input byte for byte.
  ASSERT_NE(Shell("sox " + home_ / "a.aif" + " -t raw -e signed -b 16 -L " + raw + " && echo ok"),
            "");
  EXPECT_EQ(ReadFile(raw), pcm);
}

TEST_F(FileOutputTest, AiffRateIsTheExtendedFloatOfTheRate) {
  struct Case {
    uint32_t rate;
    uint8_t bytes[10];
  };
  // The first two bytes are the exponent, 16383 plus the position of the rate's top bit; the
  // mantissa is the rate shifted until that bit leads. For 8000 = 0x1F40 the top bit is bit 12, so
  // the exponent is 0x400B and the mantissa starts 0x1F40 << 3 = 0xFA00. Zero has no top bit and
  // is all zeros.
  const Case cases[] = {
      {44100, {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
      {48000, {0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}},
      {8000, {0x40, 0x0B, 0xFA, 0x00, 0, 0, 0, 0, 0, 0}},
      {11025, {0x40, 0x0C, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
      {1, {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    uint8_t out[10];
    AiffRateBytes(c.rate, out);
    EXPECT_EQ(0, std::memcmp(out, c.bytes, 10)) << c.rate;
  }
}

// A song stopped after its first block leaves files whose sizes say one block.
TEST_F(FileOutputTest, StoppedSongLeavesAValidShorterFile) {
  for (int type : {kOutputWav, kOutputAif}) {
    SCOPED_TRACE(type);
    g_sets.output = type;
    NewSong();
    Stage().SetOutputFile(home_ / (type == kOutputWav ? "s.wav" : "s.aif"));
    ASSERT_EQ(svOutputOpen(g_state), 1);
    // One block goes out to the file, and the remaining 4000 bytes are still held when the stop
    // comes.
    std::vector<uint8_t> pcm = Pattern(size_t{kSndBlockBytes} + 4000);
    svOutputWrite(g_state, pcm.data(), static_cast<int>(pcm.size()));
    g_state.stop.fetch_or(kStopRequested);  // the Stop command
    // This flag is what sets the Stop command apart from Next: with it the held bytes and the
    // later write are dropped and the flush returns 1. The test after this one sets the stop
    // request alone, and there the held part is kept.
    g_stopall = 1;
    svOutputWrite(g_state, pcm.data(), static_cast<int>(pcm.size()));
    EXPECT_EQ(svOutputFlush(g_state), 1);
    svOutputClose(1);
    std::vector<uint8_t> f = ReadFile(Stage().OutputFile());
    if (type == kOutputWav) {
      // Had the 4000 held bytes or the second write got through, the file would be longer than one
      // block. The size fields are checked too, since they have to be filled in for the shortened
      // length.
      ASSERT_EQ(f.size(), 44u + kSndBlockBytes);
      EXPECT_EQ(Le32(f, 40), uint32_t(kSndBlockBytes));
      EXPECT_EQ(Le32(f, 4), 36u + kSndBlockBytes);
    } else {
      ASSERT_EQ(f.size(), 54u + kSndBlockBytes);
      EXPECT_EQ(Be32(f, 22), uint32_t(kSndBlockFrames));
      EXPECT_EQ(Be32(f, 42), 8u + kSndBlockBytes);
      EXPECT_EQ(Be32(f, 4), 46u + kSndBlockBytes);
    }
  }
}

// Next or Previous during file output: the engine's stop request ends the decoder, but
// what it has decoded, the held part block included, still reaches the file.
TEST_F(FileOutputTest, SongEndedByTheEngineKeepsItsHeldBlock) {
  for (int type : {kOutputWav, kOutputAif}) {
    SCOPED_TRACE(type);
    g_sets.output = type;
    NewSong();
    Stage().SetOutputFile(home_ / (type == kOutputWav ? "n.wav" : "n.aif"));
    ASSERT_EQ(svOutputOpen(g_state), 1);
    std::vector<uint8_t> pcm = Pattern(10000 * 4);
    svOutputWrite(g_state, pcm.data(), static_cast<int>(pcm.size()));
    // g_stopall is not set here, so the flush below still writes the held part and returns 0,
    // although the song was asked to stop.
    g_state.stop.fetch_or(kStopRequested);  // Next: the engine stops the song
    EXPECT_EQ(svOutputFlush(g_state), 0);
    svOutputClose(1);
    std::vector<uint8_t> f = ReadFile(Stage().OutputFile());
    size_t header = type == kOutputWav ? 44 : 54;
    // All 40000 bytes arrive, whichever part of them was still held when the request came.
    ASSERT_EQ(f.size(), header + pcm.size());
    if (type == kOutputWav) {
      EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), f.begin() + long(header)));
    } else {
      EXPECT_EQ(Be32(f, 22), 10000u);
    }
  }
}

// 32-bit sizes: the block that would pass 4 GiB is refused as a write failure, which
// ends the song, and the sizes written at close are still valid.
TEST_F(FileOutputTest, SizeLimitRefusesTheBlockThatWouldPassFourGiB) {
  struct Case {
    int type;
    uint64_t headerbytes;  // what the size counter holds after the header
    size_t sizefield;      // offset of the file size field (RIFF / FORM)
  };
  for (Case c : {Case{kOutputWav, 36, 4}, Case{kOutputAif, 46, 4}}) {
    SCOPED_TRACE(c.type);
    g_sets.output = c.type;
    NewSong();
    Stage().SetOutputFile(home_ / "big");
    ASSERT_EQ(svOutputOpen(g_state), 1);
    // Whole frames as if written, so that exactly one more block fits.
    uint64_t pretend = (0xFFFFFFFFu - c.headerbytes - kSndBlockBytes) & ~uint64_t{3};
    Stage().File().PretendWrittenForTest(pretend);
    // Three blocks are offered: the first fits, and the second would pass the limit and sets
    // kStopOutputDone.
    std::vector<uint8_t> pcm = Pattern(size_t{kSndBlockBytes} * 3);
    svOutputWrite(g_state, pcm.data(), static_cast<int>(pcm.size()));
    EXPECT_EQ(g_state.stop.load() & kStopOutputDone, kStopOutputDone);
    svOutputClose(0);
    std::vector<uint8_t> f = ReadFile(Stage().OutputFile());
    size_t header = c.type == kOutputWav ? 44 : 54;
    // Only the counter was moved forward, so the real file holds its header and one block, while
    // its size field tells the pretended total.
    EXPECT_EQ(f.size(), header + kSndBlockBytes);
    uint32_t size = c.type == kOutputWav ? Le32(f, c.sizefield) : Be32(f, c.sizefield);
    EXPECT_EQ(size, c.headerbytes + pretend + kSndBlockBytes);
    EXPECT_GT(size + uint64_t{kSndBlockBytes}, 0xFFFFFFFFu) << "a second block would not fit";
  }
  EXPECT_TRUE(Logged("WriteWav 4 GiB size limit reached"));
  EXPECT_TRUE(Logged("WriteAif 4 GiB size limit reached"));
}

// A file that cannot be written whole is removed, and the failure kept for the engine
// with the file's name and the error; the next song's file is written as usual.
TEST_F(FileOutputTest, WriteFailureRemovesThePartialFile) {
  const std::vector<uint8_t> pcm = Music(kFrames3s);
  for (int type : {kOutputWav, kOutputAif, kOutputFlac, kOutputOgg}) {
    SCOPED_TRACE(type);
    g_sets.output = type;
    g_sets.outputs[kOutputSlotOfType[kOutputOgg]].param1 = 8;  // 128 kbit/s
    NewSong();
    const std::string file = home_ / (std::string("full") + OutputExtension(type));
    Stage().SetOutputFile(file);
    {
      // The limit makes writes past 16384 bytes fail with EFBIG, which is 27 on Linux. Its scope
      // ends after the close and before the next song, whose 17640 bytes of samples would not fit
      // under it as WAV or AIFF either.
      FileSizeLimit full(16384);
      ASSERT_EQ(svOutputOpen(g_state), 1) << Log();
      // The failure shows as a stop flag, which ends the loop the way it would end a decoder.
      for (size_t off = 0; off < pcm.size() && g_state.stop.load() == 0; off += 4608) {
        std::vector<uint8_t> chunk(pcm.begin() + long(off), pcm.begin() + long(off) + 4608);
        svOutputWrite(g_state, chunk.data(), 4608);
      }
      // Flush and close still run after the failure, as at the end of any song. The partial file
      // has to be gone once they are done.
      svOutputFlush(g_state);
      svOutputClose(0);
    }
    EXPECT_EQ(g_state.stop.load() & kStopOutputDone, kStopOutputDone);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(Logged("svCloseOutputFile write failed errno=27, partial file removed '" + file + "'"));
    std::string failed;
    // Taking the failure hands over the error number and the file's name and clears both from the
    // engine's view, so the second call returns 0 and the next song does not inherit the error.
    EXPECT_EQ(svOutputFileTakeFailure(&failed), EFBIG);
    EXPECT_EQ(failed, file);
    EXPECT_EQ(svOutputFileTakeFailure(&failed), 0) << "taken once";
    std::string next = WriteSong(type, Music(4410), std::string("next") + OutputExtension(type));
    EXPECT_TRUE(std::filesystem::exists(next));
    EXPECT_EQ(svOutputFileTakeFailure(&failed), 0);
  }
}

TEST_F(FileOutputTest, FlacDecodesBitExactWithTheReferenceDecoder) {
  // The extra 1234 frames keep the length off a whole number of seconds, 133534 frames in all, and
  // the decoded file must match to the last one.
  std::vector<uint8_t> pcm = Music(kFrames3s + 1234);
  std::string flac = WriteSong(kOutputFlac, pcm, "a.flac");
  EXPECT_FALSE(Stage().File().FlacEncoderExists());
  std::string raw = home_ / "flac.raw";
  // The raw format is forced to signed little-endian without a header, so the decoded file can be
  // compared with pcm directly.
  ASSERT_NE(Shell("flac -d -s --force-raw-format --endian=little --sign=signed -o " + raw + " " +
                flac + " && echo ok"),
            "");
  EXPECT_EQ(ReadFile(raw), pcm);
}

// A failed open releases the encoder; otherwise every later FLAC song would fail.
TEST_F(FileOutputTest, FailedEncoderOpenLetsTheNextSongOpenOne) {
  struct Case {
    int type;
    const char* name;     // where the open fails
    int rate;
    const char* logged;
    const char* check;    // the reference tool's test of the next song's file
  };
  const Case cases[] = {
      {kOutputFlac, "missing-folder/a.flac", 44100,
       "OpenWriteFlac FLAC__stream_encoder_init_file failed", "flac -t -s "},
      // The encoder has no setup for 320 kbit/s at 8000 Hz.
      {kOutputOgg, "a.ogg", 8000, "OpenWriteOgg vorbis_encode_init_vbr error=1", "ogginfo -q "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    g_sets.output = c.type;
    // Slot 2 is the Ogg slot. The same bitrate stays set for the next song, which opens because
    // WriteSong goes back to 44100 Hz.
    g_sets.outputs[2].param1 = 13;
    NewSong(c.rate);
    Stage().SetOutputFile(home_ / c.name);
    EXPECT_EQ(svOutputOpen(g_state), -1);
    EXPECT_TRUE(Logged(c.logged));
    EXPECT_TRUE(Logged("svOutputOpen svOpenOutputFile failed"));
    EXPECT_FALSE(Stage().File().FlacEncoderExists());
    EXPECT_FALSE(svOutputFileIsOpen());
    // Close is called after the failed open too, and must leave the stage ready for another song.
    svOutputClose(0);
    std::vector<uint8_t> pcm = Music(4410);
    // The second song of the same type is the real check: it needs a new encoder, and the
    // reference tool then tests the file it made.
    std::string next = WriteSong(c.type, pcm, "b");
    EXPECT_NE(Shell(c.check + next + " && echo ok"), "");
  }
  EXPECT_FALSE(Logged("already opened"));
}

// A file that is never made (its folder is missing, or not writable) is not reported as
// removed.
TEST_F(FileOutputTest, AFileNeverMadeIsNotReportedRemoved) {
  const std::string missing = home_ / "missing-folder";
  const std::string readonly = home_ / "read-only";
  std::filesystem::create_directory(readonly);
  // Read and search permission without write makes the open fail with EACCES, where the missing
  // folder gives ENOENT, so both causes are covered.
  std::filesystem::permissions(readonly, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_exec);
  for (const std::string& folder : {missing, readonly}) {
    for (int type : {kOutputWav, kOutputAif, kOutputFlac, kOutputOgg}) {
      SCOPED_TRACE(folder + " " + std::to_string(type));
      svLogClear();
      g_sets.output = type;
      g_sets.outputs[kOutputSlotOfType[kOutputOgg]].param1 = 8;  // 128 kbit/s
      NewSong();
      const std::string file = folder + "/a" + OutputExtension(type);
      Stage().SetOutputFile(file);
      // Permissions do not hold root back, so an open that succeeds is closed, its file removed
      // and the case passed over.
      const bool made = svOutputOpen(g_state) == 1;  // root writes into the read-only folder
      if (made) {
        svOutputClose(0);
        std::filesystem::remove(file);
        continue;
      }
      EXPECT_TRUE(Logged("svOutputOpen svOpenOutputFile failed")) << Log();
      EXPECT_FALSE(Logged("partial file removed")) << Log();
      // For FLAC the close log is checked as well: it must give the error of the folder at hand
      // and say that no file was made.
      if (type == kOutputFlac) {
        EXPECT_TRUE(Logged("svCloseOutputFile write failed errno=" +
                           std::to_string(folder == missing ? ENOENT : EACCES) + ", no file made '" +
                           file + "'"))
            << Log();
      }
      EXPECT_FALSE(std::filesystem::exists(file));
      svOutputClose(0);
    }
  }
  std::filesystem::permissions(readonly, std::filesystem::perms::owner_all);
}

TEST_F(FileOutputTest, OggDecodesToTheRightLengthInStereoAndMono) {
  const int frames = kFrames3s;
  std::vector<uint8_t> pcm(size_t(frames) * 4, 0);
  // Left a sine, right silent: the mono file carries their average, half the sine.
  for (int f = 0; f < frames; ++f) {
    int16_t l = int16_t(16000 * std::sin(2 * M_PI * 440.0 * f / kRate));
    std::memcpy(&pcm[size_t(f) * 4], &l, 2);
  }
  struct Case {
    int flags;     // the Ogg slot's channel mode
    int param1;    // bitrate index
    int channels;  // expected
    const char* nominal;
  };
  // Index 8 is 128 kbit/s in stereo and index 0 with flag 1 is 32 kbit/s in mono. Index 99 is out
  // of range and must come out as 128 kbit/s, the same as index 8.
  for (Case c : {Case{0, 8, 2, "128.000000"}, Case{1, 0, 1, "32.000000"},
                 Case{0, 99, 2, "128.000000"}}) {
    SCOPED_TRACE(c.param1);
    g_sets.outputs[2].flags = c.flags;
    g_sets.outputs[2].param1 = c.param1;
    std::string ogg = WriteSong(kOutputOgg, pcm, "a.ogg");
    std::string raw = home_ / "ogg.raw";
    ASSERT_NE(Shell("oggdec -Q -R -o " + raw + " " + ogg + " && echo ok"), "");
    std::vector<uint8_t> dec = ReadFile(raw);
    // The length has to be exact although the coding is lossy: no frames may be added or lost at
    // the ends.
    ASSERT_EQ(dec.size(), size_t(frames) * 2 * c.channels);
    // RMS of the first decoded channel against the sine's (16000 / sqrt 2).
    double sum = 0;
    for (int f = 0; f < frames; ++f) {
      int16_t s;
      // The step is one whole frame, 2 bytes for each channel, so this picks the left channel in
      // stereo and the only one in mono.
      std::memcpy(&s, &dec[size_t(f) * 2 * c.channels], 2);
      sum += double(s) * s;
    }
    double rms = std::sqrt(sum / frames);
    // About 11314 in stereo and half of that, 5657, in mono, because the silent right channel is
    // averaged in. The 5 percent allows for the lossy coding.
    double expected = 16000 / std::sqrt(2.0) / (c.channels == 1 ? 2 : 1);
    EXPECT_NEAR(rms, expected, expected * 0.05);
    std::string info = Shell("ogginfo " + ogg);
    EXPECT_NE(info.find("Nominal bitrate: " + std::string(c.nominal) + " kb/s"),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("ENCODER=Sonivar 0.1.19 / libVorbis 1.1.2"), std::string::npos);
  }
}

TEST_F(FileOutputTest, FileFoundStillOpenAtOpenIsClosedProperly) {
  g_sets.output = kOutputWav;
  Stage().SetOutputFile(home_ / "first.wav");
  ASSERT_EQ(svOutputOpen(g_state), 1);
  std::vector<uint8_t> pcm = Pattern(4000);
  svOutputWrite(g_state, pcm.data(), 4000);
  // The flush puts the 4000 bytes into the file, but without a close its header is not yet known
  // to be final.
  svOutputFlush(g_state);
  // The play loop never closed it; the next song opens.
  Stage().SetOutputFile(home_ / "second.wav");
  ASSERT_EQ(svOutputOpen(g_state), 1);
  EXPECT_TRUE(Logged("svOutputOpen warning output file was already open"));
  svOutputClose(0);
  std::vector<uint8_t> f = ReadFile(home_ / "first.wav");
  // The late close must still fill in the sizes: 44 + 4000 bytes in the file, 4000 in the data
  // chunk and 4036 in the RIFF field.
  ASSERT_EQ(f.size(), 4044u);
  EXPECT_EQ(Le32(f, 40), 4000u);
  EXPECT_EQ(Le32(f, 4), 4036u);
}

// A song's file is written under a hidden partial name and appears under its own name
// only once whole: a kill while writing leaves no file that looks finished. What a
// killed process left is cleaned away, a running one's partial file is not.
TEST_F(FileOutputTest, FilesAppearOnlyWhole) {
  for (int type : {kOutputOgg, kOutputFlac, kOutputWav, kOutputAif}) {
    SCOPED_TRACE(type);
    // FileOutput is driven directly here, without the stage, so the test can look at the folder
    // between the write and the close.
    FileOutput file;
    file.name = home_ / (std::string("song") + OutputExtension(type));
    ASSERT_EQ(file.Open(type, kRate, {}), 0);
    std::vector<uint8_t> pcm = Pattern(4000);
    ASSERT_EQ(file.Write(reinterpret_cast<int16_t*>(pcm.data()), 1000, 4000), 0);
    // While the file is open, path is the hidden name with this process's id in it and name is the
    // final one. The id is what later lets the cleanup tell a dead writer from a running one.
    EXPECT_EQ(file.path, home_ / (".svpart-" + std::to_string(getpid()) + "-song" + OutputExtension(type)));
    EXPECT_TRUE(std::filesystem::exists(file.path));
    EXPECT_FALSE(std::filesystem::exists(file.name));
    // The order matters: the writer is finished first, so that the file is complete when Close
    // returns and it stands under its final name.
    file.CloseWriter();
    ASSERT_EQ(file.Close(), 0);
    EXPECT_TRUE(std::filesystem::exists(file.name));
    EXPECT_FALSE(std::filesystem::exists(file.path));
  }
  const std::string dead = ".svpart-999999999-killed.flac";  // above any process id
  const std::string running = ".svpart-" + std::to_string(getpid()) + "-running.flac";
  for (const std::string& f : {dead, running, std::string(".svpart-x-odd.flac"), std::string("kept.flac")})
    std::ofstream(home_ / f) << "x";
  // Of the four files just one qualifies: its prefix matches, its id is a number and no such
  // process runs. The others have a live id, an id that is no number, or no prefix at all.
  EXPECT_EQ(CleanPartialFiles(home_.path()), 1);
  EXPECT_FALSE(std::filesystem::exists(home_ / dead));
  for (const char* f : {"kept.flac", ".svpart-x-odd.flac"}) EXPECT_TRUE(std::filesystem::exists(home_ / f)) << f;
  EXPECT_TRUE(std::filesystem::exists(home_ / running));
  EXPECT_TRUE(Logged("CleanPartialFiles removed '" + home_ / dead + "'"));
}

TEST_F(FileOutputTest, CloseWithoutAnOpenFileIsLogged) {
  FileOutput file;
  file.name = "/nowhere/x.wav";
  // Closing a file that was never opened returns 1 and logs the name instead of failing on a
  // missing handle.
  EXPECT_EQ(file.Close(), 1);
  EXPECT_TRUE(Logged("svCloseOutputFile file not open '/nowhere/x.wav'"));
  file.name = home_ / "no-folder/x.wav";
  EXPECT_EQ(file.Open(kOutputWav, kRate, {}), 1);
  // The log gives the song's final name, not the hidden partial one.
  EXPECT_TRUE(Logged("svOpenOutputFile svfopen '" + home_ / "no-folder/x.wav'"));
}

// ---- Output file names -------------------------------------------------------------------

class OutputFileNameTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    g_fileoutdir = home_ / "svfileout";
    std::filesystem::create_directories(g_fileoutdir);
    g_curloaded = 3;
  }
  // Sets the current song's display name, from which the file name is made, and its path, which is
  // compared with the target. The default path lies outside the output folder, so the two do not
  // clash by accident.
  void Name(const std::string& display, const std::string& path = "/music/song") {
    std::snprintf(g_loadednames[g_curloaded], kPathCapacity, "%s", display.c_str());
    std::snprintf(g_loadedpaths[g_curloaded], kPathCapacity, "%s", path.c_str());
  }
};

TEST_F(OutputFileNameTest, NameIsTheSongsNameInTheFolderOfTheType) {
  struct Case {
    int type;
    const char* display;
    const char* file;
  };
  // Colons, slashes and backslashes each become an underscore, so a name like ../../etc/passwd
  // cannot lead out of the folder. Dots stay, and the type's extension is added after the song's
  // own rather than replacing it.
  const Case cases[] = {
      {kOutputWav, "C:\\Music\\x", "C__Music_x.wav"},
      {kOutputFlac, "D:/Track07.cda", "D__Track07.cda.flac"},
      {kOutputOgg, "../../etc/passwd", ".._.._etc_passwd.ogg"},
      {kOutputAif, "song.mp3", "song.mp3.aif"},
  };
  for (const Case& c : cases) {
    g_sets.output = c.type;
    Name(c.display);
    ASSERT_EQ(MakeOutputFileName(), 0) << c.display;
    EXPECT_EQ(Stage().OutputFile(), g_fileoutdir + "/" + c.file);
  }
  // A folder of the slot wins over the file output folder.
  std::filesystem::create_directories(home_ / "mine");
  // Slot 7 is the one used for WAV output.
  std::snprintf(g_sets.outputs[7].folder, kRecordPathSize, "%s", (home_ / "mine").c_str());
  g_sets.output = kOutputWav;
  ASSERT_EQ(MakeOutputFileName(), 0);
  EXPECT_EQ(Stage().OutputFile(), home_ / "mine/song.mp3.wav");
}

TEST_F(OutputFileNameTest, LongNameIsCutOnACharacterBoundary) {
  g_sets.output = kOutputFlac;
  std::string euro;
  for (int i = 0; i < 100; ++i) euro += "\xE2\x82\xAC";  // 300 bytes
  Name(euro);
  ASSERT_EQ(MakeOutputFileName(), 0);
  std::string file = Stage().OutputFile().substr(g_fileoutdir.size() + 1);
  // A name has 255 bytes, and ".flac" takes 5 of them. Byte 250 would fall inside the 84th
  // three-byte character, so the cut goes back to 83 * 3 = 249.
  EXPECT_EQ(file, euro.substr(0, 249) + ".flac");
  // 250 bytes of name and 5 of extension still fit whole.
  Name(std::string(250, 'a'));
  ASSERT_EQ(MakeOutputFileName(), 0);
  EXPECT_EQ(Stage().OutputFile().size(), g_fileoutdir.size() + 1 + 255);
}

TEST_F(OutputFileNameTest, PathThatDoesNotFitSkipsTheSong) {
  std::string deep = home_.path();
  while (deep.size() < 3900) deep += "/" + std::string(200, 'd');
  // The folder really exists, so the refusal below comes from the length and not from a missing
  // folder.
  std::filesystem::create_directories(deep);
  std::snprintf(g_sets.outputs[7].folder, kRecordPathSize, "%s", "");
  g_fileoutdir = deep;
  g_sets.output = kOutputWav;
  // The name itself is short enough at 244 bytes with its extension. The whole path is what is too
  // long: at least 3900 + 1 + 244 = 4145 bytes, above Linux's limit of 4096.
  Name(std::string(240, 'n'));
  EXPECT_EQ(MakeOutputFileName(), 1);
  EXPECT_TRUE(Logged("MakeOutputFileName output path too long"));
}

TEST_F(OutputFileNameTest, MissingFolderIsShownToTheUser) {
  g_sets.output = kOutputWav;
  g_fileoutdir = home_ / "gone";
  Name("x");
  EXPECT_EQ(MakeOutputFileName(), 1);
  // Exactly one warning may appear, and its text must name the missing folder.
  ASSERT_EQ(headless::Warnings().size(), 1u);
  EXPECT_EQ(headless::Warnings()[0], "File output folder does not exist:\n\n '" + g_fileoutdir + "'");
}

TEST_F(OutputFileNameTest, ExistingFileIsOverwrittenOnlyWhenConfirmed) {
  g_sets.output = kOutputWav;
  Name("x");
  std::string target = g_fileoutdir + "/x.wav";
  std::ofstream(target) << "keep";
  // The answer is scripted before the call, because the question is asked while the name is being
  // made. Declining returns 1, which skips the song.
  headless::ScriptMessageAnswer(SV_NO);
  EXPECT_EQ(MakeOutputFileName(), 1);
  EXPECT_EQ(ReadFile(target).size(), 4u) << "declined: the file is left as it was";
  std::vector<headless::Call> asked = headless::CallsNamed("ShowMessage");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "Output file already exists and will be overwritten\n\n'" + target + "'");
  headless::ScriptMessageAnswer(SV_YES);
  EXPECT_EQ(MakeOutputFileName(), 0);
  // After a yes the old file is removed while the name is made, before any output is opened.
  EXPECT_FALSE(std::filesystem::exists(target));
  // The song itself is never overwritten, whatever its name.
  std::ofstream(target) << "song";
  // Now the song being played is the target itself, so going ahead would destroy the input. It is
  // refused with 1 and a log line, and the file stays.
  Name("x", target);
  EXPECT_EQ(MakeOutputFileName(), 1);
  EXPECT_TRUE(std::filesystem::exists(target));
  EXPECT_TRUE(Logged("MakeOutputFileName output file is the song itself"));
}

}  // namespace
