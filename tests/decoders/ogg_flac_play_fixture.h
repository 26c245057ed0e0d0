// Shared pieces of the Ogg Vorbis and FLAC play tests: a song started on the play thread
// the way the play loop starts it, played through the output stage into the fake sound
// device, from disk or from the song memory.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "decoder_fixture.h"
#include "decoders/decoder_table.h"
#include "decoders/memfile.h"
#include "engine/song_types.h"
#include "output/output.h"
#include "output/output_fixture.h"
#include "platform/locks.h"

// The stereo byte stream the output carries for 16-bit samples of 1 or 2 channels.
inline std::vector<uint8_t> StereoBytesOf(const std::vector<int16_t>& samples, int channels) {
  std::vector<int16_t> stereo;
  if (channels == 1) {
    for (int16_t s : samples) stereo.insert(stereo.end(), {s, s});
  } else {
    stereo = samples;
  }
  std::vector<uint8_t> bytes(stereo.size() * 2);
  if (!bytes.empty()) std::memcpy(bytes.data(), stereo.data(), bytes.size());
  return bytes;
}

// Waits, a millisecond at a time, until done() holds; false after a minute (a hang).
template <typename Done>
bool WaitUntil(Done done) {
  auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    svSleep(1);
  }
  return true;
}

inline bool PlayThreadEnded() { return (g_state.stop.load() & kStopThreadEnded) != 0; }

class PlayThreadTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    g_sets.output = 0;
    g_abloop = 0;
    g_marka = 0;
    g_markbon = 0;
    g_markb = 100;
    dev_.autocomplete = true;
  }
  void TearDown() override {
    g_state.stop.fetch_or(kStopRequested);
    svThreadJoin();
    svOutputClose(0);
    OutputTest::TearDown();
  }

  // Sets the song record up for path, as the play loop does before it starts the thread;
  // from memory the file is loaded into the song memory first (unless it already is).
  void Prepare(const std::string& path, int fromfile) {
    std::snprintf(g_state.path, sizeof g_state.path, "%s", path.c_str());
    g_state.type = GetSongType(g_state.path);
    g_state.fromfile = fromfile;
    g_state.duration = 0;
    g_state.position = 0;
    g_state.stop = 0;
    if (fromfile == 0 && !memory_) {
      memory_ = std::make_unique<SongMemory>();
      memory_->AddFile(path);
    }
  }
  // Starts the type's play thread the way the play loop does.
  void Start() {
    const DecoderEntry& entry = DecoderForType(g_state.type);
    ASSERT_NE(entry.thread, nullptr);
    ASSERT_EQ(svThreadCreate(entry.thread, &g_state.thread, 0, kSvPriorityNormal), 0);
  }
  // Plays path to its end on the play thread, then closes the output as the play loop does.
  void Play(const std::string& path, int fromfile) {
    Prepare(path, fromfile);
    Start();
    svThreadJoin();
    EXPECT_TRUE(PlayThreadEnded());
    svOutputClose(0);
  }
  // Plays path into a device of its own and returns what the device received.
  std::vector<uint8_t> PlayIntoNewDevice(const std::string& path, int fromfile, int* rate = nullptr) {
    FakeSoundDevice dev;
    dev.autocomplete = true;
    svSoundDeviceUse(&dev);
    Play(path, fromfile);
    svSndChannelCloseAtExit();
    svSoundDeviceUse(&dev_);
    if (rate != nullptr) *rate = dev.rate();
    return dev.stream();
  }
  // Plays while the test completes the device's blocks one by one, until the thread ends.
  void DrainUntilEnded() {
    ASSERT_TRUE(WaitUntil([&] { return dev_.CompleteOne() ? false : PlayThreadEnded() && dev_.queued() == 0; }));
    svThreadJoin();
  }
  static void ExpectSlotsFree() {
    for (int h = 1; h < kMemFileSlots; ++h) EXPECT_EQ(MemFileSlotForTest(h).inuse.load(), 0) << h;
  }

  std::unique_ptr<SongMemory> memory_;
};
