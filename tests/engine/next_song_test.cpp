// Choosing the next song: every combination of "Random", "Repeat Played", "Loop List",
// the request and the retry song.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "engine/next_song.h"
#include "core/player_state.h"
#include "settings/settings_record.h"

namespace {

struct ListState {
  std::vector<uint16_t> marks;  // the list's marks; the working copy starts equal
  std::vector<int> loaded;      // list indexes already in the group being filled
  int random, repeat, looplist;
  int request, retry;
  int nplayed;                  // g_nplayed; -1: counted from marks
};

ListState St(std::vector<uint16_t> marks, std::vector<int> loaded = {}, int random = 0,
             int repeat = 0, int looplist = 0, int request = 0, int retry = -1,
             int nplayed = -1) {
  return {std::move(marks), std::move(loaded), random, repeat, looplist, request, retry, nplayed};
}

// Puts s into the engine's state and returns the working copy of the marks.
std::vector<uint16_t> Apply(const ListState& s) {
  g_nsongs = static_cast<int32_t>(s.marks.size());
  l_songrec = s.marks;
  g_nplayed = s.nplayed >= 0 ? s.nplayed
                             : static_cast<int32_t>(std::count_if(
                                   s.marks.begin(), s.marks.end(), [](uint16_t m) { return m; }));
  std::fill(std::begin(l_songsindex), std::end(l_songsindex), -1);
  std::vector<uint16_t> copy = s.marks;
  for (std::size_t i = 0; i < s.loaded.size(); ++i) {
    l_songsindex[i] = s.loaded[i];
    ++copy[static_cast<std::size_t>(s.loaded[i])];
  }
  g_sets.random = s.random;
  g_sets.repeatplayed = s.repeat;
  g_sets.looplist = s.looplist;
  g_request = s.request;
  g_retrysong = s.retry;
  return copy;
}

class NextSong : public ::testing::Test {
 protected:
  void TearDown() override {
    g_request = 0;
    g_retrysong = -1;
    std::fill(std::begin(l_songsindex), std::end(l_songsindex), -1);
    l_songrec.clear();
    g_nsongs = 0;
    g_nplayed = 0;
  }
};

}  // namespace

TEST_F(NextSong, ChoicesWithOneOutcome) {
  struct Case {
    const char* what;
    ListState s;
    int index;          // previous choice on entry
    int rc;             // result
    int chosen;         // index on return (when rc is 0)
    bool listcleared;   // the list's marks were all cleared ("Loop List")
    int requestafter;   // g_request on return
    int retryafter;     // g_retrysong on return
  };
  const Case cases[] = {
      {"in order, first song", St({0, 0, 0, 0}), -1, 0, 0, false, 0, -1},
      {"in order after the previous choice", St({0, 0, 0, 0}), 1, 0, 2, false, 0, -1},
      {"played songs are skipped", St({1, 1, 0, 1, 0}), -1, 0, 2, false, 0, -1},
      {"skipping runs over the previous choice", St({0, 1, 1, 0}), 0, 0, 3, false, 0, -1},
      {"Repeat Played takes played songs", St({1, 1, 0, 0}, {}, 0, 1), -1, 0, 0, false, 0, -1},
      {"end of list stops without Loop List", St({0, 0, 1}), 1, -2, 1, false, 0, -1},
      {"all played stops without Loop List", St({1, 1, 1}), -1, -2, -1, false, 0, -1},
      {"Loop List starts again at the first song", St({1, 1, 1}, {}, 0, 0, 1), -1, 0, 0, true,
       0, -1},
      {"Loop List with Repeat Played at the end", St({0, 0}, {}, 0, 1, 1), 1, 0, 0, true, 0, -1},
      {"a previous choice past the list is its end", St({0, 0}), 7, -2, 7, false, 0, -1},
      {"a request is taken as it is", St({1, 1, 1, 1}, {}, 0, 0, 0, 2 + 3), -1, 0, 3, false, 5,
       -1},
      {"a request also in Random", St({0, 0, 0}, {}, 1, 0, 0, 2 + 1), -1, 0, 1, false, 3, -1},
      {"a request for a song past the list is dropped", St({0, 0, 0}, {}, 0, 0, 0, 2 + 3), -1,
       0, 0, false, 0, -1},
      {"a stale request past a shorter list is dropped in Random",
       St({1, 0}, {}, 1, 0, 0, 2 + 40), -1, 0, 1, false, 0, -1},
      {"Random takes the retry song first", St({0, 0, 0, 0}, {}, 1, 0, 0, 0, 2), -1, 0, 2, false,
       0, -1},
      {"a retry song past the list is dropped", St({1, 1, 0}, {}, 1, 0, 0, 0, 9), -1, 0, 2, false,
       0, -1},
      {"Random: the one unplayed song that is not loaded", St({1, 0, 0, 1}, {1}, 1), -1, 0, 2,
       false, 0, -1},
      {"Random: every unplayed song is loaded", St({1, 0, 0}, {1, 2}, 1), -1, -2, -1, false, 0,
       -1},
      {"Random: all played, no Loop List", St({1, 1}, {}, 1), -1, -2, -1, false, 0, -1},
      {"Random with Loop List: loaded songs stay out after the marks are cleared",
       St({1, 1, 1}, {0, 2}, 1, 0, 1), -1, 0, 1, true, 0, -1},
      // g_nplayed says 0 but every mark of the copy is set: no song can be found.
      {"Random: counts and marks disagree", St({1, 1, 1}, {}, 1, 0, 0, 0, -1, 0), -1, -2, -1,
       false, 0, -1},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint16_t> copy = Apply(c.s);
    int32_t index = c.index;
    EXPECT_EQ(GetNextSong(&index, &copy), c.rc);
    if (c.rc == 0) {
      EXPECT_EQ(index, c.chosen);
    }
    if (c.listcleared) {
      EXPECT_EQ(g_nplayed, 0);
      EXPECT_TRUE(std::all_of(l_songrec.begin(), l_songrec.end(), [](uint16_t m) { return !m; }));
    } else {
      EXPECT_EQ(l_songrec, c.s.marks);
    }
    EXPECT_EQ(g_request, c.requestafter);
    EXPECT_EQ(g_retrysong, c.retryafter);
  }
}

