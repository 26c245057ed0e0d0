/*
 * Fills the List window's one list control with one of four views, chosen by bits in
 * g_sets.listflags. SwitchListView stores the view's bit, and ShowView reads it back and calls the
 * matching fill function. The song list and the loaded songs are handed to the table functions of
 * engine/library_view.h when columns are on and there are songs to show; otherwise they are
 * written as plain text rows. A click leaves a song's path in g_clickedsong, which ShowSongInfo
 * uses up. The plain song rows are numbered by ForEachListSong, so a clicked row can be found
 * again by the same count.
 */
#include "engine/list_views.h"

#include <cerrno>
#include <cstdio>

#include "cd/cd_drives.h"
#include "cd/cd_tracks.h"
#include "platform/app_paths.h"
#include "engine/controls_busy.h"
#include "engine/library_view.h"
#include "engine/displays.h"
#include "core/player_state.h"
#include "engine/song_buffer.h"
#include "core/text_format.h"
#include "engine/transport_settings.h"
#include "platform/file_utils.h"
#include "platform/log.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "settings/settings_record.h"
#include "songlist/list_file.h"
#include "songlist/song_info.h"

int32_t g_listscrolled = 0;

namespace {

std::string g_clickedsong;     // the song of the last click, until a song-info view
bool g_switching = false;      // a view switch is filling the list

constexpr int kShowChecks[] = {ID_SHOWINDEX, ID_SHOWDIR, ID_SHOWPATH};

void Row(const std::string& text) { ListAppend(WINDOWLIST, ID_LISTCTRL, text.c_str()); }

// The three checks of the one-column song list, shown only where they mean something.
void ShowChecks(bool checks) {
  for (int id : kShowChecks) {
    if (checks)
      CheckBoxShow(WINDOWLIST, id);
    else
      CheckBoxHide(WINDOWLIST, id);
  }
}

// The common start of every one-column view: title, no rows, the header, the checks.
void BeginView(const char* title, const char* header, bool checks) {
  WindowSetTitle(WINDOWLIST, StrFormat("%s %s", g_title.c_str(), title).c_str());
  // The table goes first, so that the clearing and the header for column 0 below meet a one-column
  // list.
  LibraryTableGone();
  ListClear(WINDOWLIST, ID_LISTCTRL);
  ListSetHeader(WINDOWLIST, ID_LISTCTRL, 0, header);
  ShowChecks(checks);
}

void SetView(int32_t view) {
  // Only the view bits are replaced; the window-shown and row-format bits survive. With listflags
  // 37 (1 + 4 + 32) and view 8, 37 & ~30 is 33, and 33 | 8 is 41.
  svSetStore(g_sets.listflags, (svSetLoad(g_sets.listflags) & ~kListViewBits) | view);
}

bool ListHasSongs() { return !l_songrec.empty() && g_nsongs > 0; }

// The file name of path, or path itself when it has none.
std::string NameOf(const char* path) {
  char name[kPathCapacity];
  if (FilenameFromPathname(path, name, sizeof name) != 0) return path;
  return name;
}

// The song-list row of a song at path, the n-th song of the list (from 1).
std::string SongRow(const char* path, int n, int32_t flags) {
  // Song 7 gets the prefix "00007 ", six characters, the width OnListWindowSingleClick cuts off
  // again.
  std::string row = (flags & kListShowIndex) != 0 ? StrFormat("%05d ", n) : std::string();
  if ((flags & kListShowDir) != 0) {
    // From the character after the second-to-last separator: folder and file name.
    const std::string p = path;
    // With / as separator, "/music/abba/one.mp3" has last = 11 and before = 6, so the row reads
    // "abba/one.mp3". With fewer than two separators the whole path is written. The test for last
    // == 0 keeps last - 1 from wrapping round to npos, which would find the same separator a
    // second time.
    const std::size_t last = p.rfind(kPathSep);
    const std::size_t before = last == std::string::npos || last == 0
                                   ? std::string::npos
                                   : p.rfind(kPathSep, last - 1);
    row += before == std::string::npos ? p : p.substr(before + 1);
  } else if ((flags & kListShowPath) != 0) {
    row += path;
  } else {
    row += NameOf(path);
  }
  return row;
}

// The current loaded song's index, or -1 when none is loaded.
int CurrentLoaded() {
  if (g_nloaded <= 0) return -1;
  // An index outside the group falls back to the first loaded song, so callers may use any result
  // that is not -1 as an index into the loaded arrays.
  return g_curloaded >= 0 && g_curloaded < g_nloaded ? g_curloaded : 0;
}

// True only for a song held in the song memory; the other buffer modes give false at once.
// StrEqualNoCase returns 0 for equal names, and the first match in the group decides.
bool IsLoadedInMemory(const char* path) {
  if (g_sets.buffermode != kBufferMemory || SongMemSize() <= 0) return false;
  // A song larger than the song memory is in the group but played from its file.
  for (int i = 0; i < g_nloaded; ++i)
    if (StrEqualNoCase(g_loadedpaths[i], path) == 0) return !g_loadedfromfile[i];
  return false;
}

}  // namespace

