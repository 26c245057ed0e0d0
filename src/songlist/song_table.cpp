/*
 * Holds the songs of a list view as rows in list order and works out which are shown, and in what
 * order, without moving the rows. Row indexes run through three arrays: order_ has the whole table
 * sorted, shown_ the part of it that passes the filter, and place_ leads back from a row to its
 * shown place. Sorting goes through Order, which ends in Match, so the filter is applied again
 * after a reorder. SetEntry only stores and folds new tags; the order and filter stay those of the
 * old tags until Refresh, SetFilter or a sort call runs.
 */
#include "songlist/song_table.h"

#include <glib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <iterator>
#include <numeric>
#include <utility>

#include "core/text_format.h"
#include "songlist/song_columns.h"

namespace {

struct GFree {
  void operator()(gchar* p) const { g_free(p); }
};
using GText = std::unique_ptr<gchar, GFree>;

void LowerAscii(std::string_view text, std::string* out) {
  out->reserve(out->size() + text.size());
  for (char c : text) out->push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
}

// Appends text folded to *out.
void AppendFolded(std::string_view text, std::string* out) {
  // ASCII has no accents and lowers byte by byte, so plain text skips the GLib calls and their
  // allocations.
  if (std::all_of(text.begin(), text.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    LowerAscii(text, out);
    return;
  }
  // With a length given, a zero byte inside the text counts as invalid too, so text that passes
  // can be handled below as a zero-terminated string without losing its tail.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    LowerAscii(text, out);
    return;
  }
  // Case first, then the decomposition: a folded letter may decompose further.
  GText folded(g_utf8_casefold(text.data(), static_cast<gssize>(text.size())));
  GText split(g_utf8_normalize(folded.get(), -1, G_NORMALIZE_NFKD));
  if (!split) {
    LowerAscii(text, out);
    return;
  }
  for (const gchar* p = split.get(); *p != '\0';) {
    const gchar* next = g_utf8_next_char(p);
    // Decomposition has turned "é" into "e" and a combining accent; the accent is dropped here and
    // the "e" kept.
    if (!g_unichar_ismark(g_utf8_get_char(p))) out->append(p, static_cast<std::size_t>(next - p));
    p = next;
  }
}

// The view points into path, so it holds only while that string lives unchanged.
std::string_view FileNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string_view(path)
                                    : std::string_view(path).substr(slash + 1);
}

// The format of a song not read yet: its extension, lowered.
std::string ExtensionOf(const std::string& path) {
  const std::string_view name = FileNameOf(path);
  // Searched in the file name only, so a dot in a folder name does not count: "/a.b/song" gives
  // "", "/a/x.MP3" gives "mp3".
  const std::size_t dot = name.rfind('.');
  std::string ext;
  if (dot != std::string_view::npos) LowerAscii(name.substr(dot + 1), &ext);
  return ext;
}

bool IsNumberKind(int kind) {
  return kind == kColumnNumber || kind == kColumnTrack || kind == kColumnLength;
}

}  // namespace

std::string FoldForSearch(std::string_view text) {
  std::string out;
  AppendFolded(text, &out);
  return out;
}

