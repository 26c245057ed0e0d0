// Two songs decoded at the same time on two threads, each on a decode session of its
// own: a seek and a stop asked of one session are served by its decode alone, what each
// decode reports (length, position, the seek slot) is its own song's, and each hands
// over exactly its own song's samples. The sound of each session goes to a recorder of
// its own in place of an output stage.
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "core/song_types.h"
#include "decoder_fixture.h"
#include "decoders/decoder.h"
#include "decoders/decoder_table.h"

namespace {

// What one session's decode handed over, and a gate that holds the decode inside a write
// once it has been let through a number of them.
class SessionSink {
 public:
  void Open(int32_t rate) {
    std::lock_guard<std::mutex> hold(m_);
    ++opens_;
    rate_ = rate;
  }
  void Flush() {
    std::lock_guard<std::mutex> hold(m_);
    ++flushes_;
  }
  // Decode thread: keeps the chunk, then waits while the gate is shut.
  void Write(const void* data, int len) {
    std::unique_lock<std::mutex> hold(m_);
    const auto* bytes = static_cast<const uint8_t*>(data);
    writes_.emplace_back(bytes, bytes + len);
    if (through_ > 0) --through_;
    held_ = through_ == 0;
    cv_.notify_all();
    cv_.wait(hold, [&] { return through_ != 0; });
  }
  // Lets the decode through n more writes; -1: through all of them.
  void Allow(int n) {
    std::lock_guard<std::mutex> hold(m_);
    through_ = n;
    held_ = false;
    cv_.notify_all();
  }
  // Waits until the decode is held in a write; false after a minute (a hang).
  bool WaitHeld() {
    std::unique_lock<std::mutex> hold(m_);
    return cv_.wait_for(hold, std::chrono::minutes(1), [&] { return held_; });
  }
  // What the decode handed over: read once its thread has ended.
  const std::vector<std::vector<uint8_t>>& writes() const { return writes_; }
  int opens() const { return opens_; }
  int flushes() const { return flushes_; }
  int32_t rate() const { return rate_; }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  int through_ = 1;  // the first write is held
  bool held_ = false;
  std::vector<std::vector<uint8_t>> writes_;
  int opens_ = 0;
  int flushes_ = 0;
  int32_t rate_ = 0;
};

// The decoders' output for the two sessions a and b, each into its own sink.
class TwoSinks final : public DecodeOutput {
 public:
  TwoSinks(const DecodeSession& a, const DecodeSession& b) : a_(&a), b_(&b) {}
  SessionSink& For(const DecodeSession& s) { return &s == a_ ? a : b; }
  int Open(DecodeSession& s) override {
    EXPECT_TRUE(&s == a_ || &s == b_);
    For(s).Open(s.samplerate.load());
    return 1;
  }
  int Write(DecodeSession& s, void* data, int len) override {
    For(s).Write(data, len);
    return 0;
  }
  int Flush(DecodeSession& s) override {
    For(s).Flush();
    return 0;
  }
  int HandingOver() const override { return 0; }

  SessionSink a, b;

