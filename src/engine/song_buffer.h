// The song buffer manager: makes the next group of songs of the current list ready to
// play, by the buffer mode:
//   0 memory Buffer: each song file is read whole into the song memory, one block for
//     the group, songs one after another without gaps; the play thread reads them
//     through memory files (a song larger than the whole memory from its own file);
//   1 virtual disk: each song file is copied into this instance's temporary folder on
//     the virtual disk folder, as many as fit the buffer size (a song larger than it is
//     not copied; the play thread reads the list's own path anyway);
//   2 Direct: one song per group, played from its own file.
// The result is the loaded group of player_state.h.
//
// Everything here runs on the GUI thread while no song plays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr int kBufferMemory = 0;
inline constexpr int kBufferVirtualDisk = 1;
inline constexpr int kBufferDirect = 2;

inline constexpr int kDoesNotFit = -34;  // FileToMem / FileToVDisk: not enough room
inline constexpr int64_t kMegabyte = 1048576;
inline constexpr int64_t kSongMemReserve = 4194304;        // left to the system
inline constexpr int64_t kSongMemMax = 2047 * kMegabyte;   // largest song memory

// The box at the end of a list whose every song is marked played.
inline constexpr char kAllPlayedWarning[] =
    "All songs in the list have played\n\nTo play the list again, either :\n\n- Zero List "
    "from the Tools menu, or\n\n- Set the LoopList checkbox.";

// Takes the song memory: the available physical memory less 4 MB, at most 2047 MB and
// at most the buffer size setting. 0, or 1 after "GetSongMem got %lld, cannot leave %lld"
// or "GetSongMem SVMALLOC failed for %lld bytes".
int GetSongMem();
// Frees the song memory and forgets its pointers (g_songmemptr).
void FreeSongMem();
// Size in bytes of the song memory now taken (0 without).
int64_t SongMemSize();
// The buffer size setting (MB) at the last fill or memory take, 0 before any.
int32_t SongMemTakenForMb();

// Fills the loaded group for buffer mode mode. 0, or 1 after a failure: failures inside
// the fill (also "nothing left to play", which warns) stop the session: g_stopall = 1,
// g_playing = 0, g_keeploaded = 0. A song that cannot be read is skipped ("FillSongBuffer
// FileToMem failed '%s', song skipped", FileToVDisk likewise) and the fill goes on; when
// no song could be read it warns "No song of the list could be read.". Lines not
// playable are logged up to kListedNotPlayable, then counted in "FillSongBuffer %d more
// lines not playable or not found".
// A song larger than the whole song memory (virtual disk) joins the group without taking
// room and plays from its own file (memory mode: g_loadedfromfile, an empty span);
// logged "FillSongBuffer '%s' (%lld bytes) is larger than the song memory (virtual disk)
// (%lld bytes), played from its file" up to kListedNotPlayable, then counted in
// "FillSongBuffer %d more songs larger than the song memory (virtual disk), played from
// their files". A song that only does not fit the room left ends the group; in memory
// mode it comes first in the next one (g_retrysong).
int FillSongBuffer(int mode);

// Reads the whole file path into dest, which has room bytes. 0 with *size = the file's
// size; kDoesNotFit with *size = the file's size when it is larger than room; 1 after a
// logged failure. Sizes are 64-bit.
int FileToMem(const char* path, unsigned char* dest, int64_t room, int64_t* size);
// Copies the song file path into the virtual disk's temporary folder under name (a
// buffer of namesize bytes), which is made unique there first: "name", "name1",
// "name2", ... *size gets the file's size. 0, kDoesNotFit, or 1 after a failure.
int FileToVDisk(const char* path, char* name, std::size_t namesize, int64_t room,
                int64_t* size);

// The virtual disk check: 0 when the virtual disk folder of the settings exists (the
// temporary folder path is then computed), else 1.
int VDiskCheck();
// This instance's temporary folder on the virtual disk, "<folder>/svvdisktmp<N>", as
// computed by the last successful VDiskCheck ("" before).
const std::string& VDiskTempFolder();
// "Set Virtual Disk...": asks for a folder ("Select a folder on a virtual disk") and
// stores it in the settings. 0; 1 when cancelled or the folder does not fit the setting
// (warned), the old folder kept.
int OnMenuSetVirtualDisk();
