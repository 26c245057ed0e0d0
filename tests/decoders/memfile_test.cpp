// The memory-file layer: slots, the three families of calls over songs in the song
// memory, and the handle-style calls over the same bytes on disk.
#include <climits>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "decoder_fixture.h"
#include "core/player_state.h"
#include "decoders/memfile.h"

namespace {

const std::string kSongA = "0123456789";
const std::string kSongB = "ABCDEFGHIJ";

class MemFileTest : public DecoderTest {
 protected:
  void SetUp() override {
    DecoderTest::SetUp();
    memory_.AddString("/music/a.mp3", kSongA);
    memory_.AddString("/music/b.mp3", kSongB);
  }
  void TearDown() override {
    for (int h : open_) memfclose(h);
  }
  int Open(const char* path = "/music/a.mp3") {
    int h = memfopen(path, LoadedSongBytes(path));
    if (h > 0) open_.push_back(h);
    return h;
  }

  SongMemory memory_;
  std::vector<int> open_;
};

TEST_F(MemFileTest, SlotsAreHandedOutLowestFirstAndAnEighthOpenFails) {
  std::vector<int> handles;
  for (int i = 0; i < 7; ++i) handles.push_back(Open());
  EXPECT_EQ(handles, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(Open(), 0);
  EXPECT_EQ(memopen("/music/a.mp3", LoadedSongBytes("/music/a.mp3")), -1);
  EXPECT_EQ(LogMessages(), (std::vector<std::string>{
                               "svCreateFile failed, no more FILE handles available",
                               "svCreateFile failed, no more FILE handles available"}));
  EXPECT_EQ(memfclose(5), 0);
  EXPECT_EQ(memfclose(3), 0);
  EXPECT_EQ(memfclose(3), -1);  // already free
  EXPECT_EQ(memfopen("/music/b.mp3", LoadedSongBytes("/music/b.mp3")), 3);
  EXPECT_EQ(memfopen("/music/b.mp3", LoadedSongBytes("/music/b.mp3")), 5);
  EXPECT_EQ(Open(), 0);
}

TEST_F(MemFileTest, OnlyTheExactLoadedPathOpens) {
  EXPECT_EQ(Open("/music/A.mp3"), 0);
  EXPECT_EQ(Open("/music/a.mp"), 0);
  EXPECT_EQ(Open(nullptr), 0);
  EXPECT_EQ(LogMessages(), (std::vector<std::string>{"svCreateFile not loaded : '/music/A.mp3'",
                                                     "svCreateFile not loaded : '/music/a.mp'",
                                                     "svCreateFile not loaded : ''"}));
  EXPECT_EQ(Open("/music/b.mp3"), 1);
}

// Every seek lands inside the song; the byte read next shows where.
TEST_F(MemFileTest, SeeksAreClampedToTheSong) {
  struct Case {
    int64_t from;    // position before the seek
    int64_t offset;
    int whence;
    int64_t tell;    // position after it
    int next;        // the byte read next, -1 for none (end of the song)
  };
  const Case cases[] = {
      {0, 15, SEEK_SET, 10, -1},        // past the end: the end, not one byte before it
      {0, 10, SEEK_SET, 10, -1},        // exactly the end
      {0, 9, SEEK_SET, 9, '9'},
      {6, -5, SEEK_SET, 0, '0'},        // before the start: the start
      {0, -1, SEEK_END, 9, '9'},
      {0, 5, SEEK_END, 10, -1},
      {4, 3, SEEK_CUR, 7, '7'},
      {4, -20, SEEK_CUR, 0, '0'},
      {4, INT64_MAX, SEEK_CUR, 10, -1},  // no offset outside the song is ever formed
      {4, INT64_MIN, SEEK_END, 0, '0'},
  };
  int h = Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << " offset " << c.offset << " whence " << c.whence);
    ASSERT_EQ(memlseek(h, c.from, SEEK_SET), c.from);
    EXPECT_EQ(memlseek(h, c.offset, c.whence), c.tell);
    EXPECT_EQ(memftell(h), c.tell);
    char byte = 0;
    EXPECT_EQ(memread(h, &byte, 1), c.next < 0 ? 0 : 1);
    if (c.next >= 0) {
      EXPECT_EQ(byte, c.next);
    }
    EXPECT_EQ(memfeof(h), c.next < 0 || c.tell == 9 ? 1 : 0);
  }
  // An unknown whence fails and leaves the position.
  memlseek(h, 4, SEEK_SET);
  EXPECT_EQ(memfseek(h, 1, 3), -1);
  EXPECT_EQ(memftell(h), 4);
  EXPECT_EQ(memfsetpos(h, 20), 0);
  EXPECT_EQ(memftell(h), 10);
  memrewind(h);
  EXPECT_EQ(memftell(h), 0);
}

