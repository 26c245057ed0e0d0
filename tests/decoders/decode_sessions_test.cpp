// Several songs decoded at once, each on its own thread with its own decode session: two
// MP3 songs, an MP4 and a raw AAC song, some from disk and some from bytes the session
// alone holds (nothing is in the player's loaded group). Each session must report its
// own length, serve its own seek, keep its own limiter level and free its own slot, and
// hand its output exactly what it hands it when it plays alone.
//
// Each session's output is a recorder of its own instead of an output stage, so the
// sessions' sound never meets. Its first write waits until the test lets it go, so
// every song is asked for its seek at the same point of its decode, alone or together.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/song_types.h"
#include "decoder_fixture.h"
#include "decoders/decoder_table.h"

namespace {

// What one session's output received.
struct Recording {
  int32_t rate = 0;          // the session's rate at svOutputOpen
  int opens = 0;
  uint64_t bytes = 0;
  uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a of the bytes
  std::vector<int32_t> positions;         // the session's position at each write
  bool flushed = false;
};

// The output of a RecordedSession: what it is handed goes into the session's recording.
class RecorderOutput final : public DecodeOutput {
 public:
  int Open(DecodeSession& s) override;
  int Write(DecodeSession& s, void* data, int len) override;
  int Flush(DecodeSession& s) override;
  int HandingOver() const override { return 0; }
};

// A session with the recorder its output writes into. The first write waits at the
// gate until Release.
struct RecordedSession : DecodeSession {
  RecordedSession() { output = &recorder; }
  RecorderOutput recorder;
  Recording rec;
  std::mutex m;
  std::condition_variable cv;
  bool held = false;      // the first write waits at the gate
  bool released = false;  // the gate is open

  // Waits until the first write waits at the gate; false after a minute.
  bool WaitHeld() {
    std::unique_lock lock(m);
    return cv.wait_for(lock, std::chrono::minutes(1), [this] { return held; });
  }
  void Release() {
    std::lock_guard lock(m);
    released = true;
    cv.notify_all();
  }
};

RecordedSession& Recorded(DecodeSession& s) { return static_cast<RecordedSession&>(s); }

int RecorderOutput::Open(DecodeSession& s) {
  Recording& r = Recorded(s).rec;
  r.rate = s.samplerate.load();
  ++r.opens;
  return 1;
}

int RecorderOutput::Write(DecodeSession& s, void* data, int len) {
  RecordedSession& rs = Recorded(s);
  Recording& r = rs.rec;
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (int i = 0; i < len; ++i) r.hash = (r.hash ^ bytes[i]) * 0x100000001B3ull;
  r.bytes += static_cast<uint64_t>(len);
  r.positions.push_back(s.position.load());
  std::unique_lock lock(rs.m);
  rs.held = true;
  rs.cv.notify_all();
  rs.cv.wait(lock, [&rs] { return rs.released; });
  return 0;
}

int RecorderOutput::Flush(DecodeSession& s) {
  Recorded(s).rec.flushed = true;
  return 0;
}

// One song of the run and the seek asked for at its first write.
struct Song {
  const char* file;
  int fromfile;
  int32_t seek;
  bool seeks;  // the format serves seeks (AAC drops them)
};

// What a session reported, seen while it was held at its first write and at its end.
struct Outcome {
  Recording rec;
  int32_t duration = 0;
  int64_t pending = -1;     // its seek slot after the request
  int32_t seekablewhileheld = 0;
  int32_t requestresult = 0;
  int64_t seekafter = 0;    // the slot at the end
  int32_t positionafter = 0;
  int32_t seekableafter = 0;
  double level = 0;
  bool keptmp3 = false;     // the session holds MP3 dither records
  uint32_t stop = 0;
};

class DecodeSessionsTest : public DecoderTest {
 protected:
  void SetUp() override {
    DecoderTest::SetUp();
    g_sets.limitermode = 6;  // the automatic limiter on: its level is the session's
    g_sets.limiterlevel = 32;
  }

