// The main of the GUI tests: brings the toolkit up on the (virtual) display, runs every
// test inside its main loop, and turns toolkit assertions into test failures. The run
// gets a fresh home folder that holds its log.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstdlib>
#include <filesystem>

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
  setenv("SONIVAR_HOME", templ.c_str(), 1);
  svLocksSetDir(templ);
  svLogSetPath(templ + "/svLog.txt");

  wxApp::SetInstance(new GuiTestApp);
  int rc = wxEntry(argc, argv);

  std::error_code ec;
  std::filesystem::remove_all(templ, ec);
  return rc != 0 ? rc : g_result;
}