TEST_F(MemFileTest, FreadReturnsWholeElementsAndFlagsEmptyRequests) {
  struct Case {
    int64_t from;
    size_t size, count;
    size_t result;
    std::string bytes;  // what arrived
    int64_t after;      // the position afterwards
    int error;          // the error indicator afterwards
  };
  const Case cases[] = {
      {7, 4, 1, 0, "", 10, 0},            // 3 bytes left: no whole element, at the end
      {0, 4, 3, 2, "01234567", 10, 0},    // the partial third element is skipped
      {2, 2, 3, 3, "234567", 8, 0},
      {0, 1, 100, 10, kSongA, 10, 0},     // never a byte of the next song
      {10, 1, 1, 0, "", 10, 0},           // at the end: nothing, no error
      {0, 1, 0, 0, "", 0, 1},             // count 0 sets the error indicator
      {0, 0, 5, 0, "", 0, 1},             // so does size 0
      {3, SIZE_MAX / 2, 4, 0, "", 10, 0}, // size * count would overflow
  };
  int h = Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << " size " << c.size << " count " << c.count);
    memclearerr(h);
    memlseek(h, c.from, SEEK_SET);
    std::string dst(16, '\0');
    EXPECT_EQ(memfread(dst.data(), c.size, c.count, h), c.result);
    EXPECT_EQ(dst.substr(0, c.bytes.size()), c.bytes);
    EXPECT_EQ(memftell(h), c.after);
    EXPECT_EQ(memferror(h), c.error);
  }
  memclearerr(h);
  EXPECT_EQ(memferror(h), 0);
}

TEST_F(MemFileTest, DescriptorReadsStopAtTheSongsEnd) {
  int h = memopen("/music/b.mp3", LoadedSongBytes("/music/b.mp3"));
  ASSERT_GT(h, 0);
  open_.push_back(h);
  std::string dst(32, '\0');
  EXPECT_EQ(memread(h, dst.data(), -1), -1);
  EXPECT_EQ(memread(h, dst.data(), 4), 4);
  EXPECT_EQ(memread(h, dst.data() + 4, 32), 6);
  EXPECT_EQ(dst.substr(0, 10), kSongB);
  EXPECT_EQ(memread(h, dst.data(), 32), 0);
}