 private:
  const DecodeSession* a_;
  const DecodeSession* b_;
};

// The 16-bit samples of f from frame from on, as the decoder hands them over (mono stays
// mono): count bytes of them, all to the end for -1.
std::vector<uint8_t> SongBytes(const MediaFixture& f, int64_t from, int64_t count = -1) {
  const std::vector<int16_t> all = Expected16(f);
  const auto* bytes = reinterpret_cast<const uint8_t*>(all.data());
  const size_t size = all.size() * 2;
  const size_t start = std::min(size, static_cast<size_t>(from) * static_cast<size_t>(f.channels) * 2);
  const size_t end = count < 0 ? size : std::min(size, start + static_cast<size_t>(count));
  return {bytes + start, bytes + end};
}

struct Song {
  const char* file;  // a minute at 8000 Hz, mono: 480000 frames
  int fromfile;      // 0: from its bytes in memory
};

// The value a session's slot holds for a request of ms: the sample (8 per ms) for Ogg
// Vorbis, the ms for the others.
int64_t SlotOf(const DecodeSession& s, int32_t ms) {
  return kSongTypes[s.type].play == PlayKind::Ogg ? int64_t{ms} * 8 : ms;
}

class ConcurrentSessionsTest : public DecoderTest {
 protected:
  // Sets session s up for song, its bytes (from memory) in bytes.
  static void Ready(DecodeSession& s, const Song& song, std::vector<unsigned char>& bytes) {
    ReadySession(s, Media(song.file).path(), song.fromfile, bytes);
  }
};

// Stops both sessions and waits for their threads, whatever the test found.
struct StopBoth {
  DecodeSession& a;
  DecodeSession& b;
  TwoSinks& sinks;
  std::thread& ta;
  std::thread& tb;
  ~StopBoth() {
    for (DecodeSession* s : {&a, &b}) {
      s->stop.fetch_or(kStopRequested);
      sinks.For(*s).Allow(-1);
    }
    if (ta.joinable()) ta.join();
    if (tb.joinable()) tb.join();
  }
};

TEST_F(ConcurrentSessionsTest, EachSessionServesItsOwnSeekAndStop) {
  const struct {
    Song a, b;
  } pairs[] = {
      {{"sweep60_s16_8000_1.flac", 0}, {"sweep60_8000_1.ogg", 1}},
      {{"sweep60_s16_8000_1.flac", 1}, {"sweep60_s16_8000_1.flac", 0}},
      {{"sweep60_8000_1.ogg", 0}, {"sweep60_8000_1.ogg", 1}},
      {{"noise60_u8_8000_1.wav", 0}, {"noise60_u8_8000_1.wav", 1}},
  };
  for (const auto& pair : pairs) {
    SCOPED_TRACE(std::string(pair.a.file) + (pair.a.fromfile != 0 ? " disk" : " memory") + " with " +
                 pair.b.file + (pair.b.fromfile != 0 ? " disk" : " memory"));
    DecodeSession a, b;  // no marks: no Repeat
    std::vector<unsigned char> abytes, bbytes;
    Ready(a, pair.a, abytes);
    Ready(b, pair.b, bbytes);
    const MediaFixture fa = Media(pair.a.file), fb = Media(pair.b.file);
    ASSERT_EQ(fa.frames, 480000);
    ASSERT_EQ(fb.frames, 480000);
    TwoSinks sinks(a, b);
    a.output = &sinks;
    b.output = &sinks;
    std::thread ta, tb;
    StopBoth stop{a, b, sinks, ta, tb};
    ta = std::thread([&a] { DecoderForType(a.type).thread(a); });
    tb = std::thread([&b] { DecoderForType(b.type).thread(b); });

    // Both songs open, each held in its first write.
    ASSERT_TRUE(sinks.a.WaitHeld());
    ASSERT_TRUE(sinks.b.WaitHeld());
    for (DecodeSession* s : {&a, &b}) {
      EXPECT_EQ(s->seekable.load(), 1);
      EXPECT_EQ(s->duration.load(), 60000);
      EXPECT_EQ(s->samplerate.load(), 8000);
      EXPECT_EQ(s->position.load(), 0);
      EXPECT_EQ(s->seek.load(), -1);
    }

    // Each request lands in its own session's slot only.
    auto request = [](DecodeSession& s, int32_t ms) { return DecoderForType(s.type).seekrequest(s, ms); };
    EXPECT_EQ(request(a, 30000), 30000);
    EXPECT_EQ(a.seek.load(), SlotOf(a, 30000));
    EXPECT_EQ(b.seek.load(), -1);
    EXPECT_EQ(request(b, 15000), 15000);
    EXPECT_EQ(b.seek.load(), SlotOf(b, 15000));
    EXPECT_EQ(request(a, 1000), SlotOf(a, 30000));  // pending: ignored
    EXPECT_EQ(a.seek.load(), SlotOf(a, 30000));

    // A goes on by one write: its seek is served, b's request still waits.
    sinks.a.Allow(1);
    ASSERT_TRUE(sinks.a.WaitHeld());
    EXPECT_EQ(a.seek.load(), -1);
    EXPECT_EQ(a.position.load(), 30000);
    EXPECT_EQ(b.seek.load(), SlotOf(b, 15000));
    EXPECT_EQ(b.position.load(), 0);

    // A is stopped; b is still open, its request still pending.
    a.stop.fetch_or(kStopRequested);
    sinks.a.Allow(-1);
    ta.join();
    EXPECT_NE(a.stop.load() & kStopThreadEnded, 0u);
    EXPECT_EQ(a.seekable.load(), 0);
    EXPECT_EQ(a.position.load(), 0);
    EXPECT_EQ(a.seek.load(), -1);
    EXPECT_EQ(b.stop.load(), 0u);
    EXPECT_EQ(b.seekable.load(), 1);
    EXPECT_EQ(b.seek.load(), SlotOf(b, 15000));

    // B plays on from its seek to its end.
    sinks.b.Allow(-1);
    tb.join();
    EXPECT_EQ(b.stop.load(), kStopThreadEnded);
    EXPECT_EQ(b.seekable.load(), 0);
    EXPECT_EQ(b.position.load(), 0);
    EXPECT_EQ(b.seek.load(), -1);

    // A: its first chunk, then one from 30 s; b: its first chunk, then from 15 s to the end.
    const auto& wa = sinks.a.writes();
    ASSERT_EQ(wa.size(), 2u);
    EXPECT_TRUE(wa[0] == SongBytes(fa, 0, static_cast<int64_t>(wa[0].size())));
    EXPECT_TRUE(wa[1] == SongBytes(fa, 240000, static_cast<int64_t>(wa[1].size())));
    const auto& wb = sinks.b.writes();
    ASSERT_GE(wb.size(), 2u);
    EXPECT_TRUE(wb[0] == SongBytes(fb, 0, static_cast<int64_t>(wb[0].size())));
    std::vector<uint8_t> tail;
    for (size_t i = 1; i < wb.size(); ++i) tail.insert(tail.end(), wb[i].begin(), wb[i].end());
    EXPECT_TRUE(tail == SongBytes(fb, 120000)) << tail.size() << " bytes after the seek";
    for (SessionSink* sink : {&sinks.a, &sinks.b}) {
      EXPECT_EQ(sink->opens(), 1);
      EXPECT_EQ(sink->flushes(), 1);
      EXPECT_EQ(sink->rate(), 8000);
    }
  }
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
}

}  // namespace
