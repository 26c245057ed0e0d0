#include "engine/next_song.h"

#include <algorithm>
#include <cstdlib>

#include "core/player_state.h"
#include "platform/log.h"
#include "settings/settings_files.h"
#include "settings/settings_record.h"

namespace {

bool InList(int32_t index) { return index >= 0 && index < g_nsongs; }

// "Loop List" starts the list again for the sound device only: a conversion to files
// that looped would only write the files it has just written again.
bool LoopsList() { return g_sets.looplist != 0 && svSetLoad(g_sets.output) == 0; }

bool Loaded(int32_t index) {
  return std::find(std::begin(l_songsindex), std::end(l_songsindex), index) !=
         std::end(l_songsindex);
}

// "Loop List": every song counts as unplayed again, in the working copy and in the
// list's own marks.
void StartListAgain(std::vector<uint16_t>& marks) {
  ZeroSongRec(&marks);
  ZeroSongRec(&l_songrec);
  g_nplayed = 0;
}

int RandomUnplayed(int32_t* index, std::vector<uint16_t>& marks) {
  const int32_t n = g_nsongs;
  int32_t loaded = 0;
  for (int32_t k : l_songsindex) loaded += k >= 0;
  if (g_nplayed >= n) {
    if (!LoopsList()) return kNextSongNoneLeft;
    StartListAgain(marks);
    for (int32_t k : l_songsindex)
      if (InList(k)) marks[k] = 1;
  }
  const int32_t unplayed = n - g_nplayed - loaded;
  if (unplayed <= 0) return kNextSongNoneLeft;
  int32_t d = RandomBelow(unplayed);
  for (int32_t k = 0; k < n; ++k) {
    if (marks[k] != 0 || Loaded(k)) continue;
    if (d-- == 0) {
      *index = k;
      return 0;
    }
  }
  // g_nplayed says there are more unplayed songs than the marks hold.
  return kNextSongNoneLeft;
}

int InOrder(int32_t* index, std::vector<uint16_t>& marks) {
  const int32_t n = g_nsongs;
  int32_t next = std::max(*index + 1, 0);
  if (g_sets.repeatplayed == 0)
    while (next < n && marks[next] != 0) ++next;
  if (next < n) {
    *index = next;
    return 0;
  }
  if (!LoopsList()) return kNextSongNoneLeft;
  StartListAgain(marks);
  *index = 0;
  return 0;
}

}  // namespace

int32_t RandomBelow(int32_t n) {
  // RAND_MAX + 1 does not fit an int with glibc: scale in double.
  double r = static_cast<double>(std::rand()) / (static_cast<double>(RAND_MAX) + 1.0);
  auto d = static_cast<int32_t>(r * n);
  return std::clamp<int32_t>(d, 0, n - 1);
}

int GetNextSong(int32_t* index, std::vector<uint16_t>* marks) {
  if (marks == nullptr) return kNextSongBadArgs;
  // The helpers index marks by song number without a check of their own, so a shorter array is
  // refused here.
  if (marks->size() < static_cast<std::size_t>(std::max(g_nsongs, 0))) {
    svLog("GetNextSong %zu marks for %d songs", marks->size(), g_nsongs);
    return kNextSongBadArgs;
  }
  if (g_nsongs <= 0) return kNextSongNoneLeft;
  // A request holds the list index plus 2, so 2 asks for song 0. One that is taken stays set here.
  if (g_request >= 2) {
    if (InList(g_request - 2)) {
      if (index == nullptr) return kNextSongBadArgs;
      *index = g_request - 2;
      return 0;
    }
    svLog("GetNextSong request %d dropped, the list has %d songs", g_request, g_nsongs);
    g_request = 0;
  }
  if (index == nullptr) return kNextSongBadArgs;
  if (g_sets.random != 0) {
    if (g_retrysong >= 0) {
      int32_t retry = g_retrysong;
      // Cleared before the range check, so a retry is tried once even when it is out of range.
      g_retrysong = -1;
      if (InList(retry)) {
        *index = retry;
        return 0;
      }
    }
    if (g_sets.repeatplayed != 0) {
      *index = RandomBelow(g_nsongs);
      return 0;
    }
    return RandomUnplayed(index, *marks);
  }
  return InOrder(index, *marks);
}
