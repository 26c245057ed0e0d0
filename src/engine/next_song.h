// Choosing the next song of the current list for the group being filled.
#pragma once

#include <cstdint>
#include <vector>

// Results of GetNextSong besides 0 (a song was chosen).
inline constexpr int kNextSongBadArgs = -1;   // no marks array, or no index
inline constexpr int kNextSongNoneLeft = -2;  // no song is left to play

// Chooses the song that follows *index (the previous choice on entry, -1 before the
// first) by "Random", "Repeat Played", "Loop List", g_request and g_retrysong, and
// stores it in *index. marks is the fill's working copy of the play marks (one per
// song of the list): songs chosen for the group are counted there, so with "Repeat
// Played" off they are not chosen twice. "Loop List" applies only while the output is
// the sound device (a file output ends at the list's end). When it starts the list again, the
// copy and the list's own marks are cleared and g_nplayed is 0.
//
// A request (g_request >= 2) is taken only for a list index 0..g_nsongs-1, a retry song
// only for one of those too; anything else is dropped and the song is chosen as if
// there had been none.
//
// Returns 0, kNextSongBadArgs or kNextSongNoneLeft (also when the counts and the marks
// disagree so that the drawn unplayed song cannot be found).
int GetNextSong(int32_t* index, std::vector<uint16_t>* marks);

// A uniform draw from 0..n-1 from the standard generator (rand), scaled in double
// precision. n must be above 0.
int32_t RandomBelow(int32_t n);