std::string SongLengthText(int64_t ms) {
  if (ms <= 0) return {};
  // Rounded before the split into minutes, so 59,500 ms becomes 60 s and "1:00", not "0:60", and
  // 3,599,500 ms becomes "1:00:00".
  const int64_t s = (ms + 500) / 1000;
  if (s < 3600) return StrFormat("%d:%02d", static_cast<int>(s / 60), static_cast<int>(s % 60));
  return StrFormat("%lld:%02d:%02d", static_cast<long long>(s / 3600),
                   static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
}

std::string_view SongTable::Row::Part(int i) const {
  const std::size_t from = at[i];
  // A part ends before the newline that precedes the next one. Title "Abba", no artist, album "X"
  // and file "a.mp3" fold to "abba", newline, newline, "x", newline, "a.mp3" with at = 0, 5, 6, 8,
  // so Part(1) runs from 5 to 5 and is empty.
  const std::size_t to = i < 3 ? at[i + 1] - 1 : folded.size();
  return std::string_view(folded).substr(from, to - from);
}

// Must run again after a change of title, artist, album or path: the search and the sorts by
// title, artist and album read the folded copy, not entry.
void SongTable::Fold(Row& row) {
  row.folded.clear();
  const std::string_view parts[4] = {row.entry.title, row.entry.artist, row.entry.album,
                                     FileNameOf(row.path)};
  for (int i = 0; i < 4; ++i) {
    if (i > 0) row.folded.push_back('\n');
    row.at[i] = static_cast<uint32_t>(row.folded.size());
    AppendFolded(parts[i], &row.folded);
  }
}

void SongTable::Reset(std::vector<std::string> paths, std::vector<int> numbers) {
  rows_.clear();
  rows_.resize(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    Row& row = rows_[i];
    row.path = std::move(paths[i]);
    // numbers may be shorter than paths; a row past its end gets its position counted from 1.
    row.number = i < numbers.size() ? numbers[i] : static_cast<int>(i) + 1;
    row.entry.format = ExtensionOf(row.path);
    Fold(row);
  }
  sortkind_ = -1;
  ascending_ = true;
  // The old words have to go before Order, whose Match would otherwise filter the new rows by
  // them.
  query_.clear();
  words_.clear();
  changed_ = false;
  changedrows_.clear();
  manychanged_ = false;
  Order();
}

void SongTable::SetEntry(int row, const TagEntry& entry) {
  if (row < 0 || row >= Rows()) return;
  Row& r = rows_[static_cast<std::size_t>(row)];
  r.entry = entry;
  if (r.entry.format.empty()) r.entry.format = ExtensionOf(r.path);
  r.known = true;
  Fold(r);
  changed_ = true;
  // Beyond a quarter of the rows a whole sort is as quick as merging them in.
  if (manychanged_) return;
  // Calls are counted, not distinct rows: with 100 rows the first 25 are noted and the 26th drops
  // the list in favour of a whole sort. With fewer than 4 rows the first call already does so.
  if (changedrows_.size() < rows_.size() / 4) {
    changedrows_.push_back(row);
  } else {
    manychanged_ = true;
    changedrows_.clear();
  }
}

void SongTable::Refresh() {
  if (!changed_) return;
  changed_ = false;
  std::vector<int> changed = std::exchange(changedrows_, {});
  const bool many = std::exchange(manychanged_, false);
  // List order does not depend on tags, but Order is still needed there for its Match, since new
  // tags can change which rows the filter keeps.
  if (sortkind_ < 0 || many || order_.size() != rows_.size()) {
    Order();
    return;
  }
  // A fill's few new entries in a sorted table: out of the order, sorted, merged back in
  // (the order is total, so this is the order a whole sort gives).
  std::sort(changed.begin(), changed.end());
  // A row set twice would otherwise be merged in twice and shown twice.
  changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
  std::vector<char> moved(rows_.size(), 0);
  for (int row : changed) moved[static_cast<std::size_t>(row)] = 1;
  // The changed rows still stand where their old tags put them. With them out, the rest is sorted
  // under the new tags too, as std::merge requires of both its inputs.
  std::erase_if(order_, [&moved](int row) { return moved[static_cast<std::size_t>(row)] != 0; });
  const auto before = SortLess();
  std::sort(changed.begin(), changed.end(), before);
  std::vector<int> merged;
  merged.reserve(rows_.size());
  std::merge(order_.begin(), order_.end(), changed.begin(), changed.end(),
             std::back_inserter(merged), before);
  order_ = std::move(merged);
  Match(order_);
}

int SongTable::RowOfShown(int shown) const {
  return shown >= 0 && shown < Shown() ? shown_[static_cast<std::size_t>(shown)] : -1;
}

int SongTable::ShownOfRow(int row) const {
  return row >= 0 && row < Rows() ? place_[static_cast<std::size_t>(row)] : -1;
}

std::string SongTable::Cell(int shown, int kind) const {
  const int row = RowOfShown(shown);
  if (row < 0) return {};
  const Row& r = rows_[static_cast<std::size_t>(row)];
  switch (kind) {
    case kColumnNumber:
      return std::to_string(r.number);
    case kColumnTitle:
      return r.entry.title.empty() ? std::string(FileNameOf(r.path)) : r.entry.title;
    case kColumnArtist:
      return r.entry.artist;
    case kColumnAlbum:
      return r.entry.album;
    case kColumnTrack:
      return r.entry.track != 0 ? std::to_string(r.entry.track) : std::string();
    case kColumnLength:
      return SongLengthText(r.entry.lengthms);
    case kColumnFormat:
      return r.entry.format;
    default:
      return {};
  }
}

std::string_view SongTable::SortText(const Row& row, int kind) const {
  switch (kind) {
    case kColumnTitle:
      // The same fallback as in Cell, so an untitled song sorts by the file name it shows.
      return row.Part(0).empty() ? row.Part(3) : row.Part(0);
    case kColumnArtist:
      return row.Part(1);
    case kColumnAlbum:
      return row.Part(2);
    default:
      return row.entry.format;
  }
}

void SongTable::SortBy(int kind) {
  if (kind < 0 || kind >= kSongColumnCount) return;
  // Compared with the old sortkind_, so this comes before the assignment. After ListOrder that is
  // -1, and whichever column is chosen starts ascending.
  ascending_ = kind == sortkind_ ? !ascending_ : true;
  sortkind_ = kind;
  Order();
}

void SongTable::ListOrder() {
  sortkind_ = -1;
  ascending_ = true;
  Order();
}

// The order of the sort: by the column (reversed when descending), equal rows in list
// order; a total order, so a sort by it needs no stability.
std::function<bool(int, int)> SongTable::SortLess() const {
  // Kind and direction are copied into the returned function, but the rows are read through this,
  // so it must not outlive the table.
  const int kind = sortkind_;
  const bool up = ascending_;
  auto number = [kind](const Row& r) -> int64_t {
    return kind == kColumnNumber ? r.number
           : kind == kColumnTrack ? r.entry.track
                                  : r.entry.lengthms;
  };
  return [this, kind, up, number](int a, int b) {
    const Row& ra = rows_[static_cast<std::size_t>(a)];
    const Row& rb = rows_[static_cast<std::size_t>(b)];
    if (IsNumberKind(kind)) {
      const int64_t na = number(ra), nb = number(rb);
      if (na != nb) return up ? na < nb : nb < na;
    } else {
      const int c = SortText(ra, kind).compare(SortText(rb, kind));
      if (c != 0) return up ? c < 0 : c > 0;
    }
    // Not reversed when descending: rows 2 and 5 with equal keys stay in that order both ways.
    return a < b;
  };
}

// order_ from the sort, then shown_ from the filter.
void SongTable::Order() {
  order_.resize(rows_.size());
  std::iota(order_.begin(), order_.end(), 0);
  if (sortkind_ >= 0) std::sort(order_.begin(), order_.end(), SortLess());
  Match(order_);
}

void SongTable::SetFilter(std::string_view query) {
  // A query that extends the one before keeps a subset of its rows: only those are
  // tried (the tags have not changed since, or Refresh would have been due).
  const bool narrows = !changed_ && !query_.empty() && query.size() > query_.size() &&
                       query.substr(0, query_.size()) == query_;
  query_ = query;
  words_.clear();
  // Folded before the split, so a no-break space, which decomposes to a plain space, parts words
  // as well.
  const std::string folded = FoldForSearch(query);
  std::size_t at = 0;
  while (at < folded.size()) {
    const std::size_t from = folded.find_first_not_of(" \t\r\n", at);
    if (from == std::string::npos) break;
    std::size_t to = folded.find_first_of(" \t\r\n", from);
    if (to == std::string::npos) to = folded.size();
    words_.push_back(folded.substr(from, to - from));
    at = to;
  }
  if (changed_) {
    // The new words are already set, so the Match at the end of Refresh applies them to the
    // updated rows.
    Refresh();
    return;
  }
  if (narrows) {
    // A copy, because Match clears shown_ before it reads from.
    const std::vector<int> before = shown_;
    Match(before);
  } else {
    Match(order_);
  }
}

// shown_ = the rows of from (in that order) that hold every word.
void SongTable::Match(const std::vector<int>& from) {
  shown_.clear();
  if (words_.empty()) {
    shown_ = from;
  } else {
    for (int row : from) {
      const std::string& text = rows_[static_cast<std::size_t>(row)].folded;
      bool all = true;
      for (const std::string& w : words_) {
        // Words are split at newlines and so hold none, which keeps a match from running out of
        // one part of folded into the next.
        if (memmem(text.data(), text.size(), w.data(), w.size()) == nullptr) {
          all = false;
          break;
        }
      }
      if (all) shown_.push_back(row);
    }
  }
  // place_ is the inverse of shown_: with shown_ {4, 1}, place_[4] is 0, place_[1] is 1 and the
  // other rows have -1.
  place_.assign(rows_.size(), -1);
  for (std::size_t i = 0; i < shown_.size(); ++i)
    place_[static_cast<std::size_t>(shown_[i])] = static_cast<int>(i);
}
