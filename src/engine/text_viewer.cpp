/*
 * Prepares the text a viewer shows and runs one press of its Find at a time. The search state sits
 * in a static table, one record per kind of viewer, which a caller fetches by window number and
 * passes back in with the text, selection and caret. A press picks its starting place from that
 * record, counts matches when needed, finds the next one and stores where it ended for the
 * following press. Opening the log viewer is separate and shares none of this state.
 */
#include "engine/text_viewer.h"

#include <cwctype>

#include <sys/stat.h>

#include "platform/app_paths.h"
#include "core/text_format.h"
#include "platform/log.h"
#include "screen/ids.h"
#include "screen/widget_access.h"

static_assert(sizeof(wchar_t) == 4, "text positions are counted in 32-bit characters");

namespace {

constexpr std::size_t kQueryRead = 254;
constexpr std::size_t kQueryMax = 64;

bool SameNoCase(wchar_t a, wchar_t b) { return std::towlower(a) == std::towlower(b); }

bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!SameNoCase(a[i], b[i])) return false;
  return true;
}

// The first match of query in text at or after from, or npos.
std::size_t FindNoCase(const std::wstring& text, const std::wstring& query, std::size_t from) {
  // An empty query would match everywhere with length 0, and the counting loop, which advances by
  // the query's length, would never end.
  if (query.empty() || query.size() > text.size()) return std::wstring::npos;
  for (std::size_t i = from; i + query.size() <= text.size(); ++i) {
    std::size_t k = 0;
    while (k < query.size() && SameNoCase(text[i + k], query[k])) ++k;
    if (k == query.size()) return i;
  }
  return std::wstring::npos;
}

int32_t CountNoCase(const std::wstring& text, const std::wstring& query) {
  int32_t count = 0;
  for (std::size_t at = FindNoCase(text, query, 0); at != std::wstring::npos;
       at = FindNoCase(text, query, at + query.size()))
    ++count;
  return count;
}

}  // namespace

std::string NormaliseLineEnds(std::string text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool crlf = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
    const bool lfcr = text[i] == '\n' && i + 1 < text.size() && text[i + 1] == '\r';
    // Both characters are replaced in place, so the length stays the same. The extra step past the
    // pair matters: in CR LF CR LF the first LF would otherwise pair with the second CR.
    if (crlf || lfcr) {
      text[i] = ' ';
      text[i + 1] = '\n';
      ++i;
    } else if (text[i] == '\r') {
      text[i] = '\n';
    }
  }
  return text;
}

namespace {
ViewerSearch g_searches[5];
}  // namespace

void ResetViewerSearches() {
  const std::string address = kProductAddress;
  for (ViewerSearch& s : g_searches) s = ViewerSearch{std::wstring(address.begin(), address.end()), 0, -1};
}

ViewerSearch& ViewerSearchOf(int window) {
  // Fills the table once, at the first lookup, so that no caller gets a record without its
  // starting text.
  static const bool started = (ResetViewerSearches(), true);
  (void)started;
  switch (window) {
    case 5: return g_searches[0];
    case 6: return g_searches[1];
    case 8: return g_searches[2];
    case 9: return g_searches[3];
    default: return g_searches[4];
  }
}

SearchStep SearchViewerText(const std::wstring& text, const std::wstring& field, ViewerSearch& search,
                            int64_t selectionend, int64_t caret) {
  SearchStep step;
  const bool lf = text.find(L'\n') != std::wstring::npos;
  const bool cr = text.find(L'\r') != std::wstring::npos;
  if (lf && cr) svLog("OnButtonFind both cr and lf");
  if (!lf && !cr) svLog("OnButtonFind no cr and no lf");
  const wchar_t separator = lf ? L'\n' : L'\r';

  step.query = field.substr(0, kQueryRead);
  if (step.query.empty()) {
    step.result = L"Nothing to find.";
    return step;
  }
  if (step.query.size() > kQueryMax) {
    step.query.resize(kQueryMax);
    step.querycut = true;
  }

  int64_t start = 0;
  // At -1 the search starts at the top whatever the selection or caret, so the press after "At
  // bottom." wraps round.
  if (search.position != -1) {
    if (selectionend >= 0)
      start = selectionend;
    else
      start = caret + (caret == search.position ? 1 : 0);
  }
  // A query differing only in case keeps its count. A count of 0 is taken again, which also covers
  // the starting record, whose text was never counted.
  if (!EqualNoCase(step.query, search.buffer) || search.count == 0) {
    search.buffer = step.query;
    search.count = CountNoCase(text, step.query);
  }
  if (search.count == 0) {
    step.result = L"0";
    search.position = -1;
    return step;
  }
  const std::size_t from = start < 0 ? 0 : static_cast<std::size_t>(start);
  const std::size_t at = from > text.size() ? std::wstring::npos : FindNoCase(text, step.query, from);
  if (at == std::wstring::npos) {
    step.result = L"At bottom.";
    search.position = -1;
    return step;
  }
  // Lines count from 1: "ab" in "a\nb\nab" matches at 4 after two separators, giving "1 (L3)".
  int64_t line = 1;
  for (std::size_t i = 0; i < at; ++i)
    if (text[i] == separator) ++line;
  step.found = true;
  step.matchstart = static_cast<int64_t>(at);
  step.matchlength = static_cast<int64_t>(step.query.size());
  search.position = step.matchstart + step.matchlength;
  step.result = std::to_wstring(search.count) + L" (L" + std::to_wstring(line) + L")";
  return step;
}

int svLogView() {
  if (WindowExists(WINDOWLOG)) return 0;
  const std::string& path = svLogPath();
  struct stat st{};
  // A directory at that path counts as no log file.
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    ShowWarning(StrFormat("No log file '%s'\n\nNo errors have been logged.", path.c_str()).c_str());
    return 1;
  }
  svViewLog(path.c_str());
  return 0;
}
