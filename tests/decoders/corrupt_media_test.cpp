// The corrupt corpus (tests/media/corrupt_media.cpp) through the real play functions:
// from disk and from the song memory, with no seek, a seek to the start and a seek to
// the middle. Every damaged song ends (the wait for it is bounded), those the corpus
// marks "log" leave a log line, and the good song of the same format played after it
// from the same place gives exactly what it gives on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "play_thread_fixture.h"
#include "support/seeking_sound_device.h"

namespace {

struct Damaged {
  std::string file;
  std::string expect;  // "log" or "any"
};

std::string CorruptDir() { return std::string(SV_MEDIA_DIR) + "/corrupt"; }

std::vector<Damaged> Corpus() {
  std::vector<Damaged> out;
  std::ifstream in(CorruptDir() + "/corrupt.tsv");
  EXPECT_TRUE(in.good()) << "the corrupt corpus was not made (target sonivar_corrupt_media)";
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    Damaged d;
    fields >> d.file >> d.expect;
    if (!d.file.empty()) out.push_back(d);
  }
  return out;
}

// The good fixture played after a damaged song of the same extension.
std::string GoodFor(const std::string& file) {
  std::string ext = file.substr(file.find_last_of('.'));
  if (ext == ".wav") return "sine_s16_44100_1.wav";
  if (ext == ".aiff" || ext == ".aif") return "sine_s8_11025_1.aiff";
  if (ext == ".flac") return "sine_s16_44100_1.flac";
  if (ext == ".ogg") return "sine_44100_1.ogg";
  return "sine_44100_1.mp3";
}

class CorruptMediaTest : public PlayThreadTest {
 protected:
  // Plays path with the given seek into a device of its own; false when it did not end
  // within the fixture's bound. *bytes: what the device received.
  bool PlayWith(const std::string& path, int fromfile, SeekingSoundDevice::Seek seek,
                std::vector<uint8_t>* bytes) {
    Prepare(path, fromfile);
    g_state.level = 1.0;  // as the play loop starts every song
    const DecoderEntry& entry = DecoderForType(g_state.type);
    SeekingSoundDevice dev(seek, entry.seekrequest, bytes != nullptr);
    svSoundDeviceUse(&dev);
    Start();
    bool ended = WaitUntil([] { return PlayThreadEnded(); });
    if (!ended) g_state.stop.fetch_or(kStopRequested);
    svThreadJoin();
    svOutputClose(0);
    svSndChannelCloseAtExit();
    svSoundDeviceUse(&dev_);
    if (bytes != nullptr) *bytes = dev.stream();
    return ended;
  }
};

// The good song after a damaged one is the same as on its own; bit for bit, except that
// the MP3 player's dither runs on from song to song (its noise-shaped last bits may differ).
void ExpectSameSong(const std::string& file, const std::vector<uint8_t>& after,
                    const std::vector<uint8_t>& alone) {
  if (file.substr(file.find_last_of('.')) != ".mp3") {
    EXPECT_TRUE(after == alone) << "the good song after it differs";
    return;
  }
  ASSERT_EQ(after.size(), alone.size()) << "the good song after it has another length";
  int worst = 0;
  for (size_t i = 0; i + 1 < after.size(); i += 2) {
    int a = static_cast<int16_t>(after[i] | after[i + 1] << 8);
    int b = static_cast<int16_t>(alone[i] | alone[i + 1] << 8);
    worst = std::max(worst, std::abs(a - b));
  }
  EXPECT_LE(worst, 8) << "the good song after it differs beyond the dither";
}

TEST_F(CorruptMediaTest, EveryDamagedSongEndsAndTheNextSongPlaysExactly) {
  const std::vector<Damaged> corpus = Corpus();
  ASSERT_GT(corpus.size(), 40u);
  const SeekingSoundDevice::Seek seeks[] = {SeekingSoundDevice::kNoSeek,
                                            SeekingSoundDevice::kSeekToStart,
                                            SeekingSoundDevice::kSeekToMiddle};
  for (const Damaged& d : corpus) {
    const std::string path = CorruptDir() + "/" + d.file;
    const std::string good = std::string(SV_MEDIA_DIR) + "/" + GoodFor(d.file);
    std::vector<uint8_t> alone;
    memory_.reset();
    ASSERT_TRUE(PlayWith(good, 1, SeekingSoundDevice::kNoSeek, &alone));
    ASSERT_FALSE(alone.empty()) << good;
    for (int fromfile : {1, 0}) {
      for (SeekingSoundDevice::Seek seek : seeks) {
        SCOPED_TRACE(d.file + (fromfile != 0 ? " from disk" : " from memory") + " seek " +
                     std::to_string(seek));
        memory_ = std::make_unique<SongMemory>();
        memory_->AddFile(path);
        memory_->AddFile(good);
        svLogClear();
        EXPECT_TRUE(PlayWith(path, fromfile, seek, nullptr)) << "did not end";
        if (d.expect == "log" && seek == SeekingSoundDevice::kNoSeek) {
          EXPECT_FALSE(LogMessages().empty()) << "ended without a log line";
        }
        std::vector<uint8_t> after;
        ASSERT_TRUE(PlayWith(good, fromfile, SeekingSoundDevice::kNoSeek, &after));
        ExpectSameSong(d.file, after, alone);
      }
    }
  }
  ExpectSlotsFree();
}

}  // namespace
