// The List window's song-list view of a 10,000-song list. The comparison: the window's
// list (a virtual list drawing only the rows in view) filled with the view's texts row
// by row, against a plain wxListCtrl in virtual mode (wxLC_VIRTUAL, OnGetItemText) of the
// same size given the same texts, each followed by painting what shows. Our own figure,
// without a ratio: the whole view refresh (reading the list file, testing each song,
// writing each row through the widget-access layer). The three take turns after a
// warm-up round (bench/timing.h); medians and spread in rows per second; after each run
// the list must hold every row.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" sonivar_bench_list [songs, default 10000]
#include <wx/listctrl.h>
#include <wx/wx.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/timing.h"
#include "engine/list_commands.h"
#include "platform/app_paths.h"
#include "engine/list_views.h"
#include "engine/startup.h"
#include "engine/transport_windows.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "settings/settings_record.h"
#include "songlist/open_list.h"
#include "songlist/song_columns.h"
#include "ui/access/wx_windows.h"
#include "ui/controls/row_list.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 15;

// A plain one-column list in virtual mode: its texts stored, the count set once, the
// rows in view asked for at the paint.
class PlainVirtual : public wxListCtrl {
 public:
  PlainVirtual(wxWindow* parent, const wxSize& size)
      : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, size,
                   wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL | wxLC_NO_SORT_HEADER | wxLC_HRULES) {
    InsertColumn(0, wxEmptyString, wxLIST_FORMAT_LEFT, 420);
  }
  void Fill(const std::vector<wxString>& texts) {
    texts_.clear();
    for (const wxString& t : texts) texts_.push_back(t);
    SetItemCount(static_cast<long>(texts_.size()));
    Refresh();
  }

 protected:
  wxString OnGetItemText(long item, long column) const override {
    return column == 0 && item >= 0 && item < static_cast<long>(texts_.size())
               ? texts_[static_cast<size_t>(item)]
               : wxString();
  }

 private:
  std::vector<wxString> texts_;
};

// Paints every window now.
void Paint() {
  for (wxWindow* w : wxTopLevelWindows) w->Update();
  wxTheApp->Yield(true);
}

}  // namespace

// Everything runs from OnRun: the toolkit is up, and Yield paints.
class BenchApp : public wxApp {
 public:
  bool OnInit() override { return true; }
  int OnRun() override {
    const int songs = argc > 1 ? std::max(1, std::atoi(argv[1].mb_str())) : 10000;
    char templ[] = "/tmp/svlistbench-XXXXXX";
    if (mkdtemp(templ) == nullptr) return 1;
    const fs::path home = templ;
    setenv("SONIVAR_HOME", templ, 1);
    // Songs of one album folder each with a name of its own (the test only looks at
    // their names and that they exist).
    fs::create_directories(home / "Album");
    const std::string list = (home / "big.svf").string();
    {
      std::ofstream out(list);
      for (int i = 0; i < songs; ++i) {
        const fs::path song = home / "Album" / ("Track " + std::to_string(i + 1) + " of the album.wav");
        std::ofstream(song).put('\0');
        out << song.string() << "\n";
      }
    }
    // The first start warns that there is no list: answered at once.
    SetDialogHook([](const DialogRequest&) { return DialogAnswer{}; });
    static char prog[] = "sonivar";
    static char* args[] = {prog, nullptr};
    g_argc = 1;
    g_argv = args;
    // The one-column song list (the list has the columns view off).
    SongColumnSettings onecolumn;
    onecolumn.columns = false;
    if (OnInit_() != 1 || SaveSongColumns(g_settingsdir + "/big.svc", onecolumn) != 0 ||
        ChangeSongList(list.c_str()) != 0) {
      std::fprintf(stderr, "sonivar_bench_list: the program did not start\n");
      return 1;
    }
    g_sets.listflags = kListWindowShown | kListViewSongList | kListShowIndex;
    if (!WindowExists(WINDOWLIST)) DoWindowList(1);
    wxFrame* frame = LiveWindow(WINDOWLIST);
    auto* rows = frame != nullptr ? dynamic_cast<RowList*>(wxWindow::FindWindowById(ID_LISTCTRL, frame))
                                  : nullptr;
    if (rows == nullptr) {
      std::fprintf(stderr, "sonivar_bench_list: no List window\n");
      return 1;
    }
    Paint();

    // The texts the view writes, for the two fills below.
    ShowView();
    Paint();
    const long count = rows->RowCount();
    std::vector<wxString> texts;
    for (long i = 0; i < count; ++i) texts.push_back(rows->RowText(i));

    // The reference: a wxListCtrl in virtual mode of the same size beside the window.
    const wxPoint at(frame->GetPosition().x + frame->GetSize().x, frame->GetPosition().y);
    auto* plainframe = new wxFrame(nullptr, wxID_ANY, "virtual", at, frame->GetSize());
    auto* plain = new PlainVirtual(plainframe, rows->GetSize());
    plainframe->Show();
    Paint();

    auto counted = [count](const char* name, long n) {
      if (n == count) return true;
      std::fprintf(stderr, "sonivar_bench_list: %s holds %ld rows, not %ld\n", name, n, count);
      return false;
    };
    std::vector<bench::Side> sides = {
        {"RowList filled row by row", [&] { rows->ClearRows(); Paint(); return true; },
         [&] {
           for (const wxString& t : texts) rows->AppendRow(t);
           Paint();
           return true;
         },
         [&](bool) { return counted("the List window", rows->RowCount()); }, {}},
        {"wxListCtrl wxLC_VIRTUAL", [&] { plain->Fill({}); Paint(); return true; },
         [&] {
           plain->Fill(texts);
           Paint();
           return true;
         },
         [&](bool) { return counted("the virtual wxListCtrl", plain->GetItemCount()); }, {}},
        {"whole song-list view refresh", nullptr,
         [&] {
           ShowView();
           Paint();
           return true;
         },
         [&](bool) { return counted("the refreshed view", rows->RowCount()); }, {}},
    };
    if (!bench::TimeAlternated(sides, kRuns)) return 1;
    std::printf("rows: %ld (song-list view with index), %d runs each after a warm-up, alternated;\n"
                "median (min..max), each fill followed by painting what shows; a shared machine\n"
                "moves these\n",
                count, kRuns);
    double rate[3];
    for (int i = 0; i < 3; ++i) {
      const bench::Spread s = bench::SpreadOf(sides[i].seconds);
      rate[i] = count / s.median;
      std::printf("  %-30s %.2f ms (%.2f..%.2f) = %.0f rows/s\n", sides[i].name.c_str(), s.median * 1000,
                  s.min * 1000, s.max * 1000, rate[i]);
    }
    std::printf("ratio RowList / virtual wxListCtrl (rows/s, medians): %.2f (goal: at least 1)\n",
                rate[0] / rate[1]);
    std::printf("(the whole refresh, reading the list file and testing each song, is our own figure)\n");

    plainframe->Destroy();
    svShutdown();
    std::error_code ec;
    fs::remove_all(home, ec);
    return 0;
  }
};

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) { return wxEntry(argc, argv); }
