#include "engine/library_view.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>

#include "cd/cd_drives.h"
#include "cd/cd_tracks.h"
#include "core/player_state.h"
#include "core/text_format.h"
#include "decoders/cda_tags.h"
#include "engine/list_views.h"
#include "engine/song_buffer.h"
#include "engine/song_tags.h"
#include "engine/transport.h"
#include "engine/transport_windows.h"
#include "platform/app_paths.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "settings/settings_files.h"
#include "settings/settings_record.h"
#include "songlist/list_file.h"
#include "songlist/song_columns.h"
#include "songlist/song_table.h"

namespace {

// A fill's progress reaches the title at most this often.
constexpr int64_t kProgressMs = 250;

struct Stamp {
  int64_t size = 0, mtime = 0;
};

struct LibraryState {
  SongTable songs;            // the Song List view's rows
  std::string songsof;        // the list they are the songs of ("" none yet)
  int songscount = -1;        // its g_nsongs then
  std::vector<Stamp> stamps;  // each song's file stamp when the rows were made
  std::vector<int> pending;   // rows without tags when the fill started
  std::size_t cursor = 0;     // pending before it were looked up during the fill
  std::vector<int> retry;     // of those, the ones not found yet
  unsigned fill = 0;          // the number of the fill running for the rows (0 none)
  unsigned fills = 0;         // fills started so far
  std::size_t done = 0, total = 0;  // the fill's progress
  SongTable loaded;           // the Songs Loaded view's rows
  int32_t tableview = 0;      // the view the list shows as a table (0: none)
  SongColumnSettings columns;
  std::string columnspath;    // the file they were read from
  bool columnsread = false;
  std::string search;         // the search field's text
};
LibraryState g_library;

SongColumnSettings& Columns() {
  const std::string path = SongColumnsPath(g_settingspath);
  if (!g_library.columnsread || path != g_library.columnspath) {
    g_library.columns = SongColumnSettings{};
    if (!path.empty()) LoadSongColumns(path, &g_library.columns);
    g_library.columnspath = path;
    g_library.columnsread = true;
  }
  return g_library.columns;
}

void SaveColumns() {
  if (!g_library.columnspath.empty()) SaveSongColumns(g_library.columnspath, g_library.columns);
}

// The table the list shows now, or null.
SongTable* ShownTable() {
  if (g_library.tableview == 0 || !WindowExists(WINDOWLIST) ||
      CurrentListView() != g_library.tableview)
    return nullptr;
  return g_library.tableview == kListViewSongList ? &g_library.songs : &g_library.loaded;
}

std::string SongListTitle() {
  std::string title = StrFormat("%s Song List", g_title.c_str());
  if (g_library.fill != 0)
    title += StrFormat(" (reading tags %zu of %zu)", g_library.done, g_library.total);
  return title;
}

// The entry of the song at path from the cache, or a CD track's from its disc.
bool EntryOf(const std::string& path, Stamp* stamp, TagEntry* entry) {
  if (const int drive = IsAudioCd(path.c_str()); drive != 0) {
    // The disc's CD-Text and TOC as the last scan of the drives read them.
    SongMetadata meta = CdaSongMetadata(path.c_str());
    *entry = TagEntry{};
    entry->title = std::move(meta.title);
    entry->artist = std::move(meta.artist);
    entry->album = std::move(meta.album);
    const int track = CdTrackNumberOf(path.c_str());
    entry->track = static_cast<unsigned>(std::max(track, 0));
    entry->lengthms = std::max<int64_t>(CdaDriveTrackMs(drive, track), 0);
    entry->format = "cda";
    return true;
  }
  const CachedSongTags cached = LookupSongTags(path.c_str());
  if (!cached.stamped) return false;
  *stamp = Stamp{cached.size, cached.mtime};
  if (cached.fresh) *entry = cached.entry;
  return cached.fresh;
}

void ShowSortMark(const SongTable& table) {
  const std::vector<int>& shown = Columns().shown;
  const auto at = std::find(shown.begin(), shown.end(), table.SortKind());
  const int column = table.SortKind() < 0 || at == shown.end()
                         ? -1
                         : static_cast<int>(at - shown.begin());
  ListSetSortMark(WINDOWLIST, ID_LISTCTRL, column, table.Ascending());
}

// The table's columns and rows into the list.
void PutTable(const SongTable& table) {
  const SongColumnSettings& c = Columns();
  std::vector<ListColumnSpec> specs;
  for (int kind : c.shown) {
    const SongColumnKind& k = SongColumnKindOf(kind);
    specs.push_back({k.title, c.widths[static_cast<std::size_t>(kind)], k.right});
  }
  const int32_t view = g_library.tableview;
  ListSetTable(WINDOWLIST, ID_LISTCTRL, specs, table.Shown(),
               [view, kinds = c.shown](int row, int column) -> std::string {
                 if (g_library.tableview != view || column < 0 ||
                     column >= static_cast<int>(kinds.size()))
                   return {};
                 const SongTable& t =
                     view == kListViewSongList ? g_library.songs : g_library.loaded;
                 return t.Cell(row, kinds[static_cast<std::size_t>(column)]);
               });
  ShowSortMark(table);
}

void SelectShown(int row) {
  if (row < 0) return;
  ListSelect(WINDOWLIST, ID_LISTCTRL, row);
  ListEnsureVisible(WINDOWLIST, ID_LISTCTRL, row);
}

// Runs change on the table shown, then draws it again with the same song selected.
template <typename Fn>
void Reshape(SongTable& table, Fn change) {
  const int selected = table.RowOfShown(ListGetRowSelected(WINDOWLIST, ID_LISTCTRL));
  change();
  ListSetRowCount(WINDOWLIST, ID_LISTCTRL, table.Shown());
  SelectShown(table.ShownOfRow(selected));
}

void CancelSongFill() {
  if (g_library.fill == 0) return;
  g_library.fill = 0;
  SongTagCache().CancelFill();
}

// The entries the fill has stored since the last call into the rows: the pending rows
// the fill has done (it reads them in their order), or all of them at its end.
bool PullEntries(bool all) {
  LibraryState& l = g_library;
  TagCache& cache = SongTagCache();
  bool any = false;
  auto pull = [&](int row, bool stat) {
    TagEntry e;
    const std::string& path = l.songs.Path(row);
    const Stamp& s = l.stamps[static_cast<std::size_t>(row)];
    if (stat ? cache.Lookup(path, &e) : cache.Lookup(path, s.size, s.mtime, &e)) {
      l.songs.SetEntry(row, e);
      any = true;
      return true;
    }
    return false;
  };
  const std::size_t upto = all ? l.pending.size() : std::min(l.pending.size(), l.done);
  for (; l.cursor < upto; ++l.cursor)
    if (!pull(l.pending[l.cursor], false)) l.retry.push_back(l.pending[l.cursor]);
  if (all) {
    for (int row : l.retry) pull(row, true);
    l.retry.clear();
    l.pending.clear();
    l.cursor = 0;
  }
  return any;
}

// On the GUI thread: fill number fill has read done songs of total.
void OnFillProgress(unsigned fill, std::size_t done, std::size_t total) {
  LibraryState& l = g_library;
  if (fill == 0 || fill != l.fill) return;
  l.done = done;
  l.total = total;
  const bool end = done >= total;
  if (end) l.fill = 0;
  const bool any = PullEntries(end);
  SongTable* shown = ShownTable();
  if (shown != &l.songs) l.songs.Refresh();
  if (shown == &l.loaded) {
    // The loaded songs the fill has read meanwhile (a group is small: they are stat'ed).
    bool read = false;
    for (int row = 0; row < l.loaded.Rows(); ++row) {
      Stamp stamp;
      TagEntry e;
      if (!l.loaded.Known(row) && EntryOf(l.loaded.Path(row), &stamp, &e)) {
        l.loaded.SetEntry(row, e);
        read = true;
      }
    }
    if (read) Reshape(l.loaded, [] { g_library.loaded.Refresh(); });
  }
  if (shown != &l.songs) return;
  if (any) Reshape(l.songs, [] { g_library.songs.Refresh(); });
  WindowSetTitle(WINDOWLIST, SongListTitle().c_str());
}

void StartSongFill() {
  LibraryState& l = g_library;
  if (l.fill != 0 || l.pending.empty()) return;
  std::vector<std::string> paths;
  paths.reserve(l.pending.size());
  for (int row : l.pending) paths.push_back(l.songs.Path(row));
  l.fill = ++l.fills;
  l.done = 0;
  l.total = paths.size();
  l.cursor = 0;
  l.retry.clear();
  const unsigned fill = l.fill;
  auto last = std::make_shared<std::atomic<int64_t>>(0);
  SongTagCache().StartFill(std::move(paths), [fill, last](std::size_t done, std::size_t total) {
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    if (done < total && now - last->load() < kProgressMs) return;
    last->store(now);
    PostToGui([fill, done, total] { OnFillProgress(fill, done, total); });
  });
}

// The rows of the current list, made again when the list is another.
bool MakeSongRows() {
  LibraryState& l = g_library;
  if (l.songsof == g_songlistpath && l.songscount == g_nsongs) return true;
  CancelSongFill();
  std::vector<std::string> paths;
  if (!ForEachListSong("ShowSongList", [&](const char* path, int) {
        paths.emplace_back(path);
        return true;
      }))
    return false;
  const std::size_t n = paths.size();
  l.songs.Reset(std::move(paths));
  l.stamps.assign(n, Stamp{});
  l.pending.clear();
  for (std::size_t i = 0; i < n; ++i) {
    const int row = static_cast<int>(i);
    TagEntry e;
    if (EntryOf(l.songs.Path(row), &l.stamps[i], &e))
      l.songs.SetEntry(row, e);
    else
      l.pending.push_back(row);
  }
  l.songs.Refresh();
  l.songs.SetFilter(l.search);
  l.songsof = g_songlistpath;
  l.songscount = g_nsongs;
  return true;
}

int CurrentLoadedIndex() {
  if (g_nloaded <= 0) return -1;
  return g_curloaded >= 0 && g_curloaded < g_nloaded ? g_curloaded : 0;
}

}  // namespace