// The number n counts only lines that pass the filter: for a comment, song A, an unplayable line
// and song B, B gets n = 2. Playability is tested anew on each call, so a number holds only as
// long as the same files stay playable. The result is true even when fn ended the walk early;
// false means only that the file did not open.
bool ForEachListSong(const char* failure, const std::function<bool(const char*, int)>& fn) {
  StdioFile list(svfopen(g_songlistpath, "r"));
  if (!list) {
    svLog("%s svfopen failed on '%s'", failure, g_songlistpath);
    return false;
  }
  char line[kPathCapacity];
  int n = 0;
  while (svfgets(line, sizeof line, list.get()) != nullptr) {
    if (IsCommentLine(line) || !FileIsPlayableNow(line)) continue;
    if (!fn(static_cast<const char*>(line), ++n)) break;
  }
  return true;
}

int32_t CurrentListView() {
  const int32_t view = svSetLoad(g_sets.listflags) & kListViewBits;
  // The bits must match one view exactly: two view bits set together, such as 4 + 8 = 12, match
  // none and give player info.
  for (int32_t v : {kListViewPlayerInfo, kListViewSongList, kListViewLoaded, kListViewSongInfo})
    if (view == v) return v;
  return kListViewPlayerInfo;
}

int ListViewColumn(int32_t view) {
  switch (view) {
    case kListViewSongList:
      return 1;
    case kListViewLoaded:
      return 2;
    case kListViewSongInfo:
      return 3;
    default:
      return 0;
  }
}

void ShowView() {
  if (!WindowExists(WINDOWLIST)) return;
  switch (CurrentListView()) {
    case kListViewSongList:
      ShowSongList();
      break;
    case kListViewLoaded:
      ShowSongsLoaded();
      break;
    case kListViewSongInfo:
      ShowSongInfo();
      break;
    default:
      ShowPlayerInfo();
      break;
  }
  // After the fill, since the button and the column width belong to the view just drawn.
  ShowLoadedButton();
  ListWindowRefresh(0);
}

void ShowPlayerInfo() {
  if (!WindowExists(WINDOWLIST)) return;
  BeginView("Player Info", "Info", false);
  // Three different failures get their own row: no path at all, a path without a file name, and a
  // list in which no song was found.
  if (g_songlistpath[0] == '\0') {
    Row("No songlist");
  } else {
    char name[kPathCapacity];
    if (FilenameFromPathname(g_songlistpath, name, sizeof name) != 0)
      Row(StrFormat("Missing songlist '%s'", g_songlistpath));
    else if (ListHasSongs())
      Row(StrFormat("'%s'", g_songlistpath));
    else
      Row(StrFormat("Bad or empty '%s' : %d songs", name, g_nsongs));
  }
  Row("");
  Row(StrFormat("%d songs, %d plays", g_nsongs, g_nplayed));
  // The song playing, named as the title names it.
  if (g_playing.load() != 0 && g_playstate == kPlayPlaying) Row("Playing : " + PlayingSongText());
  Row("");
  if (g_sets.buffermode == kBufferMemory)
    Row(StrFormat("Current buffer = %.2f Mb", static_cast<double>(SongMemSize()) / 1048576.0));
  else if (g_sets.buffermode == kBufferVirtualDisk)
    Row(StrFormat("Virtual Disk : '%s'", g_sets.vdiskfolder));
  else
    Row("Direct from disk (no buffer)");
  Row("");
  // Drives are counted from 1 in g_cddrives, and slots without a letter or not present are passed
  // over.
  for (int d = 1; d <= kMaxCdDrives; ++d) {
    const CdDrive& drive = g_cddrives[d];
    if (drive.letter == 0 || drive.present == 0) continue;
    Row(StrFormat("CDRom '%c:' : ready=%d active=%d tracks=%d", static_cast<char>(drive.letter),
                  drive.hasaudio != 0 ? 1 : 0, drive.active != 0 ? 1 : 0,
                  CdaDriveTrackCount(d)));
  }
  Row("");
}

