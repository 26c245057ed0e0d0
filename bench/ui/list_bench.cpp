// The List window's song-list view of a 10,000-song list: the rows per second of the
// whole view refresh (reading the list file, testing each song, writing each row
// through the widget-access layer into the window's list), next to a plain report-mode
// wxListCtrl filled with the same texts by an InsertItem loop, in the same run and the
// same window size, each followed by painting what shows. Best of five runs each.
// Prints both rates and the ratio view / plain (the goal: at least 1).
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" sonivar_bench_list [songs, default 10000]
#include <wx/listctrl.h>
#include <wx/wx.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/list_commands.h"
#include "platform/app_paths.h"
#include "engine/list_views.h"
#include "engine/startup.h"
#include "engine/transport_windows.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "settings/settings_record.h"
#include "songlist/open_list.h"
#include "ui/access/wx_windows.h"
#include "ui/controls/row_list.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 5;

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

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
    if (OnInit_() != 1 || ChangeSongList(list.c_str()) != 0) {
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

    double view = 1e9;
    for (int run = 0; run < kRuns; ++run) {
      const Clock::time_point start = Clock::now();
      ShowView();
      Paint();
      view = std::min(view, Seconds(start));
    }
    const long count = rows->RowCount();
    std::vector<wxString> texts;
    for (long i = 0; i < count; ++i) texts.push_back(rows->RowText(i));

    // The plain control: same size and place as the window's list.
    auto* plainframe = new wxFrame(nullptr, wxID_ANY, "plain", frame->GetPosition(), frame->GetSize());
    auto* plain = new wxListCtrl(plainframe, wxID_ANY, wxDefaultPosition, rows->GetSize(),
                                 wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_NO_SORT_HEADER | wxLC_HRULES);
    plain->InsertColumn(0, wxEmptyString, wxLIST_FORMAT_LEFT, 420);
    plainframe->Show();
    Paint();
    double loop = 1e9;
    for (int run = 0; run < kRuns; ++run) {
      plain->DeleteAllItems();
      Paint();
      const Clock::time_point start = Clock::now();
      for (long i = 0; i < count; ++i) plain->InsertItem(i, texts[static_cast<std::size_t>(i)]);
      Paint();
      loop = std::min(loop, Seconds(start));
    }
    const double viewrate = count / view, plainrate = count / loop;
    std::printf("rows: %ld (song-list view with index, %d runs each, best)\n", count, kRuns);
    std::printf("song-list view refresh: %.1f ms, %.0f rows/s\n", view * 1000, viewrate);
    std::printf("plain wxListCtrl InsertItem loop: %.1f ms, %.0f rows/s\n", loop * 1000, plainrate);
    std::printf("ratio view / plain: %.2f\n", viewrate / plainrate);

    plainframe->Destroy();
    svShutdown();
    std::error_code ec;
    fs::remove_all(home, ec);
    return 0;
  }
};

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) { return wxEntry(argc, argv); }
