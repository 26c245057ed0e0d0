// The rows of the List window's columns view: one per song of the view, with its
// number in the list, its path and its tag-cache entry once known (songlist/tag_cache.h),
// the cell texts of every column (songlist/song_columns.h), a sort by any column that
// orders only the rows shown, and a filter by the words of a search.
//
// A row keeps its searchable text (title, artist, album and file name) folded once, as
// its tags arrive: a search folds only its own words and compares bytes. Folding drops
// case and accents (compatibility decomposition, combining marks dropped, Unicode case
// folding), so "Beyonce" finds "Beyoncé" and "STRASSE" finds "Straße". Pure logic; one
// thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "songlist/tag_cache.h"

// text folded for searching and sorting; bytes that are not UTF-8 are kept (ASCII
// letters lowered).
std::string FoldForSearch(std::string_view text);

// A length in ms as the length column shows it: "m:ss", "h:mm:ss" from an hour, "" for
// 0 (not known). Rounded to the nearest second.
std::string SongLengthText(int64_t ms);

class SongTable {
 public:
  // The rows of the songs at paths, in list order, none with tags; numbers[i] is row
  // i's number (empty: i + 1). The sort and the filter go.
  void Reset(std::vector<std::string> paths, std::vector<int> numbers = {});
  // Row row (in the order of Reset) has the tags of entry. The order shown and the
  // filter follow at the next Refresh.
  void SetEntry(int row, const TagEntry& entry);
  // The order and filter again after SetEntry calls (nothing when there were none).
  void Refresh();

  int Rows() const { return static_cast<int>(rows_.size()); }
  const std::string& Path(int row) const { return rows_[static_cast<std::size_t>(row)].path; }
  bool Known(int row) const { return rows_[static_cast<std::size_t>(row)].known; }

  // The rows shown (those the filter keeps, in the order of the sort).
  int Shown() const { return static_cast<int>(shown_.size()); }
  // The row shown at shown (-1 outside); the place a row is shown at (-1: filtered out).
  int RowOfShown(int shown) const;
  int ShownOfRow(int row) const;
  // The text of column kind (kColumn*) of the row shown at shown ("" outside).
  std::string Cell(int shown, int kind) const;

  // Sorts the rows shown by column kind, ascending; the same column again reverses the
  // order. Equal rows keep their list order.
  void SortBy(int kind);
  // The list's own order again.
  void ListOrder();
  int SortKind() const { return sortkind_; }  // -1: list order
  bool Ascending() const { return ascending_; }

  // Shows only the rows whose title, artist, album or file name hold every word of
  // query (case and accents ignored); an empty query shows all.
  void SetFilter(std::string_view query);
  const std::string& Filter() const { return query_; }

 private:
  struct Row {
    std::string path;
    int number = 0;
    bool known = false;
    TagEntry entry;
    std::string folded;  // title \n artist \n album \n file name, folded
    uint32_t at[4] = {};  // where each part of folded starts
    std::string_view Part(int i) const;
  };
  void Fold(Row& row);
  std::string_view SortText(const Row& row, int kind) const;
  std::function<bool(int, int)> SortLess() const;
  void Order();
  void Match(const std::vector<int>& from);

  std::vector<Row> rows_;
  std::vector<int> order_;  // every row, in list order or sorted
  std::vector<int> shown_;  // the rows of order_ the filter keeps
  std::vector<int> place_;  // row -> index in shown_, -1 when not shown
  int sortkind_ = -1;
  bool ascending_ = true;
  std::string query_;
  std::vector<std::string> words_;  // the query's words, folded
  bool changed_ = false;            // SetEntry since the last order and filter
  std::vector<int> changedrows_;    // the rows of those calls, unless
  bool manychanged_ = false;        // there were too many to merge in
};
