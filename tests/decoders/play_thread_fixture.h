// Shared pieces of the play-function tests: a song started on the play thread
// the way the play loop starts it, played through the output stage into the fake sound
// device, from disk or from the song memory.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "decoder_fixture.h"
#include "decoders/decoder_table.h"
#include "decoders/memfile.h"
#include "core/song_types.h"
#include "output/output.h"
#include "output/output_fixture.h"
#include "output/sound_channel.h"
#include "platform/locks.h"
#include "support/song_record.h"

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

// A song sought once while it plays reaches the device as the song's start up to a pass
// boundary, then the song from the target on. whole is the song's stream from its start,
// tail its stream from the target, passbytes the bytes of one decode pass.
inline void ExpectSeekSplicedAtPass(const std::vector<uint8_t>& got,
                                    const std::vector<uint8_t>& whole,
                                    const std::vector<uint8_t>& tail, size_t passbytes) {
  ASSERT_GT(got.size(), tail.size());
  size_t head = got.size() - tail.size();
  EXPECT_EQ(head % passbytes, 0u) << "the seek comes between two passes";
  ASSERT_LE(head, whole.size());
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + static_cast<long>(head), whole.begin()));
  EXPECT_TRUE(std::equal(got.begin() + static_cast<long>(head), got.end(), tail.begin()));
}

// The stream a song played with Repeat on sends: once whole, then again from the start
// mark on and on, cut to size bytes.
inline std::vector<uint8_t> RepeatedStream(const std::vector<uint8_t>& once,
                                           const std::vector<uint8_t>& again, size_t size) {
  std::vector<uint8_t> want(once);
  while (!again.empty() && want.size() < size) want.insert(want.end(), again.begin(), again.end());
  want.resize(size);
  return want;
}

// got is the start of whole, and shorter than a share of it (a song ended early).
inline void ExpectStartOf(const std::vector<uint8_t>& got, const std::vector<uint8_t>& whole,
                          size_t share) {
  EXPECT_LT(got.size(), whole.size() / share);
  ASSERT_LE(got.size(), whole.size());
  EXPECT_TRUE(std::equal(got.begin(), got.end(), whole.begin()));
}

inline bool PlayThreadEnded() { return (g_state.stop.load() & kStopThreadEnded) != 0; }

class PlayThreadTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    g_sets.output = 0;
    ResetMarksForOnePlay();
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
    if (fromfile == 0 && !memory_) {
      memory_ = std::make_unique<SongMemory>();
      memory_->AddFile(path);
    }
    PrepareSongRecord(path, fromfile);
  }
  // Starts the type's play thread the way the play loop does.
  void Start() {
    const DecoderEntry& entry = DecoderForType(g_state.type);
    ASSERT_NE(entry.thread, nullptr);
    ASSERT_EQ(svThreadCreate([] { DecoderForType(g_state.type).thread(g_state); }, &g_state.thread, 0, kSvPriorityNormal), 0);
  }
  // Plays path to its end on the play thread, then closes the output as the play loop does.
  void Play(const std::string& path, int fromfile) {
    Prepare(path, fromfile);
    Start();
    svThreadJoin();
    EXPECT_TRUE(PlayThreadEnded());
    svOutputClose(0);
  }
  // Plays f from disk and then from the song memory, each time into a device of its own:
  // the device must receive want (not empty), at f's rate, and the position must be back
  // at 0; after() then checks what else the song left behind (end mark, seek slot).
  void ExpectPlaysFromDiskAndMemory(const MediaFixture& f, const std::vector<uint8_t>& want,
                                    const std::function<void()>& after) {
    for (int fromfile : {1, 0}) {
      SCOPED_TRACE(f.file + (fromfile != 0 ? " from disk" : " from memory"));
      memory_.reset();
      int rate = 0;
      std::vector<uint8_t> got = PlayIntoNewDevice(f.path(), fromfile, &rate);
      EXPECT_GT(want.size(), 0u);
      EXPECT_TRUE(got == want) << got.size() << " bytes, want " << want.size();
      EXPECT_EQ(rate, f.rate);
      EXPECT_EQ(g_state.position.load(), 0);
      after();
    }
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
  // Loads bytes into a fresh song memory under name in the home folder and plays them
  // from there into a device of their own; returns what the device received.
  std::vector<uint8_t> PlayBytes(const std::string& name, const std::vector<unsigned char>& bytes) {
    const std::string path = home_ / name;
    memory_ = std::make_unique<SongMemory>();
    memory_->Add(path, bytes);
    return PlayIntoNewDevice(path, 0);
  }
  // Plays while the test completes the device's blocks one by one, until the thread
  // ends; the play positions seen between blocks are kept in positions_.
  void DrainUntilEnded() {
    positions_.clear();
    ASSERT_TRUE(WaitUntil([&] {
      positions_.push_back(g_state.position.load());
      return dev_.CompleteOne() ? false : PlayThreadEnded() && dev_.queued() == 0;
    }));
    svThreadJoin();
  }
  // Starts path from disk and waits until the output holds a full block pool and the
  // play thread waits for a block to come back, so the song is held in its decode loop
  // until the test completes blocks. (Seven queued blocks alone do not hold it: the
  // thread goes on decoding into the eighth, the fill buffer, pass by pass, and would
  // carry out a seek asked for meanwhile.)
  void StartHeld(const std::string& path, int fromfile) {
    dev_.autocomplete = false;
    Prepare(path, fromfile);
    Start();
    ASSERT_TRUE(WaitUntil([&] { return dev_.queued() >= 7 && g_sndwait.load() != -1; }));
  }
  // Plays path from disk with Repeat on and start mark marka into a device of its own,
  // until the device has received more than bytes or the thread ends; returns what the
  // device received. The device must have been opened once: a jump back never reopens it.
  std::vector<uint8_t> PlayRepeating(const std::string& path, int32_t marka, size_t bytes) {
    FakeSoundDevice dev;
    dev.autocomplete = true;
    svSoundDeviceUse(&dev);
    g_abloop = 1;
    g_marka = marka;
    Prepare(path, 1);
    Start();
    EXPECT_TRUE(WaitUntil([&] { return dev.stream().size() > bytes || PlayThreadEnded(); }));
    g_state.stop.fetch_or(kStopRequested);
    svThreadJoin();
    svOutputClose(0);
    svSndChannelCloseAtExit();
    svSoundDeviceUse(&dev_);
    EXPECT_EQ(dev.opens(), 1);
    return dev.stream();
  }
  // With Repeat on, a song of a type that does not jump back still ends at its end: the
  // device receives once, from one opening.
  void ExpectRepeatDoesNotRepeat(const std::string& path, const std::vector<uint8_t>& once) {
    std::vector<uint8_t> got = PlayRepeating(path, 0, 4 * once.size());
    EXPECT_TRUE(got == once) << got.size() << " bytes, want " << once.size();
  }
  // Asks the held song to stop and completes the device's blocks until its thread ends.
  void StopAndDrain() {
    g_state.stop.fetch_or(kStopRequested);
    ASSERT_TRUE(WaitUntil([&] { return dev_.CompleteOne() ? false : PlayThreadEnded(); }));
    svThreadJoin();
  }

  // A song the player must refuse: its path, where it is read from, and the log lines.
  struct Refused {
    std::string path;
    int fromfile;
    std::vector<std::string> log;
  };
  // Plays each refused song (with the song memory holding it, if it exists, and good):
  // exactly its log lines, no output opened, no seek request stored (without a slot: the
  // type takes no seek requests); then good plays from the same place and gives
  // good_bytes.
  void ExpectRefusedThenNextPlays(const std::vector<Refused>& cases, const std::string& good,
                                  size_t good_bytes, const std::function<int64_t()>& slot = {}) {
    for (const Refused& c : cases) {
      SCOPED_TRACE(c.path + (c.fromfile != 0 ? " from disk" : " from memory"));
      svLogClear();
      memory_ = std::make_unique<SongMemory>();
      if (FILE* f = std::fopen(c.path.c_str(), "rb")) {
        std::fclose(f);
        memory_->AddFile(c.path);
      }
      memory_->AddFile(good);
      int opens = dev_.opens();
      Play(c.path, c.fromfile);
      EXPECT_EQ(dev_.opens(), opens);
      EXPECT_EQ(LogMessages(), c.log);
      if (slot) {
        EXPECT_EQ(DecoderForType(g_state.type).seekrequest(g_state, 0), 0);  // nothing open: not stored
        EXPECT_EQ(slot(), -1);
      } else {
        EXPECT_EQ(DecoderForType(g_state.type).seekrequest, nullptr);
      }
      size_t before = dev_.stream().size();
      Play(good, c.fromfile);
      EXPECT_EQ(dev_.stream().size() - before, good_bytes);
    }
    ExpectSlotsFree();
  }
  // An output that cannot be opened ends the song with the play function's line.
  void ExpectOutputOpenFailureEnds(const std::string& path, const std::string& line) {
    dev_.failopen = 5;
    Play(path, 0);
    std::vector<std::string> log = LogMessages();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), line);
    EXPECT_TRUE(dev_.stream().empty());
    ExpectSlotsFree();
  }
  // A stop while a seek request to ms is pending: the loop leaves at the stop check
  // before carrying the seek out, and the slot is cleared on the way out.
  void ExpectStopClearsPendingSeek(const std::string& path, int32_t ms,
                                   const std::function<int64_t()>& slot) {
    StartHeld(path, 1);
    EXPECT_EQ(DecoderForType(g_state.type).seekrequest(g_state, ms), ms);
    EXPECT_NE(slot(), -1);
    StopAndDrain();
    EXPECT_EQ(slot(), -1);
    EXPECT_EQ(g_state.position.load(), 0);
  }

  // Starts path held, asks for a seek to ms (the length: the play loop's jump past the
  // end mark) and plays on until the thread ends; returns what the device received.
  std::vector<uint8_t> PlayAndSeekTo(const std::string& path, int32_t ms,
                                     const std::function<int64_t()>& slot) {
    StartHeld(path, 1);
    EXPECT_EQ(DecoderForType(g_state.type).seekrequest(g_state, ms), ms);
    DrainUntilEnded();
    EXPECT_EQ(slot(), -1);
    return dev_.stream();
  }
  // A seek to ms, the end of the song, ends it: the device holds the start of whole, less
  // than half of it.
  void ExpectSeekToTheEndEnds(const std::string& path, int32_t ms, const std::vector<uint8_t>& whole,
                              const std::function<int64_t()>& slot) {
    ExpectStartOf(PlayAndSeekTo(path, ms, slot), whole, 2);
  }

  // The positions seen by DrainUntilEnded after a seek to ms from near the start (the
  // first seconds held in the output): they jump to ms with none on the way, go on from
  // there and never pass duration.
  void ExpectPositionsJumpTo(int32_t ms, int32_t duration) const {
    bool after = false;
    for (int32_t pos : positions_) {
      EXPECT_FALSE(pos >= ms / 3 && pos < ms) << pos;
      EXPECT_LE(pos, duration);
      after = after || pos >= ms;
    }
    EXPECT_TRUE(after);
  }

  static void ExpectSlotsFree() {
    for (int h = 1; h < kMemFileSlots; ++h) EXPECT_EQ(MemFileSlotForTest(h).inuse.load(), 0) << h;
  }

  std::unique_ptr<SongMemory> memory_;
  std::vector<int32_t> positions_;
};

// The play tests of a type whose seek requests wait in slot (-1: none): each test starts
// with the slot empty, and Slot() reads it.
template <auto& kSlot>
class SeekSlotPlayTest : public PlayThreadTest {
 protected:
  void SetUp() override {
    PlayThreadTest::SetUp();
    kSlot = -1;
  }
  static int64_t Slot() { return kSlot.load(); }
};

// The play tests of a type whose seek requests wait in the session's slot: each test
// starts with the slot empty, and Slot() reads it.
class SessionSeekPlayTest : public PlayThreadTest {
 protected:
  void SetUp() override {
    PlayThreadTest::SetUp();
    g_state.seek = -1;
  }
  static int64_t Slot() { return g_state.seek.load(); }
};
