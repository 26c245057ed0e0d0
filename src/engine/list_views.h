// The List window's four views of the player: player info, the song list, the loaded
// songs and the information of one song. The rows are written through the list
// functions of the widget-access layer; nothing here runs, or writes anything, while
// the List window does not exist. GUI thread.
//
// The view lives in g_sets.listflags (settings_record.h): one of kListView* in bits 1
// to 4, and the three kListShow* bits that choose how song-list rows are written.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

inline constexpr int32_t kListWindowShown = 1;
inline constexpr int32_t kListViewPlayerInfo = 2;
inline constexpr int32_t kListViewSongList = 4;
inline constexpr int32_t kListViewLoaded = 8;
inline constexpr int32_t kListViewSongInfo = 16;
inline constexpr int32_t kListViewBits = 30;
inline constexpr int32_t kListShowIndex = 32;
inline constexpr int32_t kListShowDir = 64;
inline constexpr int32_t kListShowPath = 128;

// 1 while the user has moved the List window's selection (ScrollUp, ScrollDown): the
// current song is then not selected again until the next song starts.
extern int32_t g_listscrolled;

// The view of listflags now (kListView*, player info when none is set), and its column
// slot in g_sets.listcolumns (0 player info, 1 song list, 2 loaded songs, 3 song info).
int32_t CurrentListView();
int ListViewColumn(int32_t view);

// Calls fn(path, n) for each playable song of the current list file, n counted from 1,
// until fn returns false. False when the file cannot be opened (logged as "<failure>
// svfopen failed on '<list>'").
bool ForEachListSong(const char* failure, const std::function<bool(const char*, int)>& fn);

// Fills the list for the view in listflags, sets the loaded-songs button's label and
// lets the window put back the column width of the view.
void ShowView();
// The four views. Each sets the window title "<g_title> <view title>", clears the rows
// and sets the column header first.
// Player info: the list, its songs and plays, the song playing ("Playing : " and its
// PlayingSongText, while a song plays), the buffer and the CD drives.
void ShowPlayerInfo();
// 0, or 2 when the list file cannot be opened (logged; the rows so far stay).
int ShowSongList();
void ShowSongsLoaded();
// Shows the song clicked last (then forgotten), else the current loaded song.
void ShowSongInfo();
// Clears the scrolled flag and selects the current song's row (song-list and
// loaded-songs views), scrolled into view.
void SelectCurrentSong();
// After the song title was shown: the player-info and song-info views are filled
// again; the song-list and loaded-songs views select the current song unless the user
// has scrolled. Nothing while the List window is hidden.
void ShowViewAfterSong();

// A selection in the list, row counted from 1 (0 or less: the selected row). The
// selections the program made itself are swallowed here; a user's selection in the
// song-list or loaded-songs view is remembered for the next song-info view.
void OnListWindowSingleClick(int row);
// The song remembered by the last click ("" none), and forgetting it.
const std::string& ListClickedSong();
void ForgetListClick();

// The view buttons and their commands: switch to view (kListView*) and fill it. Nothing
// without the List window or while another switch is still filling.
void SwitchListView(int32_t view);
// The three checks: the song-list rows with their index, their folder and file name, or
// their whole path (folder and path exclude each other); the song-list view is redrawn.
void SetListShowIndex(int on);
void SetListShowDir(int on);
void SetListShowPath(int on);
// After the List window was made: its checks from listflags, and the view filled.
void FillListWindow();
