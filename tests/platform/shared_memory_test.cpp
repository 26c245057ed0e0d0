/*
 * Checks the shared memory block that several openers map through one file. The first opener gets
 * a zeroed block and created set to 1; later ones join it as it stands, until nobody holds it and
 * the next opener starts afresh. The Shm pointer ties a hold to a scope, so resetting it or
 * leaving the scope calls svshmfree. Refused transfers and failed opens must change nothing and
 * put their exact text in the warning box.
 */
#include "platform/shared_memory.h"

#include <cstring>
#include <fstream>
#include <memory>

#include "platform_fixture.h"

namespace {

// The warning texts below contain this size and the size plus one, so they change with it. It must
// also stay a multiple of 4 for the test that writes in items of 4 bytes.
constexpr size_t kSize = 132;

// Lets unique_ptr give up the hold. It is not run for a null pointer, so a failed open needs no
// special care.
struct ShmFree {
  void operator()(SvShm* shm) const { svshmfree(shm); }
};
using Shm = std::unique_ptr<SvShm, ShmFree>;

class SharedMemoryTest : public PlatformTest {
 protected:
  // Can use home_ because the base class and its members are built before this one.
  std::string path_ = home_ / "block.svi";

  Shm Open() const { return Shm(svshmopen(kSize, path_.c_str())); }
  static std::vector<unsigned char> Contents(SvShm* shm) {
    std::vector<unsigned char> bytes(kSize);
    EXPECT_EQ(svshmread(bytes.data(), 1, kSize, shm), kSize);
    return bytes;
  }
  static std::vector<unsigned char> Pattern(unsigned char seed) {
    std::vector<unsigned char> bytes(kSize);
    // Gives every byte its own value, so shifted data shows up. Pattern(7) runs from 7 to 138;
    // seeds above 124 would wrap past 255 to 0.
    for (size_t i = 0; i < kSize; ++i) bytes[i] = static_cast<unsigned char>(seed + i);
    return bytes;
  }
  void FillFile(unsigned char value) const {
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before a test opens the block.
    std::ofstream(path_, std::ios::binary) << std::string(kSize, static_cast<char>(value));
  }
};

TEST_F(SharedMemoryTest, FirstOpenerStartsFromZerosWhateverTheFileHolds) {
  // Old bytes in the file must not show through: being first decides the content, not what the
  // file held.
  FillFile(0xAB);
  Shm shm = Open();
  ASSERT_NE(shm, nullptr);
  EXPECT_EQ(shm->created, 1);
  EXPECT_EQ(shm->size, kSize);
  EXPECT_EQ(Contents(shm.get()), std::vector<unsigned char>(kSize, 0));
}

TEST_F(SharedMemoryTest, LaterOpenerSeesTheBlockAsItIs) {
  Shm first = Open();
  ASSERT_NE(first, nullptr);
  std::vector<unsigned char> data = Pattern(7);
  // The result counts items, not bytes: 132 / 4 = 33 items of 4 bytes.
  ASSERT_EQ(svshmwrite(data.data(), 4, kSize / 4, first.get()), kSize / 4);

  Shm second = Open();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->created, 0);
  EXPECT_EQ(Contents(second.get()), data);
  // Both see one block.
  std::vector<unsigned char> other = Pattern(99);
  ASSERT_EQ(svshmwrite(other.data(), 1, kSize, second.get()), kSize);
  EXPECT_EQ(Contents(first.get()), other);

  // Once nobody has it open, the next opener starts afresh.
  first.reset();
  // Both holds must go before the third open, since a single remaining one would make it a later
  // opener.
  second.reset();
  Shm third = Open();
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->created, 1);
  EXPECT_EQ(Contents(third.get()), std::vector<unsigned char>(kSize, 0));
}

TEST_F(SharedMemoryTest, ProcessesShareTheBlockUntilTheLastHolderEnds) {
  Pipe written, done;
  pid_t child = ForkChild([&] {
    Shm shm = Open();
    if (shm == nullptr || shm->created != 1) return 1;
    std::vector<unsigned char> data = Pattern(42);
    if (svshmwrite(data.data(), 1, kSize, shm.get()) != kSize) return 2;
    written.Send();
    done.Receive();
    return 0;  // ends without svshmfree: the kernel drops its lock
  });
  // Ensures that the child has created and filled the block, so the parent is certain to be the
  // later opener.
  ASSERT_TRUE(written.Receive());
  {
    // Held only within this inner scope, so the parent has let go before it tells the child to
    // finish. Otherwise its own hold would keep the old block alive for the last open.
    Shm shm = Open();
    ASSERT_NE(shm, nullptr);
    EXPECT_EQ(shm->created, 0);
    EXPECT_EQ(Contents(shm.get()), Pattern(42));
  }
  done.Send();
  EXPECT_EQ(WaitChild(child), 0);
  Shm shm = Open();
  ASSERT_NE(shm, nullptr);
  EXPECT_EQ(shm->created, 1);
  EXPECT_EQ(Contents(shm.get()), std::vector<unsigned char>(kSize, 0));
}

