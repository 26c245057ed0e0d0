/*
 * Checks how processes claim numbered slots in a shared registry file, and how a slot whose
 * process has ended becomes free again. RegisterAs lets one test process act as several by
 * overriding the process id, while idle children supply ids that really are alive. InstanceInit
 * returns the slot index plus one, -1 when another instance is not permitted, and 0 when there is
 * no room or no registry. The process-id override and the name test persist between calls, so
 * SetUp and TearDown reset both.
 */
#include "platform/instances.h"

#include <sys/prctl.h>

#include <algorithm>
#include <array>

#include "platform_fixture.h"

namespace {

using Block = std::array<int32_t, kInstanceBlockEntries>;

// Every live process counts as an instance, so that test children can play instances.
bool AnyName(const char*) { return true; }

class InstancesTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    InstanceSetPath(home_ / "svInstances.svi");
    InstanceSetNameTestForTest(AnyName);
    // 0 removes the override, so the process's real id is used again.
    InstanceSetPidForTest(0);
    g_sets.multipleinstances = 0;
  }
  void TearDown() override {
    InstanceFree();
    InstanceSetPath("");
    InstanceSetPidForTest(0);
    InstanceSetNameTestForTest(nullptr);
    PlatformTest::TearDown();
  }
  // The result is a copy of the registry at this moment; after a further change it has to be read
  // again.
  static Block Read() {
    Block block{};
    EXPECT_EQ(InstanceRead(block.data()), 0);
    return block;
  }
  // The id stays in force after the call, so a following InstanceClearThis or SetMultipleInstances
  // acts as the same process.
  static int RegisterAs(pid_t pid) {
    InstanceSetPidForTest(pid);
    return InstanceInit();
  }
  // Just the process slots are searched; the entry that permits multiple instances holds a flag,
  // which must not be mistaken for an id.
  static int Slots(const Block& block, int32_t pid) {
    return static_cast<int>(std::count(block.begin(), block.begin() + kMaxInstances, pid));
  }
  const pid_t self_ = getpid();
};

// A process id that no process has any more.
pid_t EndedProcess() {
  pid_t pid = ForkChild([] { return 0; });
  WaitChild(pid);
  return pid;
}

TEST_F(InstancesTest, FirstInstanceIsOneAndShutdownFreesItsSlot) {
  EXPECT_EQ(RegisterAs(self_), 1);
  EXPECT_EQ(Read()[0], self_);
  EXPECT_EQ(InstanceClearThis(), 0);
  EXPECT_EQ(Read()[0], 0);
  EXPECT_EQ(InstanceClearThis(), 1);
  EXPECT_TRUE(LogHas("InstanceClearThis pid " + std::to_string(self_) + " not found in instance file"));
}

TEST_F(InstancesTest, SecondInstanceNeedsInstanceOnesPermission) {
  IdleChildren first(1);
  ASSERT_EQ(RegisterAs(first[0]), 1);
  EXPECT_EQ(RegisterAs(self_), -1);
  EXPECT_EQ(Slots(Read(), self_), 0);

  // RegisterAs left this process's own id in force, so the id is switched back before the
  // permission is changed in the name of instance 1.
  InstanceSetPidForTest(first[0]);  // instance 1 allows more
  g_sets.multipleinstances = 1;
  EXPECT_EQ(SetMultipleInstances(svSetLoad(g_sets.multipleinstances) != 0), 0);
  EXPECT_EQ(Read()[kInstanceMultipleEntry], 1);
  EXPECT_EQ(RegisterAs(self_), 2);

  InstanceSetPidForTest(first[0]);  // and takes it back
  g_sets.multipleinstances = 0;
  EXPECT_EQ(SetMultipleInstances(svSetLoad(g_sets.multipleinstances) != 0), 0);
  EXPECT_EQ(Read()[kInstanceMultipleEntry], 0);
  EXPECT_EQ(Read()[1], self_);  // a running second instance keeps its slot
}

// Permission concerns a second instance beside a running first one. Here slot 0 is empty, so the
// new process becomes instance 1 and the survivor keeps slot 1.
TEST_F(InstancesTest, EndedInstanceOneMakesRoomForANewInstanceOne) {
  IdleChildren second(1);
  ASSERT_EQ(InstanceSet(1, second[0]), 0);
  EXPECT_EQ(RegisterAs(self_), 1);  // even with multiple instances off
  Block block = Read();
  EXPECT_EQ(block[0], self_);
  EXPECT_EQ(block[1], second[0]);
}

TEST_F(InstancesTest, CrashedInstanceOneIsFreed) {
  ASSERT_EQ(InstanceSet(0, EndedProcess()), 0);
  EXPECT_EQ(RegisterAs(self_), 1);
  EXPECT_EQ(Read()[0], self_);
}

TEST_F(InstancesTest, ZombieInstanceOneIsNotRunning) {
  pid_t zombie = ForkChild([] { return 0; });
  siginfo_t info{};
  // WNOWAIT waits for the child's end but leaves it a zombie. Such a process still has its id, so
  // testing whether the id exists would wrongly take it for running.
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(zombie), &info, WEXITED | WNOWAIT), 0);  // not reaped
  ASSERT_EQ(InstanceSet(0, zombie), 0);
  EXPECT_EQ(RegisterAs(self_), 1);
  WaitChild(zombie);
}

TEST_F(InstancesTest, ProcessNeverHoldsTwoSlots) {
  // Also the case of a dead instance whose process id the new process was given.
  g_sets.multipleinstances = 1;
  ASSERT_EQ(InstanceSet(kInstanceMultipleEntry, 1), 0);
  EXPECT_EQ(RegisterAs(self_), 1);
  EXPECT_EQ(RegisterAs(self_), 1);
  ASSERT_EQ(InstanceSet(0, 0), 0);
  // Index 3 is the slot of instance 4. Registering moves the id to the free slot 0 and must clear
  // the old one, or the process would count twice.
  ASSERT_EQ(InstanceSet(3, self_), 0);
  EXPECT_EQ(RegisterAs(self_), 1);
  EXPECT_EQ(Slots(Read(), self_), 1);
}