bool LibraryColumnsOn() { return Columns().columns; }

bool ShowLibrarySongList() {
  LibraryState& l = g_library;
  if (!MakeSongRows()) return false;
  // A fill that ended without its last word (another fill took the cache's threads):
  // what it read is taken now.
  if (l.fill != 0 && !SongTagCache().Filling()) {
    l.fill = 0;
    if (PullEntries(true)) l.songs.Refresh();
  }
  StartSongFill();
  l.tableview = kListViewSongList;
  WindowSetTitle(WINDOWLIST, SongListTitle().c_str());
  PutTable(l.songs);
  return true;
}

void ShowLibraryLoaded() {
  LibraryState& l = g_library;
  // The loaded songs are songs of the list: the list's fill reads their tags too.
  if (MakeSongRows()) StartSongFill();
  WindowSetTitle(WINDOWLIST, StrFormat("%s Songs Loaded", g_title.c_str()).c_str());
  std::vector<std::string> paths;
  std::vector<int> numbers;
  if (g_sets.buffermode != kBufferDirect) {
    for (int i = 0; i < g_nloaded && i < kMaxLoaded; ++i) {
      paths.emplace_back(g_loadedpaths[i]);
      numbers.push_back(l_songsindex[i] + 1);
    }
  }
  // The order the user chose stays while the group changes.
  const int kind = l.loaded.SortKind();
  const bool ascending = l.loaded.Ascending();
  l.loaded.Reset(std::move(paths), std::move(numbers));
  for (int row = 0; row < l.loaded.Rows(); ++row) {
    Stamp stamp;
    TagEntry e;
    if (EntryOf(l.loaded.Path(row), &stamp, &e)) l.loaded.SetEntry(row, e);
  }
  l.loaded.Refresh();
  if (kind >= 0) {
    l.loaded.SortBy(kind);
    if (!ascending) l.loaded.SortBy(kind);
  }
  l.loaded.SetFilter(l.search);
  l.tableview = kListViewLoaded;
  PutTable(l.loaded);
  if (g_sets.buffermode != kBufferDirect) SelectShown(l.loaded.ShownOfRow(CurrentLoadedIndex()));
}