// One refused transfer, tried as a write and as a read, with the warning expected from each.
struct BadTransfer {
  const char* name;
  size_t itemsize, count;
  bool nullshm, nulldata;
  const char* writewarning;
  const char* readwarning;
};
void PrintTo(const BadTransfer& c, std::ostream* os) { *os << c.name; }

class SharedMemoryBadTransferTest : public SharedMemoryTest,
                                    public ::testing::WithParamInterface<BadTransfer> {};

TEST_P(SharedMemoryBadTransferTest, FailsWithAWarningAndChangesNothing) {
  const BadTransfer& c = GetParam();
  Shm shm = Open();
  ASSERT_NE(shm, nullptr);
  std::vector<unsigned char> before = Pattern(5);
  ASSERT_EQ(svshmwrite(before.data(), 1, kSize, shm.get()), kSize);
  // One byte longer than the block, so the case that asks for 133 bytes has a buffer of full
  // length. The 0xEE filling reveals a read that copied anything.
  std::vector<unsigned char> buffer(kSize + 1, 0xEE);

  SvShm* target = c.nullshm ? nullptr : shm.get();
  unsigned char* data = c.nulldata ? nullptr : buffer.data();
  EXPECT_EQ(svshmwrite(data, c.itemsize, c.count, target), 0u);
  EXPECT_EQ(svshmread(data, c.itemsize, c.count, target), 0u);

  EXPECT_EQ(Contents(shm.get()), before);
  EXPECT_EQ(buffer, std::vector<unsigned char>(kSize + 1, 0xEE));
  // The exact list also fixes the order, write before read, and allows no further warnings.
  EXPECT_EQ(headless::Warnings(), (std::vector<std::string>{c.writewarning, c.readwarning}));
}

// A size that can be multiplied out is reported as one number, 1 x 133 as 133. SIZE_MAX / 2 times
// 4 does not fit in size_t, so that warning gives the two factors instead. A missing block and a
// missing buffer share one text.
INSTANTIATE_TEST_SUITE_P(
    Cases, SharedMemoryBadTransferTest,
    ::testing::Values(
        BadTransfer{"OneByteTooMany", 1, kSize + 1, false, false,
                    "svshmwrite data size 133 greater than shared mem size 132",
                    "svshmread data size 133 greater than shared mem size 132"},
        BadTransfer{"ProductOverflows", SIZE_MAX / 2, 4, false, false,
                    "svshmwrite data size 9223372036854775807 x 4 greater than shared mem size 132",
                    "svshmread data size 9223372036854775807 x 4 greater than shared mem size 132"},
        BadTransfer{"Empty", 4, 0, false, false, "svshmwrite data length is 0",
                    "svshmread data length is 0"},
        BadTransfer{"NoBlock", 1, 4, true, false, "svshmwrite null pointer to shared mem",
                    "svshmread null pointer to shared mem"},
        BadTransfer{"NoData", 1, 4, false, true, "svshmwrite null pointer to shared mem",
                    "svshmread null pointer to shared mem"}),
    [](const ::testing::TestParamInfo<BadTransfer>& info) { return std::string(info.param.name); });

TEST_F(SharedMemoryTest, OpenFailuresAreWarnedAndLeaveNothing) {
  std::string missing = home_ / "missing/block.svi";
  EXPECT_EQ(svshmopen(kSize, missing.c_str()), nullptr);
  // The file itself can be opened here, but mmap refuses a length of 0 with error 22, EINVAL. The
  // call before it fails earlier, with error 2, ENOENT, because the folder is missing.
  EXPECT_EQ(svshmopen(0, path_.c_str()), nullptr);
  EXPECT_EQ(headless::Warnings(), (std::vector<std::string>{
                                      "svshmopen open error 2 on '" + missing + "'",
                                      "svshmopen mmap error 22 on '" + path_ + "'",
                                  }));
  // The failed open let go of the file: a new opener is its creator.
  Shm shm = Open();
  ASSERT_NE(shm, nullptr);
  // A hold left behind by the failed open would make this 0.
  EXPECT_EQ(shm->created, 1);
}

}  // namespace
