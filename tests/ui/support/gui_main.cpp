// The main of the GUI tests: brings the toolkit up on the (virtual) display, runs every
// test inside its main loop, and turns toolkit assertions into test failures. The run
// gets a fresh home folder that holds its log, and fresh user folders with no session
// bus, so that neither the toolkit nor SDL reads anything of the user's session. A test
// case that runs longer than SV_TEST_CASE_TIMEOUT seconds has hung: the run ends there,
// naming it.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "platform/locks.h"
#include "platform/log.h"
#include "screen/widget_access.h"

namespace {

int g_result = 1;

void AssertIsFailure(const wxString& file, int line, const wxString& func, const wxString& cond,
                     const wxString& msg) {
  ADD_FAILURE() << "toolkit assertion " << cond.utf8_string() << " (" << msg.utf8_string()
                << ") in " << func.utf8_string() << " at " << file.utf8_string() << ":" << line;
}

// Ends the process when one test case runs longer than its limit, after naming it; the
// toolkit's thread may be the one that hangs, so a thread of its own keeps the time.
class CaseTimeout : public testing::EmptyTestEventListener {
 public:
  explicit CaseTimeout(std::chrono::seconds limit) : limit_(limit), watcher_([this] { Watch(); }) {}
  ~CaseTimeout() override {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    changed_.notify_all();
    watcher_.join();
  }

  void OnTestStart(const testing::TestInfo& info) override {
    std::lock_guard lock(mutex_);
    name_ = std::string(info.test_suite_name()) + "." + info.name();
    deadline_ = std::chrono::steady_clock::now() + limit_;
    armed_ = true;
    changed_.notify_all();
  }
  void OnTestEnd(const testing::TestInfo&) override {
    std::lock_guard lock(mutex_);
    armed_ = false;
    changed_.notify_all();
  }

 private:
  void Watch() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
      if (!armed_) {
        changed_.wait(lock);
      } else if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout && armed_ &&
                 std::chrono::steady_clock::now() >= deadline_) {
        std::fprintf(stderr, "[  FAILED  ] %s (timed out after %lld s)\n", name_.c_str(),
                     static_cast<long long>(limit_.count()));
        std::fflush(stderr);
        std::abort();
      }
    }
  }

  const std::chrono::seconds limit_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string name_;
  std::chrono::steady_clock::time_point deadline_{};
  bool armed_ = false;
  bool quit_ = false;
  std::thread watcher_;  // last: starts once the rest is made
};

// The user's folders and session bus replaced by fresh, empty ones under dir; SDL plays
// into its dummy driver unless the caller chose the disk driver.
void IsolateSession(const std::filesystem::path& dir) {
  std::error_code ec;
  for (const char* sub : {"home/.config", "home/.local/share", "home/.cache", "home/.local/state", "run"})
    std::filesystem::create_directories(dir / sub, ec);
  std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all, ec);
  setenv("HOME", (dir / "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir / "home/.config").c_str(), 1);
  setenv("XDG_DATA_HOME", (dir / "home/.local/share").c_str(), 1);
  setenv("XDG_CACHE_HOME", (dir / "home/.cache").c_str(), 1);
  setenv("XDG_STATE_HOME", (dir / "home/.local/state").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir / "no-session-bus").string()).c_str(), 1);
  setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + (dir / "no-system-bus").string()).c_str(), 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  setenv("GTK_A11Y", "none", 1);
  setenv("GSETTINGS_BACKEND", "memory", 1);
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  if (driver == nullptr || (std::string(driver) != "dummy" && std::string(driver) != "disk"))
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

class GuiTestApp : public wxApp {
 public:
  bool OnInit() override {
    wxImage::AddHandler(new wxPNGHandler);
    wxSetAssertHandler(AssertIsFailure);
    MarkGuiThread();
    CallAfter([this] {
      g_result = RUN_ALL_TESTS();
      ExitMainLoop();
    });
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::string templ = (std::filesystem::temp_directory_path() / "svguitest-XXXXXX").string();
  if (mkdtemp(templ.data()) == nullptr) return 1;
  std::string session = (std::filesystem::temp_directory_path() / "svguisession-XXXXXX").string();
  if (mkdtemp(session.data()) == nullptr) return 1;
  IsolateSession(session);
  setenv("SONIVAR_HOME", templ.c_str(), 1);
  svLocksSetDir(templ);
  svLogSetPath(templ + "/svLog.txt");

  const char* limit = std::getenv("SV_TEST_CASE_TIMEOUT");
  const long seconds = limit != nullptr && std::atol(limit) > 0 ? std::atol(limit) : SV_TEST_CASE_TIMEOUT;
  auto* timeout = new CaseTimeout(std::chrono::seconds(seconds));
  testing::UnitTest::GetInstance()->listeners().Append(timeout);  // owned by the list

  wxApp::SetInstance(new GuiTestApp);
  int rc = wxEntry(argc, argv);

  std::error_code ec;
  std::filesystem::remove_all(templ, ec);
  std::filesystem::remove_all(session, ec);
  return rc != 0 ? rc : g_result;
}