void LibraryTableGone() { g_library.tableview = 0; }

int LibraryShownRows() {
  const SongTable* t = ShownTable();
  return t != nullptr ? t->Shown() : -1;
}

int LibraryIndexOfRow(int row) {
  const SongTable* t = ShownTable();
  return t != nullptr ? t->RowOfShown(row) : row;
}

int LibraryRowOfIndex(int index) {
  const SongTable* t = ShownTable();
  return t != nullptr ? t->ShownOfRow(index) : index;
}

std::string LibraryPathOfRow(int row) {
  const SongTable* t = ShownTable();
  const int index = t != nullptr ? t->RowOfShown(row) : -1;
  return index >= 0 ? t->Path(index) : std::string();
}

void LibraryListChanged() {
  CancelSongFill();
  LibraryState& l = g_library;
  l.songs.Reset({});
  l.loaded.Reset({});
  l.songsof.clear();
  l.songscount = -1;
  l.pending.clear();
  l.retry.clear();
  l.cursor = 0;
  l.stamps.clear();
  l.tableview = 0;
  if (!l.search.empty()) {
    l.search.clear();
    if (WindowExists(WINDOWLIST)) EditTextSetText(WINDOWLIST, ID_LISTSEARCH, "");
  }
}

void EndLibraryView() { CancelSongFill(); }