TEST_F(MemFileTest, StatusBySizeAndByPath) {
  int a = Open("/music/a.mp3");
  memlseek(a, 3, SEEK_SET);
  struct stat st;
  ASSERT_EQ(memfstat(a, &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_size, 10);
  EXPECT_EQ(memftell(a), 3);
  ASSERT_EQ(memstat(LoadedSongBytes("/music/b.mp3"), &st), 0);
  EXPECT_EQ(st.st_size, 10);
  EXPECT_EQ(memstat(LoadedSongBytes("/music/c.mp3"), &st), -1);
  int64_t pos = -1;
  EXPECT_EQ(memfgetpos(a, &pos), 0);
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(memfgetpos(a, nullptr), -1);
}

// Handles outside 1..7 and free slots fail every call the same way, without a log line.
TEST_F(MemFileTest, BadHandlesFailQuietly) {
  int h = Open();
  memfclose(h);
  open_.clear();
  for (int bad : {0, -1, 8, 1000, h}) {
    SCOPED_TRACE(bad);
    char byte;
    struct stat st;
    int64_t pos;
    EXPECT_EQ(memfread(&byte, 1, 1, bad), 0u);
    EXPECT_EQ(memfseek(bad, 0, SEEK_SET), -1);
    EXPECT_EQ(memftell(bad), -1);
    EXPECT_EQ(memfeof(bad), 1);
    EXPECT_EQ(memferror(bad), 1);
    EXPECT_EQ(memfclose(bad), -1);
    EXPECT_EQ(memread(bad, &byte, 1), -1);
    EXPECT_EQ(memlseek(bad, 0, SEEK_SET), -1);
    EXPECT_EQ(memfgetpos(bad, &pos), -1);
    EXPECT_EQ(memfstat(bad, &st), -1);
  }
  EXPECT_TRUE(LogMessages().empty());
}

// The handle-style calls give the same answers on disk and in memory.
TEST_F(MemFileTest, HandleStyleReadsDiskAndMemoryAlike) {
  std::string path = home_ / "song.mp3";
  WriteBytes(path, kSongA);
  memory_.AddString(path, kSongA);
  for (int fromfile : {1, 0}) {
    SCOPED_TRACE(fromfile);
    SvFile f = svCreateFile(path.c_str(), fromfile, LoadedSongBytes(path.c_str()));
    ASSERT_TRUE(f);
    EXPECT_EQ(f.stream != nullptr, fromfile != 0);
    char buf[16] = {};
    uint32_t got = 99;
    EXPECT_EQ(svSetFilePointer(f, 4, 0), 4);
    EXPECT_EQ(svReadFile(f, buf, 3, &got), 1);
    EXPECT_EQ(std::string(buf, got), "456");
    EXPECT_EQ(svGetFileSize(f), 10);
    EXPECT_EQ(svSetFilePointer(f, 0, 1), 7);  // the size query left the position
    EXPECT_EQ(svSetFilePointer(f, -2, 2), 8);
    EXPECT_EQ(svReadFile(f, buf, 16, &got), 1);
    EXPECT_EQ(std::string(buf, got), "89");
    EXPECT_EQ(svReadFile(f, buf, 16, &got), 1);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(svSetFilePointer(f, 0, 7), -1);
    svCloseFile(f);
    EXPECT_FALSE(f);
  }
  EXPECT_EQ(LogMessages(), (std::vector<std::string>{"svSetFilePointer fseek bad method",
                                                     "svSetFilePointer fseek bad method"}));
  for (int h = 1; h < kMemFileSlots; ++h) EXPECT_EQ(MemFileSlotForTest(h).inuse.load(), 0);
}

TEST_F(MemFileTest, HandleStyleFailuresAreLogged) {
  EXPECT_FALSE(svCreateFile("", 1, LoadedSongBytes("")));
  EXPECT_FALSE(svCreateFile(nullptr, 1, LoadedSongBytes(nullptr)));
  std::string missing = home_ / "missing.mp3";
  EXPECT_FALSE(svCreateFile(missing.c_str(), 1, LoadedSongBytes(missing.c_str())));
  EXPECT_FALSE(svCreateFile(missing.c_str(), 0, LoadedSongBytes(missing.c_str())));
  SvFile bad;
  bad.mem = 9;
  char buf[4];
  uint32_t got = 7;
  EXPECT_EQ(svReadFile(bad, buf, 4, &got), 0);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(svSetFilePointer(bad, 0, 0), -1);
  EXPECT_EQ(svGetFileSize(bad), 0);
  EXPECT_EQ(LogMessages(), (std::vector<std::string>{
                               "svCreateFile null path (CREATE_ALWAYS)",
                               "svCreateFile null path (CREATE_ALWAYS)",
                               "svCreateFile svfopen '" + missing + "'",
                               "svCreateFile not loaded : '" + missing + "'",
                               "svReadFile bad memfile pointer=9",
                               "svSetFilePointer (g_usesongmem) bad memfile pointer=9",
                               "svGetFileSize memftell failed",
                           }));
}

// Two threads claim and free slots at the same time (run under ThreadSanitizer too).
// Each holds up to three files, so all opens succeed, and a slot claimed twice would
// show as bytes of the wrong song.
TEST_F(MemFileTest, TwoThreadsShareTheTable) {
  auto worker = [](const char* path, const std::string& want, int* failures) {
    for (int round = 0; round < 2000; ++round) {
      int h[3];
      for (int& one : h) one = memfopen(path, LoadedSongBytes(path));
      for (int one : h) {
        char buf[10];
        if (one <= 0 || memfread(buf, 1, 10, one) != 10 || std::string(buf, 10) != want) ++*failures;
        memfclose(one);
      }
    }
  };
  int fa = 0, fb = 0;
  std::thread a(worker, "/music/a.mp3", kSongA, &fa);
  std::thread b(worker, "/music/b.mp3", kSongB, &fb);
  a.join();
  b.join();
  EXPECT_EQ(fa, 0);
  EXPECT_EQ(fb, 0);
  for (int h = 1; h < kMemFileSlots; ++h) EXPECT_EQ(MemFileSlotForTest(h).inuse.load(), 0);
}

}  // namespace