  // Plays songs at once, each in a fresh session on its own thread; the seeks are asked
  // for while every song waits at its first write.
  std::vector<Outcome> PlayTogether(const std::vector<Song>& songs) {
    std::vector<std::unique_ptr<RecordedSession>> sessions;
    std::vector<std::vector<unsigned char>> bytes(songs.size());
    for (size_t i = 0; i < songs.size(); ++i) {
      auto s = std::make_unique<RecordedSession>();
      ReadySession(*s, Media(songs[i].file).path(), songs[i].fromfile, bytes[i]);
      sessions.push_back(std::move(s));
    }
    std::vector<std::thread> threads;
    for (auto& s : sessions)
      threads.emplace_back([&session = *s] { DecoderForType(session.type).thread(session); });

    std::vector<Outcome> out(songs.size());
    for (size_t i = 0; i < songs.size(); ++i) {
      RecordedSession& s = *sessions[i];
      EXPECT_TRUE(s.WaitHeld()) << songs[i].file;
      out[i].duration = s.duration.load();
      out[i].seekablewhileheld = s.seekable.load();
      out[i].requestresult = DecoderForType(s.type).seekrequest(s, songs[i].seek);
      out[i].pending = s.seek.load();
    }
    for (auto& s : sessions) s->Release();
    for (std::thread& t : threads) t.join();
    for (size_t i = 0; i < songs.size(); ++i) {
      RecordedSession& s = *sessions[i];
      out[i].rec = s.rec;
      out[i].seekafter = s.seek.load();
      out[i].positionafter = s.position.load();
      out[i].seekableafter = s.seekable.load();
      out[i].level = s.level.load();
      out[i].keptmp3 = s.kept[static_cast<int>(PlayKind::Mp3)] != nullptr;
      out[i].stop = s.stop.load();
    }
    return out;
  }
};

// The four songs together give each exactly what it gives alone; each session reports
// its own length, takes its own seek request into its own slot, carries it out (the
// positions jump from the start to the target; AAC drops it and plays on) and frees the
// slot; the limiter lowers the level of the loud song's session only.
TEST_F(DecodeSessionsTest, SongsDecodedAtOnceKeepToTheirOwnSessions) {
  const std::vector<Song> songs = {
      {"sweep30_44100_2.mp3", 0, 20000, true},
      {"loudquiet_44100_2.mp3", 1, 500, true},
      {"sweep60_44100_1.m4a", 0, 45000, true},
      {"sweep60_44100_1.aac", 1, 30000, false},
  };
  std::vector<Outcome> alone;
  for (const Song& song : songs) alone.push_back(PlayTogether({song}).front());
  const std::vector<Outcome> together = PlayTogether(songs);

  const int32_t lengths[] = {30000, 3000, 60000, 60000};
  for (size_t i = 0; i < songs.size(); ++i) {
    const Song& song = songs[i];
    const Outcome& o = together[i];
    SCOPED_TRACE(song.file);
    EXPECT_EQ(o.rec.opens, 1);
    EXPECT_EQ(o.rec.rate, 44100);
    EXPECT_TRUE(o.rec.flushed);
    EXPECT_EQ(o.rec.bytes, alone[i].rec.bytes);
    EXPECT_EQ(o.rec.hash, alone[i].rec.hash) << "the song sounds otherwise beside the others";
    EXPECT_EQ(o.rec.positions, alone[i].rec.positions);
    EXPECT_EQ(o.level, alone[i].level);
    EXPECT_NEAR(o.duration, lengths[i], 300);
    EXPECT_EQ(o.duration, alone[i].duration);
    EXPECT_EQ(o.seekablewhileheld, 1);
    EXPECT_EQ(o.requestresult, song.seek);
    EXPECT_EQ(o.pending, song.seek);
    EXPECT_EQ(o.seekafter, -1);
    EXPECT_EQ(o.positionafter, 0);
    EXPECT_EQ(o.seekableafter, 0);
    EXPECT_NE(o.stop & kStopThreadEnded, 0u);
    EXPECT_EQ(o.keptmp3, i < 2);
    // The first write came before the seek; the second after it.
    ASSERT_GT(o.rec.positions.size(), 2u);
    EXPECT_LT(o.rec.positions[0], 1000);
    if (song.seeks) {
      EXPECT_GE(o.rec.positions[1], song.seek - 100);
      EXPECT_LE(o.rec.positions[1], song.seek + 1000);
    } else {
      EXPECT_LT(o.rec.positions[1], 1000);
    }
  }
  EXPECT_EQ(together[0].level, 1.0);
  EXPECT_LT(together[1].level, 1.0);  // the loud song's limiter
  EXPECT_EQ(together[2].level, 1.0);
  EXPECT_EQ(together[3].level, 1.0);
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
}

}  // namespace