namespace {

// The search and the order belong to the columns view: the one-column view has neither.
void ShowColumnsControls(bool on) {
  CheckBoxSetValue(WINDOWLIST, ID_SHOWCOLUMNS, on ? 1 : 0);
  ControlShow(WINDOWLIST, ID_LISTSEARCH, on ? 1 : 0);
  ControlShow(WINDOWLIST, ID_LISTORDER, on ? 1 : 0);
}

}  // namespace

void FillLibraryControls() {
  if (!WindowExists(WINDOWLIST)) return;
  ShowColumnsControls(LibraryColumnsOn());
  EditTextSetText(WINDOWLIST, ID_LISTSEARCH, g_library.search.c_str());
}

void LibrarySearchChanged(const std::string& text) {
  g_library.search = text;
  if (SongTable* t = ShownTable()) Reshape(*t, [t, &text] { t->SetFilter(text); });
}

void LibrarySearchEnter() {
  const SongTable* t = ShownTable();
  if (t == nullptr || t->Shown() == 0) return;
  SelectShown(0);
  ListDoubleClick(0);
}

void LibrarySearchEscape() {
  g_library.search.clear();
  if (!WindowExists(WINDOWLIST)) return;
  EditTextSetText(WINDOWLIST, ID_LISTSEARCH, "");
  if (SongTable* t = ShownTable()) Reshape(*t, [t] { t->SetFilter(""); });
}

void LibraryFocusSearch() {
  if (WindowIsShown(WINDOWLIST) == 0) DoWindowList(1);
  if (!WindowExists(WINDOWLIST)) return;
  // The search is the columns view's: asked for, it brings them.
  LibrarySetColumnsView(1);
  if (CurrentListView() != kListViewSongList) SwitchListView(kListViewSongList);
  ControlSetFocus(WINDOWLIST, ID_LISTSEARCH);
}

void LibraryHeaderClick(int column) {
  SongTable* t = ShownTable();
  const std::vector<int>& shown = Columns().shown;
  if (t == nullptr || column < 0 || column >= static_cast<int>(shown.size())) return;
  const int kind = shown[static_cast<std::size_t>(column)];
  Reshape(*t, [t, kind] { t->SortBy(kind); });
  ShowSortMark(*t);
}

void LibraryListOrder() {
  SongTable* t = ShownTable();
  if (t == nullptr) return;
  Reshape(*t, [t] { t->ListOrder(); });
  ShowSortMark(*t);
}

std::vector<LibraryColumnChoice> LibraryColumnChoices() {
  const std::vector<int>& shown = Columns().shown;
  std::vector<LibraryColumnChoice> choices;
  for (int k = 0; k < kSongColumnCount; ++k)
    choices.push_back({k, SongColumnKindOf(k).title,
                       std::find(shown.begin(), shown.end(), k) != shown.end()});
  return choices;
}

void LibraryToggleColumn(int kind) {
  if (kind < 0 || kind >= kSongColumnCount) return;
  std::vector<int>& shown = Columns().shown;
  const auto at = std::find(shown.begin(), shown.end(), kind);
  if (at != shown.end()) {
    if (shown.size() == 1) return;
    shown.erase(at);
  } else {
    // In its place among the columns shown: before the first of a later kind.
    shown.insert(std::find_if(shown.begin(), shown.end(), [kind](int k) { return k > kind; }),
                 kind);
  }
  SaveColumns();
  if (const SongTable* t = ShownTable()) {
    const int selected = t->RowOfShown(ListGetRowSelected(WINDOWLIST, ID_LISTCTRL));
    PutTable(*t);
    SelectShown(t->ShownOfRow(selected));
  }
}

void LibraryColumnResized(int column, int width) {
  SongColumnSettings& c = Columns();
  if (column < 0 || column >= static_cast<int>(c.shown.size())) return;
  int& stored = c.widths[static_cast<std::size_t>(c.shown[static_cast<std::size_t>(column)])];
  width = std::clamp(width, kSongColumnMinWidth, kSongColumnMaxWidth);
  if (stored == width) return;
  stored = width;
  SaveColumns();
}

void LibrarySetColumnsView(int on) {
  SongColumnSettings& c = Columns();
  if (c.columns == (on != 0)) return;
  c.columns = on != 0;
  SaveColumns();
  if (!WindowExists(WINDOWLIST)) return;
  ShowColumnsControls(on != 0);
  const int32_t view = CurrentListView();
  if (view == kListViewSongList || view == kListViewLoaded) ShowView();
}
