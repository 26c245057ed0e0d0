/*
 * Defines the single shared copy of the player's state; static storage means it holds idle values
 * before main runs, and anything without an initialiser starts zeroed.
 */
#include "engine/player_state.h"

PlayerState g_state;

int32_t g_playstate = kPlayStopped;
std::atomic<int32_t> g_playing{0};
std::atomic<int32_t> g_paused{0};
std::atomic<int32_t> g_stopall{0};
int32_t g_skip = 0;
int32_t g_jump = 0;
int32_t g_request = 0;
// Zero is a valid list index, so -1 has to mean none.
int32_t g_retrysong = -1;
int32_t g_cursong = -1;
int32_t g_keeploaded = 0;
int32_t g_quitafter = 0;
int32_t g_directback = 0;
int32_t g_directfwd = 0;
int32_t g_seekbusy = 0;

std::atomic<int32_t> g_markaon{0};
std::atomic<int32_t> g_marka{0};
std::atomic<int32_t> g_markbon{0};
std::atomic<int32_t> g_markb{100};
std::atomic<int32_t> g_abloop{0};

int32_t g_nloaded = 0;
int32_t g_curloaded = 0;
int32_t l_songsindex[kMaxLoaded] = {-1};
char g_loadedpaths[kMaxLoaded][kPathCapacity];
char g_loadednames[kMaxLoaded][kPathCapacity];
// One extra entry: with 128 songs loaded, entry 128 marks the last song's end.
unsigned char* g_songmemptr[kMaxLoaded + 1];

int32_t g_nsongs = 0;
std::vector<uint16_t> l_songrec;
int32_t g_nplayed = 0;
char g_songlistpath[kPathCapacity];