TEST_F(NextSong, MissingArgumentsAreRefused) {
  Apply(St({0, 0}));
  int32_t index = -1;
  EXPECT_EQ(GetNextSong(&index, nullptr), -1);
  std::vector<uint16_t> copy = l_songrec;
  EXPECT_EQ(GetNextSong(nullptr, &copy), -1);
  // A working copy shorter than the list would be read past its end.
  std::vector<uint16_t> shorter(1);
  EXPECT_EQ(GetNextSong(&index, &shorter), -1);
}

// Random without Repeat Played draws only songs that are neither played nor loaded,
// each of them about equally often.
TEST_F(NextSong, RandomDrawsEveryEligibleSongAndNothingElse) {
  const ListState s = St({1, 0, 1, 0, 0, 0, 0, 1}, {3}, 1);
  const std::set<int> eligible = {1, 4, 5, 6};
  std::srand(12345);
  std::map<int, int> seen;
  constexpr int kDraws = 4000;
  for (int i = 0; i < kDraws; ++i) {
    std::vector<uint16_t> copy = Apply(s);
    int32_t index = -1;
    ASSERT_EQ(GetNextSong(&index, &copy), 0);
    ASSERT_TRUE(eligible.count(index)) << index;
    ++seen[index];
  }
  for (int k : eligible) {
    EXPECT_GT(seen[k], kDraws / 4 * 8 / 10) << k;
    EXPECT_LT(seen[k], kDraws / 4 * 12 / 10) << k;
  }
}

// With Repeat Played any song of the list can come, loaded and played ones included.
TEST_F(NextSong, RandomWithRepeatPlayedDrawsFromTheWholeList) {
  const ListState s = St({1, 0, 0, 1, 0}, {0, 1}, 1, 1);
  std::srand(99);
  std::set<int> seen;
  for (int i = 0; i < 500; ++i) {
    std::vector<uint16_t> copy = Apply(s);
    int32_t index = -1;
    ASSERT_EQ(GetNextSong(&index, &copy), 0);
    ASSERT_GE(index, 0);
    ASSERT_LT(index, 5);
    seen.insert(index);
  }
  EXPECT_EQ(seen.size(), 5u);
}

TEST(RandomBelow, StaysBelowItsBoundForLargeBounds) {
  std::srand(7);
  for (int32_t n : {1, 2, 3, 1000, 1 << 30, INT32_MAX}) {
    for (int i = 0; i < 2000; ++i) {
      int32_t d = RandomBelow(n);
      ASSERT_GE(d, 0) << n;
      ASSERT_LT(d, n) << n;
    }
  }
}