int ShowSongList() {
  if (!WindowExists(WINDOWLIST)) return 0;
  char name[kPathCapacity];
  // The table is used only when there are songs to put in it. In the other cases the one-column
  // code below runs, even with columns on, because it writes the rows that tell what is missing.
  if (g_songlistpath[0] != '\0' && FilenameFromPathname(g_songlistpath, name, sizeof name) == 0 &&
      ListHasSongs() && LibraryColumnsOn()) {
    // BeginView is not called on this way, so the checks, which mean nothing for a table, are
    // hidden here.
    ShowChecks(false);
    if (!ShowLibrarySongList()) return 2;
    if (g_playing.load() != 0) SelectCurrentSong();
    return 0;
  }
  const int32_t flags = svSetLoad(g_sets.listflags);
  // The folder form wins over the path form, in the same order as in SongRow, so header and rows
  // agree.
  const char* header = (flags & kListShowDir) != 0    ? "Dir / File name"
                       : (flags & kListShowPath) != 0 ? "File path"
                                                      : "File name";
  const std::string title = (flags & kListShowIndex) != 0 ? std::string("Index  ") + header : header;
  BeginView("Song List", title.c_str(), true);
  if (g_songlistpath[0] == '\0') {
    Row("(No songlist)");
    return 0;
  }
  if (FilenameFromPathname(g_songlistpath, name, sizeof name) != 0) {
    Row(StrFormat("(Missing songlist '%s')", g_songlistpath));
    return 0;
  }
  if (!ListHasSongs()) {
    Row(StrFormat("Bad or empty songlist '%s' : %d songs", g_songlistpath, g_nsongs));
    return 0;
  }
  // A Stop pressed while the rows are written ends the filling early. A stop request
  // already raised is left standing: the player still has to see it.
  const bool stopping = g_stopall.load() != 0;
  const bool opened = ForEachListSong("ShowSongList", [&](const char* path, int n) {
    Row(SongRow(path, n, flags));
    return stopping || g_stopall.load() == 0;
  });
  if (!opened) return 2;
  if (g_playing.load() != 0) SelectCurrentSong();
  return 0;
}

void ShowSongsLoaded() {
  if (!WindowExists(WINDOWLIST)) return;
  if (g_nloaded > 0 && LibraryColumnsOn()) {
    ShowChecks(false);
    ShowLibraryLoaded();
    return;
  }
  BeginView("Songs Loaded", "Songs loaded", false);
  if (g_nloaded <= 0) {
    Row("(No songs loaded)");
    return;
  }
  // In direct mode the view ends here with its header and no rows.
  if (g_sets.buffermode == kBufferDirect) return;
  for (int i = 0; i < g_nloaded && i < kMaxLoaded; ++i) Row(g_loadednames[i]);
  // Cannot be -1 here, as an empty group has returned above.
  const int current = CurrentLoaded();
  ListSelect(WINDOWLIST, ID_LISTCTRL, current);
  ListEnsureVisible(WINDOWLIST, ID_LISTCTRL, current);
}

