// The player's shared records: the song record g_state, the player flags and
// requests, the A-B marks, the loaded group and the song-list state.
//
// Threads: the GUI thread runs the state machine and all commands; one play thread at a
// time decodes and runs the output stage. Words both touch while a song plays are
// std::atomic; the rest is GUI-thread only, or written before the play thread starts
// and read by it afterwards (thread creation orders those writes).
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "core/decode_session.h"
#include "platform/paths_limits.h"

// Player states of g_playstate.
inline constexpr int32_t kPlayStopped = 0;   // stopped; the play timer is not running
inline constexpr int32_t kPlayStarting = 1;  // list and buffer (re)prepared on the next step
inline constexpr int32_t kPlayLoadGroup = 2; // a group is to be loaded, or the group ended
inline constexpr int32_t kPlayStartSong = 3; // the current song is to be started or stopped
inline constexpr int32_t kPlayPlaying = 4;   // a song is playing
inline constexpr int32_t kPlayConverting = 5; // the list is converted to files on several
                                              // threads (engine/file_conversion.h)

inline constexpr int kMaxLoaded = 128;  // songs in a loaded group

// A song's names as its tags give them ("" where they give none; an Audio CD track's
// from its disc's CD-Text), and the picture file of its front cover ("" none;
// songlist/song_cover.h).
struct SongNames {
  std::string title;
  std::string artist;
  std::string album;
  std::string cover = {};

  bool operator==(const SongNames&) const = default;
};
// The text that names a song: "Artist - Title" from its names, "Title" when it has no
// artist, else (no title) the file name of path, or path itself when it has none.
std::string SongText(const SongNames& names, const char* path);

// The record of the song being played: the player's decode session, and the play
// thread that runs it. The same type serves as the local song record of the song
// information dump.
struct PlayerState : DecodeSession {
  PlayerState();  // the session plays by the player's marks g_marks
  void (*threadentry)(DecodeSession&) = nullptr;  // the play thread's function; engine
  std::thread* thread = nullptr;    // the play thread (the process-wide thread object)
  int32_t normalpriority = 0; // priority used when High Priority is off (always 0)
  int32_t highpriority = 0;   // priority class of the song type (1 above normal, 2 highest)
  // The song's names, read once as it starts (LaunchPlayThread). GUI thread only; the
  // play thread never reads them.
  SongNames names;
};

// SongText of the song being played (g_state). GUI thread.
std::string PlayingSongText();

extern PlayerState g_state;

// Player state machine and flags.
extern int32_t g_playstate;           // kPlay*; GUI thread
extern std::atomic<int32_t> g_playing;  // 1 from leaving state 0 until returning to it
extern std::atomic<int32_t> g_paused;   // 1 while paused (the output stage waits)
extern std::atomic<int32_t> g_stopall;  // stop request: stop at the next step; set by Stop,
                                        // the log limits (any thread), failed fills,
                                        // Single Play; cleared when the player starts
// A play session runs, or one is still stopping after Stop: until the player is back in
// state 0, a song's thread may still run (read its file or the disc), so the list, the
// drives and the buffers stay as they are. GUI thread.
inline bool PlaySessionRuns() { return g_playing.load() != 0 || g_playstate != kPlayStopped; }
extern int32_t g_skip;          // 1: stop the current song now and go on
extern int32_t g_jump;          // 0, or 1 + loaded-group index of the song to start next
extern int32_t g_request;       // 0 none; 1 a new list was chosen; n >= 2: list index n-2
extern int32_t g_retrysong;     // -1, or the list index of a song that did not fit
extern int32_t g_cursong;       // list index of the song started last (-1 before any)
extern int32_t g_keeploaded;    // 1: keep the loaded group when the player starts
extern int32_t g_quitafter;     // 1: run the shutdown once the player has stopped, or once
                                // Make Catalog has ended
extern int32_t g_directback;    // Direct mode: Previous was pressed (read by the next fill)
extern int32_t g_directfwd;     // Direct mode: Next was pressed (read by the next fill)
extern int32_t g_seekbusy;      // 1 from a seek request until the engine clears it

// The A-B marks of the player, positions in ms: g_marks, and each word by its own name.
// The GUI thread sets them; a song's decode reads them through its session.
extern AbMarks g_marks;
extern std::atomic<int32_t>& g_markaon;  // start mark on
extern std::atomic<int32_t>& g_marka;    // start mark
extern std::atomic<int32_t>& g_markbon;  // end mark fixed by the user
extern std::atomic<int32_t>& g_markb;    // end mark (100 at start; the song's duration
                                         // while the end mark is off)
extern std::atomic<int32_t>& g_abloop;   // 1: at the end mark go back to the start mark

// The loaded group: songs ready to play.
extern int32_t g_nloaded;               // number of loaded songs, 0..128
extern int32_t g_curloaded;             // index of the current song in the group
extern int32_t l_songsindex[kMaxLoaded];  // list index of each loaded song; -1 free
extern char g_loadedpaths[kMaxLoaded][kPathCapacity];  // path of each, as in the list
extern char g_loadednames[kMaxLoaded][kPathCapacity];  // file name (or virtual-disk copy)
extern unsigned char* g_songmemptr[kMaxLoaded + 1];  // memory mode: song i spans
                                                     // [g_songmemptr[i], g_songmemptr[i+1])
// Memory mode: true for a song larger than the whole song memory, which is played from
// its own file (its span above is empty).
extern bool g_loadedfromfile[kMaxLoaded];
// The bytes of the first loaded song named path (byte comparison with g_loadedpaths),
// or null bytes when none is. GUI thread, or a thread the loaded group stays put for.
std::span<const unsigned char> LoadedSongBytes(const char* path);
// True when the first loaded song named path is played from its own file
// (g_loadedfromfile); false when none is named so. Same threads as LoadedSongBytes.
bool LoadedSongFromFile(const char* path);

// The current song list.
extern int32_t g_nsongs;                // number of playable songs in the list
extern std::vector<uint16_t> l_songrec; // play marks, one per playable song; != 0 played
extern int32_t g_nplayed;               // number of songs whose mark is not 0
extern char g_songlistpath[kPathCapacity];  // path of the current song list ("" none)
