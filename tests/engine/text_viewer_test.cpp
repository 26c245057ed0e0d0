#include "engine/text_viewer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextViewer, LineEndsAsShown) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"a\r\nb\r\n", "a \nb \n"},  // Windows lines show a trailing space
      {"a\n\rb", "a \nb"},
      {"a\rb\r", "a\nb\n"},
      {"a\nb", "a\nb"},
      {"\r\n\r\n", " \n \n"},
      {"a\r\r\nb", "a\n \nb"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(NormaliseLineEnds(c.in), c.out) << c.in;
}

// Presses Find as the viewer does: the selection is the match last selected.
struct Viewer {
  std::wstring text;
  ViewerSearch search{L"https://sonivar.org", 0, -1};
  int64_t selfrom = 0, selto = 0, caret = 0;

  SearchStep Find(const std::wstring& field) {
    SearchStep s = SearchViewerText(text, field, search, selto > selfrom ? selto : -1, caret);
    if (s.found) {
      selfrom = s.matchstart;
      selto = s.matchstart + s.matchlength;
      caret = s.matchstart;
    }
    return s;
  }
};

TEST(TextViewer, SearchCountsStepsAndWrapsAtTheBottom) {
  // "word" five times; the first on line 12.
  Viewer v;
  for (int line = 1; line <= 20; ++line)
    v.text += (line == 12 || line == 13 || line == 15 ? L"a Word here\n" : L"nothing\n");
  v.text += L"WORD WORD\n";
  const wchar_t* results[] = {L"5 (L12)", L"5 (L13)", L"5 (L15)", L"5 (L21)", L"5 (L21)",
                              L"At bottom.", L"5 (L12)"};
  for (const wchar_t* want : results) EXPECT_EQ(v.Find(L"word").result, want);
  EXPECT_EQ(v.search.buffer, L"word");
}

TEST(TextViewer, SearchEdgeCases) {
  Viewer v;
  v.text = L"aaaa\nbb\n";
  // Counting and stepping both continue at a match's end.
  EXPECT_EQ(v.Find(L"aa").result, L"2 (L1)");
  EXPECT_EQ(v.selfrom, 0);
  EXPECT_EQ(v.Find(L"AA").result, L"2 (L1)");  // case ignored, same text: no recount
  EXPECT_EQ(v.selfrom, 2);
  EXPECT_EQ(v.Find(L"aa").result, L"At bottom.");
  EXPECT_EQ(v.search.position, -1);

  EXPECT_EQ(v.Find(L"").result, L"Nothing to find.");
  EXPECT_EQ(v.Find(L"zz").result, L"0");
  EXPECT_EQ(v.search.position, -1);

  // A text of 70 characters is cut to 64 in the field before searching.
  const std::wstring seventy(70, L'x');
  Viewer w;
  w.text = std::wstring(64, L'x') + L"\n";
  SearchStep s = w.Find(seventy);
  EXPECT_TRUE(s.querycut);
  EXPECT_EQ(s.query.size(), 64u);
  EXPECT_EQ(s.result, L"1 (L1)");
}

TEST(TextViewer, LinesCountedByCarriageReturnWithoutLineFeeds) {
  Viewer v;
  v.text = L"one\rtwo\rthree";
  EXPECT_EQ(v.Find(L"three").result, L"1 (L3)");
}

}  // namespace