void ShowSongInfo() {
  if (!WindowExists(WINDOWLIST)) return;
  BeginView("Song Info", "Song info", false);
  std::string song;
  const bool clicked = !g_clickedsong.empty();
  if (clicked) {
    // The swap takes the path and empties g_clickedsong in one step, so the next fill shows the
    // current loaded song unless the user clicks again.
    song.swap(g_clickedsong);
  } else if (CurrentLoaded() >= 0) {
    song = g_loadedpaths[CurrentLoaded()];
  } else {
    song = "(No songs loaded)";
  }
  // Stores the view here too, so that listflags agrees with the rows when this is called without
  // SwitchListView.
  SetView(kListViewSongInfo);
  Row(NameOf(song.c_str()));
  // Without a click and without a loaded song, the row above was only the message, and there is no
  // file to describe.
  if (!clicked && CurrentLoaded() < 0) return;
  const bool cd = IsAudioCd(song.c_str()) != 0;
  const bool loaded = !cd && IsLoadedInMemory(song.c_str());
  Row(cd ? "(on CD)" : loaded ? "(loaded)" : "(on disk)");
  DumpSongInfo(song.c_str(), nullptr, loaded ? 0 : 1);
}

void SelectCurrentSong() {
  // Cleared before the window is looked at, so the flag falls even when there is no List window.
  g_listscrolled = 0;
  if (!WindowExists(WINDOWLIST)) return;
  const int current = CurrentLoaded();
  if (current < 0) return;
  // The row is found in two steps. First comes the song's index: its place in the group for the
  // loaded view, its place in the list for the song-list view, and -1 for the other views.
  // LibraryRowOfIndex then turns that into the row shown, which differs once a table is sorted,
  // and is -1 when the search hides the song; nothing is selected then.
  int row = -1;
  if (CurrentListView() == kListViewLoaded)
    row = current;
  else if (CurrentListView() == kListViewSongList)
    row = l_songsindex[current];
  if (row >= 0) row = LibraryRowOfIndex(row);
  if (row < 0) return;
  ListSelect(WINDOWLIST, ID_LISTCTRL, row);
  ListEnsureVisible(WINDOWLIST, ID_LISTCTRL, row);
}

void ShowViewAfterSong() {
  if (WindowIsShown(WINDOWLIST) == 0) return;
  const int32_t view = CurrentListView();
  if (view == kListViewPlayerInfo || view == kListViewSongInfo)
    ShowView();
  else if (g_listscrolled == 0)
    SelectCurrentSong();
}

void OnListWindowSingleClick(int row) {
  // Asked before anything else, so that a selection made by the program is used up here and not
  // remembered as the user's click.
  if (ListTakeProgramSelection()) return;
  if (!WindowExists(WINDOWLIST)) return;
  // Rows arrive counted from 1 and are used from 0: row 3 gives c = 2. For 0 or less the list is
  // asked for its selected row, and a negative answer means there is none.
  const int c = row > 0 ? row - 1 : ListGetRowSelected(WINDOWLIST, ID_LISTCTRL);
  if (c < 0) return;
  // A table may be sorted or filtered, so counting lines of the list file would give the wrong
  // song; the table itself is asked for the path.
  if (LibraryShownRows() >= 0) {
    g_clickedsong = LibraryPathOfRow(c);
    return;
  }
  const int32_t view = CurrentListView();
  if (view == kListViewSongList) {
    const int32_t flags = svSetLoad(g_sets.listflags);
    // The row text already holds the whole path, so the list file need not be read. This rests on
    // SetListShowDir and SetListShowPath clearing each other's bit, because SongRow would write
    // the folder form if both were set.
    if ((flags & kListShowPath) != 0) {
      char text[kListTextMax + 1] = {};
      ListGetText(WINDOWLIST, ID_LISTCTRL, c, text);
      const std::size_t skip = (flags & kListShowIndex) != 0 ? 6 : 0;
      // With the index shown, "00012 /m/a.mp3" is cut at 6 to "/m/a.mp3"; a text no longer than
      // the prefix gives no song.
      g_clickedsong = std::string(text).size() > skip ? std::string(text + skip) : std::string();
      return;
    }
    // Emptied first, so that a list that cannot be opened, or has fewer songs than the row, leaves
    // no song from an earlier click.
    g_clickedsong.clear();
    ForEachListSong("OnListWindowSingleClick", [&](const char* path, int n) {
      // Row c, from 0, shows song c + 1: for c = 2 the walk passes two songs, takes the third and
      // stops by returning false.
      if (n != c + 1) return true;
      g_clickedsong = path;
      return false;
    });
  } else if (view == kListViewLoaded && g_nloaded > 0 && c < g_nloaded) {
    g_clickedsong = g_loadedpaths[c];
  }
}