TEST_F(InstancesTest, ThirtyThirdInstanceIsRefused) {
  ASSERT_EQ(InstanceSet(kInstanceMultipleEntry, 1), 0);
  IdleChildren instances(kMaxInstances);
  for (int i = 0; i < kMaxInstances; ++i) ASSERT_EQ(RegisterAs(instances[i]), i + 1);
  Block full = Read();

  EXPECT_EQ(RegisterAs(self_), 0);
  EXPECT_EQ(Read(), full);
  EXPECT_EQ(headless::Warnings(),
            (std::vector<std::string>{"InstanceInit cannot run more than 32 instances"}));

  // Index 20 is instance 21, so the freed place in the middle is reused while its neighbours keep
  // their numbers.
  kill(instances[20], SIGKILL);
  waitpid(instances[20], nullptr, 0);
  EXPECT_EQ(RegisterAs(self_), 21);
}

TEST_F(InstancesTest, SetOutsideTheBlockWritesNothing) {
  ASSERT_EQ(InstanceSet(kInstanceMultipleEntry, 5), 0);
  Block before = Read();
  for (int index : {-1, kInstanceBlockEntries, 1000}) {
    EXPECT_EQ(InstanceSet(index, 77), 1);
    EXPECT_TRUE(LogHas("InstanceSet index=" + std::to_string(index) + " out of range"));
  }
  EXPECT_EQ(Read(), before);
  // Makes sure the comparison above was made on a block that really held the value 5, not on two
  // empty ones.
  EXPECT_EQ(before[kInstanceMultipleEntry], 5);
}

TEST_F(InstancesTest, RegistryThatCannotBeOpenedFailsTheStart) {
  InstanceSetPath(home_ / "missing/svInstances.svi");
  EXPECT_EQ(RegisterAs(self_), 0);
  std::vector<std::string> warnings = headless::Warnings();
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_EQ(warnings[1], "InstanceRead svshmopen failed");
  EXPECT_EQ(warnings[2], "InstanceInit InstanceRead failed");
}

TEST_F(InstancesTest, ClearWithoutARegistryPathIsQuiet) {
  InstanceSetPath("");
  EXPECT_EQ(InstanceClearThis(), 1);
  EXPECT_TRUE(headless::Warnings().empty());
  EXPECT_TRUE(LogHas("InstanceClearThis no registry path"));
}

TEST_F(InstancesTest, AnotherProcessSeesTheRegistry) {
  ASSERT_EQ(InstanceInit(), 1);  // this process, by its real id
  for (int allowed : {0, 1}) {
    ASSERT_EQ(InstanceSet(kInstanceMultipleEntry, allowed), 0);
    pid_t child = ForkChild([] {
      InstanceFree();  // a process of its own opens the registry for itself
      int number = InstanceInit();
      InstanceFree();
      // An exit status cannot carry -1, so 10 is added: a refusal arrives as -1 + 10 = 9, and the
      // second instance as 2 + 10 = 12.
      return number + 10;
    });
    EXPECT_EQ(WaitChild(child), allowed ? 12 : 9);
  }
}

// ---- The running-process test ---------------------------------------------------------

struct NameCase {
  const char* name;  // the process name (at most 15 bytes)
  bool counts;       // it is taken for an instance of the program
};
// GoogleTest calls this to print the parameter, so a failure shows the process name instead of raw
// bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class ProcessNameTest : public InstancesTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ProcessNameTest, ProgramIsKnownByItsName) {
  InstanceSetNameTestForTest(nullptr);  // the program's own test
  const NameCase& c = GetParam();
  Pipe named;
  pid_t child = ForkChild([&] {
    prctl(PR_SET_NAME, c.name);
    named.Send();
    for (;;) pause();
    return 0;
  });
  // Waits until the child has renamed itself; looking earlier would find the name it inherited
  // from the test program.
  ASSERT_TRUE(named.Receive());
  int32_t one[32] = {child};
  EXPECT_EQ(svNumProcessesWin(one), c.counts ? 1 : 0);
  // Starting from zeros, the call fills in the ids it finds and returns their number, so just the
  // first n entries are searched.
  int32_t all[32] = {};
  int n = svNumProcessesWin(all);
  EXPECT_EQ(std::count(all, all + n, child), c.counts ? 1 : 0);
  kill(child, SIGKILL);
  WaitChild(child);
  EXPECT_EQ(svNumProcessesWin(one), 0);
}

// Case is ignored and the name must begin with "sonivar", so "SoniVar2" counts and "xsonivar" does
// not. Linux shows the name in brackets before the state letter in /proc/<pid>/stat; a parser that
// stopped at the first closing bracket would read the Z of "sonivar) Z (x" as a zombie.
INSTANTIATE_TEST_SUITE_P(Names, ProcessNameTest,
                         ::testing::Values(NameCase{"sonivar", true}, NameCase{"SoniVar2", true},
                                           NameCase{"sonivar) Z (x", true},  // brackets in the name
                                           NameCase{"xsonivar", false}, NameCase{"sonivax", false},
                                           NameCase{"soni", false}));

TEST_F(InstancesTest, TestProcessItselfIsNoInstanceByName) {
  InstanceSetNameTestForTest(nullptr);
  int32_t one[32] = {self_};
  EXPECT_EQ(svNumProcessesWin(one), 0);  // "platform_tests"
  EXPECT_EQ(svNumProcessesWin(nullptr), 0);
}

}  // namespace