const std::string& ListClickedSong() { return g_clickedsong; }
void ForgetListClick() { g_clickedsong.clear(); }

void SwitchListView(int32_t view) {
  if (!WindowExists(WINDOWLIST) || g_switching) return;
  int button = ID_VIEWPLAYERINFO;
  if (view == kListViewSongList)
    button = ID_VIEWSONGLIST;
  else if (view == kListViewLoaded)
    button = ID_VIEWLOADED;
  else if (view == kListViewSongInfo)
    button = ID_VIEWSONGINFO;
  else
    view = kListViewPlayerInfo;
  // Raised until the end of the function: a view command that comes in while the rows are written
  // returns at the top instead of starting a second fill inside the first.
  g_switching = true;
  PushButtonDisable(WINDOWLIST, button);
  // The song list is filled without ControlsBusy, because ShowSongList watches for a Stop pressed
  // while it writes its rows.
  const bool busy = view != kListViewSongList;
  if (busy) ControlsBusy();
  // Not while a session runs or is still stopping: its track's thread may read the disc.
  if (view == kListViewPlayerInfo && !PlaySessionRuns()) CdaInitCDRom();
  // Must come before ShowView, which takes the view from listflags and not from a parameter.
  SetView(view);
  ShowView();
  if (busy) ControlsIdle();
  PushButtonEnable(WINDOWLIST, button);
  ShowLoadedButton();  // stays disabled in Direct mode
  g_switching = false;
}

namespace {

// Sets bits, then clears bits, in one store. Turning on the folder form with flags 132 (4 + 128)
// gives 132 | 64 = 196 and 196 & ~128 = 68, so the path bit goes as the folder bit comes.
// clearedcheck names the check to untick to match, 0 for none. The rows are redrawn only when the
// song list is the view shown; otherwise the new bits wait for its next fill.
void SetShowBits(int32_t set, int32_t clear, int clearedcheck) {
  int32_t flags = svSetLoad(g_sets.listflags);
  flags = (flags | set) & ~clear;
  svSetStore(g_sets.listflags, flags);
  if (clearedcheck != 0) CheckBoxSetValue(WINDOWLIST, clearedcheck, 0);
  if (CurrentListView() == kListViewSongList) ShowView();
}

}  // namespace

void SetListShowIndex(int on) {
  if (on != 0)
    SetShowBits(kListShowIndex, 0, 0);
  else
    SetShowBits(0, kListShowIndex, 0);
}

void SetListShowDir(int on) {
  if (on != 0)
    SetShowBits(kListShowDir, kListShowPath, ID_SHOWPATH);
  else
    SetShowBits(0, kListShowDir, 0);
}

void SetListShowPath(int on) {
  if (on != 0)
    SetShowBits(kListShowPath, kListShowDir, ID_SHOWDIR);
  else
    SetShowBits(0, kListShowPath, 0);
}

void FillListWindow() {
  if (!WindowExists(WINDOWLIST)) return;
  const int32_t flags = svSetLoad(g_sets.listflags);
  // The checks are set from the stored bits before ShowView draws, so that they agree with the
  // rows from the start.
  CheckBoxSetValue(WINDOWLIST, ID_SHOWINDEX, (flags & kListShowIndex) != 0);
  CheckBoxSetValue(WINDOWLIST, ID_SHOWDIR, (flags & kListShowDir) != 0);
  CheckBoxSetValue(WINDOWLIST, ID_SHOWPATH, (flags & kListShowPath) != 0);
  FillLibraryControls();
  ShowView();
}
